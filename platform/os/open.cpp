/*
 * Hands files and URIs to the desktop through GIO and returns its failures as text. A path is
 * first made into a URI, so opening a path and opening an address share one launcher, while
 * opening as text picks the application by content type instead. Revealing asks the file manager
 * over D-Bus and, when that fails, opens the parent folder.
 */
#include "platform/os/open.hpp"

#include <gio/gio.h>

#include <memory>


namespace platform::os {

namespace {

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
    void operator()(void* o) const { g_object_unref(o); }
};
struct GFree {
    void operator()(char* s) const { g_free(s); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
template <class T>
using ObjPtr = std::unique_ptr<T, GObjectUnref>;
using CharPtr = std::unique_ptr<char, GFree>;

// GIO's message as it is: a GError carries no errno (GIO maps errno to codes of its own, and
// many of its failures, such as an editor that needs a terminal, come from no system call).
std::string error_text(const GError* e) {
    std::string text = e->message ? e->message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string file_uri(const std::filesystem::path& path) {
    // A relative path is taken against the current directory, so the URI is absolute.
    ObjPtr<GFile> f(g_file_new_for_path(path.c_str()));
    CharPtr uri(g_file_get_uri(f.get()));
    return uri ? std::string(uri.get()) : std::string();
}

std::expected<void, std::string> launch_default(const std::string& uri) {
    GError* raw = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) {
        // GIO fills raw on failure and leaves freeing it to the caller; e does that once the text
        // has been copied.
        ErrorPtr e(raw);
        return std::unexpected(e ? error_text(e.get()) : std::string("The application could not be started"));
    }
    return {};
}

bool show_in_file_manager(const std::string& uri) {
    GError* raw = nullptr;
    ObjPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!bus) {
        if (raw) g_error_free(raw);
        return false;
    }
    // The type "(ass)" reads as "as" then "s": the list of URIs, here just one, then a startup id,
    // left empty. g_variant_new ends the builder, so it needs no clearing.
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri.c_str());
    // Long enough for a file manager to be started by bus activation.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &raw);
    if (!reply) {
        if (raw) g_error_free(raw);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace

std::expected<void, std::string> open_path(const std::filesystem::path& path) { return launch_default(file_uri(path)); }

std::expected<void, std::string> open_uri(const std::string& uri) { return launch_default(uri); }

std::expected<void, std::string> open_as_text(const std::filesystem::path& path) {
    ObjPtr<GAppInfo> app(g_app_info_get_default_for_type("text/plain", FALSE));
    if (!app) return std::unexpected(std::string("No application is registered for plain text"));
    ObjPtr<GFile> f(g_file_new_for_path(path.c_str()));
    // A one-element list on the stack: f keeps its reference, and the node needs no freeing.
    GList files{f.get(), nullptr, nullptr};
    GError* raw = nullptr;
    if (!g_app_info_launch(app.get(), &files, nullptr, &raw)) {
        ErrorPtr e(raw);
        return std::unexpected(e ? error_text(e.get()) : std::string("The application could not be started"));
    }
    return {};
}

std::expected<void, std::string> reveal_path(const std::filesystem::path& path) {
    if (show_in_file_manager(file_uri(path))) return {};
    // A bare "notes.txt" has an empty parent, so the current folder is opened.
    auto parent = path.parent_path();
    if (parent.empty()) parent = ".";
    return open_path(parent);
}

}  // namespace platform::os
