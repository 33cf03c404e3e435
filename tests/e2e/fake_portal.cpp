// A stand-in desktop portal on the session bus named by DBUS_SESSION_BUS_ADDRESS: it answers
// org.freedesktop.portal.Settings for org.freedesktop.appearance color-scheme and, for every
// number read from standard input, takes it as the new value and emits SettingChanged.
// Prints "ready" once it owns the portal's name.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// GDBus checks incoming calls against this description before on_call runs, so the handler can
// rely on two string arguments.
constexpr const char* kXml =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' name='namespace' direction='in'/><arg type='s' name='key' direction='in'/>"
    "<arg type='v' name='value' direction='out'/></method>"
    "<method name='ReadOne'><arg type='s' name='namespace' direction='in'/><arg type='s' name='key' direction='in'/>"
    "<arg type='v' name='value' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s' name='namespace'/><arg type='s' name='key'/>"
    "<arg type='v' name='value'/></signal>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

// Shared by on_call, which reports it, and on_stdin, which replaces it. Both run from the main
// loop, so no lock is needed.
guint32 scheme = 0;
GDBusConnection* bus = nullptr;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
             GDBusMethodInvocation* inv, gpointer) {
    const char* ns = nullptr;
    const char* key = nullptr;
    // "&s" lends pointers into params instead of copying, so they must not be freed or kept beyond
    // this call.
    g_variant_get(params, "(&s&s)", &ns, &key);
    if (g_strcmp0(ns, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
        g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.portal.Error.NotFound", "no such setting");
        return;
    }
    GVariant* value = g_variant_new_uint32(scheme);
    // Read wraps the value once more than ReadOne does. With scheme 1, Read answers a variant
    // holding a variant holding 1, and ReadOne a variant holding 1 directly.
    if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(inv, g_variant_new("(v)", value));
}

// Needs no look at the property name, since the description declares just one.
GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
    return g_variant_new_uint32(2);
}

// End of input or a read error ends the process, so the helper goes away when the test closes its
// end of the pipe.
gboolean on_stdin(GIOChannel* ch, GIOCondition, gpointer) {
    gchar* line = nullptr;
    if (g_io_channel_read_line(ch, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        std::exit(0);
    }
    // strtoul stops at the line break; a line that does not start with a number sets the value to
    // 0.
    scheme = static_cast<guint32>(std::strtoul(line, nullptr, 10));
    g_free(line);
    // A null destination broadcasts the signal to whoever subscribed, instead of addressing one
    // client.
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                  "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                g_variant_new_uint32(scheme)),
                                  nullptr);
    // Flushed before the line is printed, so a test that reads "set 1" knows the signal has
    // already left this process. stdout is flushed as well because output to a pipe is otherwise
    // held back in a buffer.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    std::printf("set %u\n", scheme);
    std::fflush(stdout);
    // TRUE keeps the watch installed for the next line.
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    // The starting value has to be in place before the object is exported, so the first reader
    // already gets it.
    if (argc > 1) scheme = static_cast<guint32>(std::strtoul(argv[1], nullptr, 10));
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "no bus: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
    // Exported before the name is requested, so a client that sees the name appear finds the
    // object behind it.
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable, nullptr,
                                      nullptr, nullptr);
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName",
                                              g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (r == nullptr) {
        std::fprintf(stderr, "no name: %s\n", error->message);
        return 1;
    }
    g_variant_unref(r);
    std::printf("ready\n");
    std::fflush(stdout);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP), on_stdin, nullptr);
    // Nothing quits this loop; the process ends through the exit in on_stdin.
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
