/*
 * Checks the theme in two ways: first its functions on a bare Theme, then use_theme inside a
 * component on a test host. Two signals carry the state: light is the look shown, and manual
 * records that the user picked it. The page reports the system's scheme over a channel, and those
 * reports change light until manual is set. A change of look goes back to the page as a
 * deckSetLight script, which the host tests read as the last script.
 */
#include "appdeck/src/ui/theme/theme.hpp"

#include <gmock/gmock.h>

#include <string>

#include "platform/webui/test_host.hpp"

namespace {

using appdeck::ui::theme::Theme;
namespace theme = appdeck::ui::theme;

TEST(Theme, ToggleMarksTheLookAsPickedThenFlipsIt) {
    Theme t;
    theme::toggle_theme(t);
    EXPECT_TRUE(t.light.peek());
    EXPECT_TRUE(t.manual.peek());
    theme::toggle_theme(t);
    EXPECT_FALSE(t.light.peek());
    EXPECT_TRUE(t.manual.peek());
}

TEST(Theme, ADarkOrLightButtonChangesOnlyTheOtherLook) {
    struct Case {
        bool light;
        bool press_light;
        bool light_after;
        bool manual_after;
    } cases[] = {
        {false, false, false, false},  // "Dark" while dark: nothing, still follows the system
        {false, true, true, true},
        {true, true, true, false},     // "Light" while light: nothing
        {true, false, false, true},
    };
    // The second argument is the look the button was drawn in, here the same as the current one.
    // Row two starts dark and calls pick_light(t, false), which sets both light and manual; row
    // three calls pick_light(t, true) and leaves both as they were.
    for (const Case& c : cases) {
        Theme t;
        t.light.set(c.light);
        if (c.press_light) theme::pick_light(t, c.light);
        else theme::pick_dark(t, c.light);
        EXPECT_EQ(t.light.peek(), c.light_after) << c.light << c.press_light;
        EXPECT_EQ(t.manual.peek(), c.manual_after) << c.light << c.press_light;
    }
}

TEST(Theme, LightThenDarkLeavesItDarkAndPickedByHand) {
    Theme t;
    // The look is read afresh for each pick, as a redrawn button would have it: false for the
    // first, true for the second. With a stale false, pick_dark would take the theme for dark
    // already and do nothing.
    theme::pick_light(t, t.light.peek());
    theme::pick_dark(t, t.light.peek());
    EXPECT_FALSE(t.light.peek());
    EXPECT_TRUE(t.manual.peek());
}

}  // namespace

// The theme as a hook of a window root: its page script, its channel and its effect.
using namespace platform::webui;
using namespace appdeck::ui::theme;

namespace {

// The settings window's two buttons, each given the look it was drawn in.
Node Picker(Scope& cx) {
    Theme theme = use_theme(cx);
    // read() ties the component to the signal, so a change redraws it and the handlers below
    // capture the new look.
    const bool light = theme.light.read();
    return div({cls(light ? "look light" : "look dark")},
               button({cls("dark"), on_click([theme, light] { pick_dark(theme, light); })}, text("Dark")),
               button({cls("light"), on_click([theme, light] { pick_light(theme, light); })}, text("Light")));
}

class ThemeTest : public ::testing::Test {
protected:
    ThemeTest() : host(component(Picker)) {}
    // The system's scheme as the page reports it.
    void system(bool light) { host.send(host.channels().at(0).id, light); }
    bool shown_light() { return host.find(".look.light") != nullptr; }
    std::string last_script() { return host.scripts().empty() ? "" : host.scripts().back(); }
    TestHost host;
};

}  // namespace

TEST_F(ThemeTest, StartsDarkAndAsksThePageForItsColourScheme) {
    EXPECT_FALSE(shown_light());
    EXPECT_THAT(last_script(), testing::EndsWith("deckSetLight(false);\n"));
    ASSERT_EQ(host.channels().size(), 1u);
    const std::string& code = host.channels()[0].code;
    EXPECT_NE(code.find("matchMedia('(prefers-color-scheme: light)')"), std::string::npos);
    EXPECT_NE(code.find("send(list.matches)"), std::string::npos);
    EXPECT_NE(code.find("addEventListener('change'"), std::string::npos);
}

TEST_F(ThemeTest, ALightSystemTurnsTheWindowLightWithoutAClick) {
    system(true);
    EXPECT_TRUE(shown_light());
    EXPECT_THAT(last_script(), testing::EndsWith("deckSetLight(true);\n"));
    system(false);
    EXPECT_FALSE(shown_light());
    EXPECT_THAT(last_script(), testing::EndsWith("deckSetLight(false);\n"));
}

TEST_F(ThemeTest, APickByHandStopsFollowingTheSystem) {
    host.click(".light");
    EXPECT_TRUE(shown_light());
    system(false);
    EXPECT_TRUE(shown_light()) << "deaf after a pick";
}

TEST_F(ThemeTest, PickingTheLookThatIsShownChangesNothingAndKeepsFollowing) {
    struct Case {
        bool system_light;
        const char* button;
    };
    // Neither press sets manual, which is why the second round's system(true) still reaches the
    // window. The script count is taken after the system's message, so just the click is measured.
    for (Case c : {Case{false, ".dark"}, Case{true, ".light"}}) {
        system(c.system_light);
        const std::size_t scripts = host.scripts().size();
        host.click(c.button);
        EXPECT_EQ(shown_light(), c.system_light) << c.button;
        EXPECT_EQ(host.scripts().size(), scripts) << "no change, no script";
    }
    system(false);
    EXPECT_FALSE(shown_light()) << "still following";
    system(true);
    EXPECT_TRUE(shown_light());
}

TEST_F(ThemeTest, LightThenDarkLeavesItDarkAndDeafToTheSystem) {
    host.click(".light");
    host.click(".dark");
    EXPECT_FALSE(shown_light());
    system(true);
    EXPECT_FALSE(shown_light());
}

TEST_F(ThemeTest, ANewStartIsDarkUntilTheFirstSchemeMessageWhateverWasPickedBefore) {
    host.click(".light");
    // A second host starts with a theme of its own. The first one's pick would show here if it
    // were kept anywhere outside the session.
    TestHost again(component(Picker));
    EXPECT_EQ(again.find(".look.light"), nullptr);
    again.send(again.channels().at(0).id, true);
    EXPECT_NE(again.find(".look.light"), nullptr);
}

TEST_F(ThemeTest, AMessageThatIsNotABooleanEndsTheFollowing) {
    host.send(host.channels().at(0).id, "light");
    // The window is dark at this point, so true is the message that would show if the channel were
    // still followed.
    system(true);
    EXPECT_FALSE(shown_light());
}

TEST_F(ThemeTest, APageLoadedAgainGetsTheLookBackAndIsAskedAgain) {
    system(true);
    host.reload();
    EXPECT_THAT(last_script(), testing::EndsWith("deckSetLight(true);\n"));
    // The old page's channel stays at index 0 and the new page's is added at index 1. system()
    // sends to index 0, so the message below names the new channel itself.
    ASSERT_EQ(host.channels().size(), 2u);
    EXPECT_TRUE(host.channels()[1].open);
    host.send(host.channels()[1].id, false);
    EXPECT_FALSE(shown_light()) << "still following the system";
}
