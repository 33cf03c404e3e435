/*
 * Fills in the window's settings, then passes them by pointer to an entry function looked up at
 * run time in a shared library. Going through dlopen() lets the executable start, and serve the
 * assistant, on a system where that library cannot load.
 */
#include "src/main/window.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "src/main/icon.hpp"
#include "src/main/identity.hpp"
#include "src/main/window_entry.h"

namespace corvelo::main {

platform::gtk::WindowSettings window_settings(const std::filesystem::path& data_folder, std::string_view app_css) {
    platform::gtk::WindowSettings s;
    s.data_folder = data_folder / "webview";
    s.head = fmt::format("<style>{}</style>", app_css);
    s.title = fmt::format("{} {}", IDENTITY.name, IDENTITY.version);
    s.width = 1320;
    s.height = 860;
    s.icon = make_icon(icon_png(), 64);
    return s;
}

int launch_window(const platform::gtk::WindowSettings& settings) {
    // The module sits beside the real executable (inside the image when run as an AppImage).
    std::error_code ec;
    // The link leads to the real executable even when the program was started through a symlink or
    // the search path.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path module = (ec ? std::filesystem::path() : exe.parent_path()) / WINDOW_MODULE;
    void* lib = ec ? nullptr : dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = lib ? reinterpret_cast<corvelo_window_main_fn>(dlsym(lib, CORVELO_WINDOW_MAIN)) : nullptr;
    // An unreadable link, a failed load and an absent symbol all end as a null entry, so they
    // share this message.
    if (!entry) {
        std::fputs(fmt::format("corvelo: the window is not part of this build ({} is missing); "
                               "run \"corvelo mcp\" for the assistant server\n",
                               module.string())
                       .c_str(),
                   stderr);
        return 1;
    }
    return entry(&settings);
}

}  // namespace corvelo::main
