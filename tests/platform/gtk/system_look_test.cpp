// The desktop's light or dark preference, mirrored into GTK's settings.
#include <gmock/gmock.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "platform/gtk/system_look.hpp"
#include "platform/gtk/web_window.hpp"
#include "tests/platform/gtk/display.hpp"

namespace {

bool prefers_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

// Drives the default main context by hand until `done` holds or five seconds pass. The iterations
// do not block, so the deadline is still checked when no event arrives, and the one-millisecond
// sleep on an idle context keeps the wait from using a whole core.
bool spin_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!g_main_context_pending(nullptr)) g_usleep(1000);
    }
    return true;
}

}  // namespace

TEST(SystemLook, ThePortalsAndGnomesSchemesMapToDarkOrLight) {
    // The optional keeps "no answer" apart from "light": 0 and 2 give a definite false, while 3
    // gives nullopt.
    const std::pair<std::uint32_t, std::optional<bool>> portal[] = {{0, false}, {1, true}, {2, false}, {3, std::nullopt}};
    for (auto [value, dark] : portal) EXPECT_EQ(platform::gtk::portal_prefers_dark(value), dark) << value;
    const std::pair<const char*, std::optional<bool>> gnome[] = {
        {"default", false}, {"prefer-dark", true}, {"prefer-light", false}, {"", std::nullopt}};
    for (auto [value, dark] : gnome) EXPECT_EQ(platform::gtk::gsettings_prefers_dark(value), dark) << value;
}

TEST(SystemLook, WithoutABusGnomesSettingCountsOnceTheUserSetsIt) {
    // No session bus at all, and settings kept in memory by this process.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    if (!testsupport::start_private_display() || !platform::gtk::init_gtk()) GTEST_SKIP() << "no X display";
    // g_settings_new ends the process when a schema is not installed, so its presence is looked up
    // first and the test skips without it.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (schema == nullptr) GTEST_SKIP() << "no GNOME interface settings on this machine";
    g_settings_schema_unref(schema);

    // Starting from TRUE gives the next check its meaning: the scheme "default" maps to light, so
    // copying an unset value would turn the flag to FALSE.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    platform::gtk::follow_system_color_scheme();
    EXPECT_TRUE(prefers_dark()) << "a value the user never set leaves GTK's own";

    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    // Light goes first because the flag is already TRUE; a wait for dark here would pass with
    // nothing mirrored.
    g_settings_set_string(settings, "color-scheme", "prefer-light");
    EXPECT_TRUE(spin_until([] { return !prefers_dark(); }));
    g_settings_set_string(settings, "color-scheme", "prefer-dark");
    EXPECT_TRUE(spin_until([] { return prefers_dark(); }));
    g_object_unref(settings);
}
