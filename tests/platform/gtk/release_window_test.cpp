// The window as a release build makes it (no automation compiled in): even when started by a
// WebDriver, nothing may drive it.
#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

#include "platform/gtk/web_window.hpp"
#include "tests/platform/gtk/display.hpp"

#ifdef CORVELO_AUTOMATION
#error this test checks the window built without automation
#endif

TEST(ReleaseWindow, RefusesAutomationEvenUnderAWebDriver) {
    if (!testsupport::start_private_display() || !platform::gtk::init_gtk()) GTEST_SKIP() << "no X display";
    setenv("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9", 1);  // what a WebDriver sets for the program it starts
    platform::gtk::WebWindow window({}, [](std::string_view) {});
    WebKitWebContext* ctx = webkit_web_view_get_context(window.view());
    EXPECT_FALSE(webkit_web_context_is_automation_allowed(ctx));
    EXPECT_FALSE(webkit_web_view_is_controlled_by_automation(window.view()));
    unsetenv("WEBKIT_INSPECTOR_SERVER");
}
