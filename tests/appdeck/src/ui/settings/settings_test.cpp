/*
 * Shows the settings window under an owner that decides whether it exists, then drives it with
 * clicks and channel messages. Root draws the window while the owner's open signal is true and
 * hands it a callback that sets the signal to false. The tests therefore read the outcome in two
 * places: the owner's signals and the rendered elements, after settle() has let the host catch up.
 */
#include "appdeck/src/ui/settings/settings.hpp"

#include <gmock/gmock.h>

#include "appdeck/src/app/app_info.hpp"
#include "platform/webui/test_host.hpp"

namespace {

using namespace platform::webui;
using appdeck::ui::settings::SettingsWindow;
using appdeck::ui::settings::SettingsWindowProps;
using appdeck::ui::theme::Theme;

// Initialised before main runs, so the name and version are in place before a window is drawn; the
// general section's "Corvelo v0.1.5" comes from here.
const bool registered = [] {
    appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", nullptr});
    return true;
}();

// The window as its owner shows it: while the flag is set, with the host's own button.
struct Owner {
    Signal<bool> open{true};
    Theme theme;
};

Node Root(Scope& cx) {
    auto& o = use_context<Owner>(cx);
    // The close callback outlives this call, so it holds its own Owner. Copies share their
    // signals: a close through this one is seen in the fixture's owner.
    Owner owner = o;
    if (!owner.open.read()) return empty();
    return component(SettingsWindow, SettingsWindowProps{div({cls("host-settings")}, text("mine")), owner.theme,
                                                         [owner] { owner.open.set(false); }});
}

class Settings : public testing::Test {
protected:
    // Must stay above host, whose setup callback reads it and whose session works on its signals.
    Owner owner;
    TestHost host{component(Root), [this](Session& s) { s.provide_root(owner); }};
    void SetUp() override { host.settle(); }
};

TEST_F(Settings, HoldsTheTitleTheHostsSettingsAndTheGeneralSectionInThatOrder) {
    EXPECT_EQ(host.text(".deck-set-head h2"), "Settings");
    EXPECT_EQ(host.attr(".deck-set-close", "title"), "Close (Esc)");
    EXPECT_EQ(host.text(".deck-set-close"), "×");
    auto parts = host.find_all(".deck-set-window > *");
    ASSERT_EQ(parts.size(), 4u);  // head, the host's block, then the general section's two roots
    EXPECT_TRUE(parts[1]->has_class("host-settings"));
    EXPECT_EQ(parts[2]->tag, "style");
    EXPECT_TRUE(parts[3]->has_class("deck-set-general"));
    EXPECT_EQ(host.text(".deck-set-general .deck-set-row:nth-child(2) .deck-set-muted"), "Corvelo v0.1.5");
}

TEST_F(Settings, AClickInsideTheWindowDoesNotCloseIt) {
    for (const char* where : {".deck-set-window", ".deck-set-head h2", ".host-settings", ".deck-set-general", ".deck-set-label"}) {
        host.click(where);
        EXPECT_TRUE(owner.open.peek()) << where;
    }
}

TEST_F(Settings, TheBackdropTheCloseButtonAndEscapeCloseIt) {
    for (const char* how : {"backdrop", "close", "escape"}) {
        owner.open.set(true);
        host.settle();
        // Escape has no element to click, so its message goes to the newest channel: an opening
        // adds the focus channel first and the Escape channel last.
        if (std::string(how) == "backdrop") host.click(".deck-set-backdrop");
        else if (std::string(how) == "close") host.click(".deck-set-close");
        else host.send(host.channels().back().id, true);
        host.settle();
        EXPECT_FALSE(owner.open.peek()) << how;
        EXPECT_EQ(host.count(".deck-set-backdrop"), 0u) << how;
    }
}

TEST_F(Settings, TheMarkFollowsTheLookAndAPickChangesItAtOnce) {
    EXPECT_EQ(host.attr(".deck-set-seg button:nth-child(1)", "class"), "deck-on");
    EXPECT_EQ(host.attr(".deck-set-seg button:nth-child(2)", "class"), "");
    host.click(".deck-set-seg button:nth-child(2)");
    EXPECT_TRUE(owner.theme.light.peek());
    EXPECT_TRUE(owner.theme.manual.peek());
    EXPECT_EQ(host.attr(".deck-set-seg button:nth-child(1)", "class"), "");
    EXPECT_EQ(host.attr(".deck-set-seg button:nth-child(2)", "class"), "deck-on");
    host.click(".deck-set-seg button:nth-child(2)");  // "Light" while light: nothing
    EXPECT_TRUE(owner.theme.light.peek());
}

TEST_F(Settings, EachOpeningIsANewWindowWithANewEscapeHook) {
    // Closed channels stay in the host's list, so the count grows by two although the first window
    // is gone. back() must then be the new window's hook, not the old one.
    const std::size_t channels = host.channels().size();
    host.click(".deck-set-close");
    owner.open.set(true);
    host.settle();
    EXPECT_EQ(host.channels().size(), channels + 2);  // its focus and its Escape key
    host.send(host.channels().back().id, true);
    host.settle();
    EXPECT_FALSE(owner.open.peek());
}

}  // namespace
