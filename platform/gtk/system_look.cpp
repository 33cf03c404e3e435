#include "platform/gtk/system_look.hpp"

#include <gio/gio.h>
#include <gio/gunixconnection.h>
#include <gio/gunixfdmessage.h>
#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

namespace platform::gtk {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsIface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr const char* kGnomeInterface = "org.gnome.desktop.interface";

void apply(std::optional<bool> dark) {
    if (!dark) return;
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return;
    gboolean now = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
    // Setting a GObject property can notify even when the value is the same, so it is written only
    // when it differs.
    if (bool(now) != *dark) g_object_set(settings, "gtk-application-prefer-dark-theme", *dark ? TRUE : FALSE, nullptr);
}

// The portal's value, unwrapped from as many variants as it came in.
void apply_portal_value(GVariant* value) {
    // The extra reference lets the loop release v at each step while the caller keeps its own. A
    // ReadOne value arrives here as a plain uint32 and skips the loop; a Read value is still a
    // variant around the uint32 and takes one turn.
    GVariant* v = g_variant_ref(value);
    while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    // A value of another type is ignored, and GTK's setting stays as it is.
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) apply(portal_prefers_dark(g_variant_get_uint32(v)));
    g_variant_unref(v);
}

void apply_gsettings(GSettings* settings) {
    gchar* text = g_settings_get_string(settings, kColorScheme);
    apply(gsettings_prefers_dark(text ? text : ""));
    g_free(text);
}

void gsettings_changed(GSettings* settings, const gchar*, gpointer) { apply_gsettings(settings); }

// GSettings, when the desktop has the key: followed from now on; its value counts only once
// the user has set it.
void follow_gsettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeInterface, TRUE);
    if (schema == nullptr) return;
    const bool has_key = g_settings_schema_has_key(schema, kColorScheme);
    g_settings_schema_unref(schema);
    if (!has_key) return;
    GSettings* settings = g_settings_new(kGnomeInterface);  // kept for the process's life
    if (GVariant* user = g_settings_get_user_value(settings, kColorScheme)) {
        g_variant_unref(user);
        apply_gsettings(settings);
    }
    g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(gsettings_changed), nullptr);
}

void setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                     gpointer) {
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ssv)"))) return;
    g_variant_get(params, "(&s&sv)", &ns, &key, &value);
    if (g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) apply_portal_value(value);
    g_variant_unref(value);
}

void read_done(GObject* source, GAsyncResult* result, gpointer old_method) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
        const bool unknown_method = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        g_error_free(error);
        if (unknown_method && old_method == nullptr) {
            // A portal older than ReadOne answers Read, with the value wrapped once more.
            g_dbus_connection_call(G_DBUS_CONNECTION(source), kPortalName, kPortalPath, kSettingsIface, "Read",
                                   g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                                   G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, read_done, GINT_TO_POINTER(1));
            return;
        }
        follow_gsettings();
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    apply_portal_value(value);
    g_variant_unref(value);
    g_variant_unref(reply);
}

void bus_ready(GObject*, GAsyncResult* result, gpointer) {
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (bus == nullptr) {
        follow_gsettings();
        return;
    }
    // The window must not end when the desktop's bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsIface, "SettingChanged", kPortalPath, kAppearance,
                                       G_DBUS_SIGNAL_FLAGS_NONE, setting_changed, nullptr, nullptr);
    g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettingsIface, "ReadOne",
                           g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, read_done, nullptr);
    // The connection is kept for the process's life.
}

// A session bus that exists already: named in the environment, or the user's runtime bus.
bool have_session_bus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    // With an error_code, exists reports a failed lookup as false instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

std::optional<bool> portal_prefers_dark(std::uint32_t value) {
    switch (value) {
        case 1: return true;
        case 0:
        case 2: return false;
        // An unknown number, such as 3, gives no preference to apply.
        default: return std::nullopt;
    }
}

std::optional<bool> gsettings_prefers_dark(std::string_view value) {
    if (value == "prefer-dark") return true;
    if (value == "default" || value == "prefer-light") return false;
    return std::nullopt;
}

void follow_system_color_scheme() {
    if (!have_session_bus()) {
        follow_gsettings();
        return;
    }
    // The bus is reached from a worker thread, which registers the socket types it meets on
    // the way. Registering a type with an interface waits for any class being set up on the
    // main thread, and the web context's class set up there waits for those same socket types:
    // the window hung at start now and then. They are registered here first.
    g_type_ensure(G_TYPE_SOCKET_ADDRESS);
    g_type_ensure(G_TYPE_INET_SOCKET_ADDRESS);
    g_type_ensure(G_TYPE_PROXY_ADDRESS);
    g_type_ensure(G_TYPE_NATIVE_SOCKET_ADDRESS);
    g_type_ensure(G_TYPE_UNIX_SOCKET_ADDRESS);
    g_type_ensure(G_TYPE_INET_ADDRESS);
    g_type_ensure(G_TYPE_NETWORK_ADDRESS);
    g_type_ensure(G_TYPE_SOCKET);
    g_type_ensure(G_TYPE_SOCKET_CLIENT);
    g_type_ensure(G_TYPE_SOCKET_CONNECTION);
    g_type_ensure(G_TYPE_TCP_CONNECTION);
    g_type_ensure(G_TYPE_UNIX_CONNECTION);
    g_type_ensure(G_TYPE_UNIX_FD_MESSAGE);
    g_type_ensure(G_TYPE_CREDENTIALS);
    g_type_ensure(G_TYPE_DBUS_CONNECTION);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, bus_ready, nullptr);
}

}  // namespace platform::gtk
