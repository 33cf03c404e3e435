/*
 * Checks what the program shows of itself at start: its icon, its window settings and its name and
 * version. The icon is decoded and judged by a few telling pixels, and the identity tests make
 * sure that the server, the registered app info and the window title agree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "appdeck/src/app/app_info.hpp"
#include "src/main/icon.hpp"
#include "src/main/identity.hpp"
#include "src/main/server.hpp"
#include "src/main/window.hpp"

namespace {

using corvelo::main::icon_png;
using corvelo::main::make_icon;

TEST(WindowIcon, IsTheProgramsImageReducedTo64) {
    auto png = icon_png();
    ASSERT_GT(png.size(), 8u);
    auto icon = make_icon(png, 64);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 64);
    EXPECT_EQ(icon->height, 64);
    ASSERT_EQ(icon->rgba.size(), 64u * 64u * 4u);
    // Rows follow one another with four bytes to a pixel, red first and alpha last: (32, 56)
    // starts at byte (56 * 64 + 32) * 4 = 14464.
    auto px = [&](int x, int y) { return &icon->rgba[(y * 64 + x) * 4]; };
    EXPECT_EQ(px(0, 0)[3], 0);    // outside the rounded square
    EXPECT_EQ(px(32, 56)[3], 255);  // inside it
    // The gauge's hub, just below the middle, is near white.
    EXPECT_GT(px(32, 35)[0], 230);
    EXPECT_GT(px(32, 35)[2], 230);
    // Writes the bare pixels without a header, so a viewer has to be told 64 by 64 RGBA.
    if (const char* dump = std::getenv("CORVELO_ICON_DUMP")) {
        std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(icon->rgba.data()),
                                                    static_cast<std::streamsize>(icon->rgba.size()));
    }
}

TEST(WindowIcon, NoIconFromBytesThatAreNoImage) {
    // Starts like a PNG but breaks off within the signature, so looking at the first four bytes is
    // not enough to refuse it.
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(make_icon(junk, 64));
    EXPECT_FALSE(make_icon({}, 64));
}

TEST(WindowSettings, AreThePrograms) {
    auto s = corvelo::main::window_settings("/data/corvelo", "body{margin:0}");
    EXPECT_EQ(s.title, "Corvelo 0.1.5");
    EXPECT_EQ(s.width, 1320);
    EXPECT_EQ(s.height, 860);
    // The application's stylesheet first, then the views' own.
    EXPECT_TRUE(s.head.starts_with("<style>body{margin:0}</style><style>")) << s.head.substr(0, 80);
    EXPECT_NE(s.head.find(".contact-pop {"), std::string::npos);
    EXPECT_EQ(s.data_folder, std::filesystem::path("/data/corvelo/webview"));
    ASSERT_TRUE(s.icon);
    EXPECT_EQ(s.icon->width, 64);
}

TEST(Identity, TheServerTheAppInfoAndTheWindowTitleShowTheOneRecord) {
    EXPECT_EQ(corvelo::main::kIdentity.id, "corvelo");
    EXPECT_EQ(corvelo::main::kIdentity.name, "Corvelo");
    EXPECT_EQ(corvelo::main::kIdentity.version, "0.1.5");
    EXPECT_EQ(corvelo::main::kMcpServer.name, "corvelo");
    EXPECT_EQ(corvelo::main::kMcpServer.version, "0.1.5");
    // Has to come before the lookup, which reads the record set here.
    corvelo::main::register_app_info();
    const auto* info = appdeck::app::app_info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->id, "corvelo");
    EXPECT_EQ(info->name, "Corvelo");
    EXPECT_EQ(info->version, "0.1.5");
    EXPECT_TRUE(info->fetch != nullptr);
}

}  // namespace
