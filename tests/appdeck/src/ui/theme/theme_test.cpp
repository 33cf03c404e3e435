#include "appdeck/src/ui/theme/theme.hpp"

#include <gmock/gmock.h>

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
    theme::pick_light(t, t.light.peek());
    theme::pick_dark(t, t.light.peek());
    EXPECT_FALSE(t.light.peek());
    EXPECT_TRUE(t.manual.peek());
}

}  // namespace
