/*
 * Loads GIO at run time, asks its default resolver about one address and rewrites the first answer
 * for libcurl. The function table is filled once per process, and a failed load is remembered too,
 * so later calls return none without another attempt.
 */
#include "src/http/proxy.hpp"

#include <dlfcn.h>
#include <gio/gio.h>

#include <string_view>

#include "platform/os/dynlib.hpp"

namespace corvelo::http {
namespace {

struct Gio {
    decltype(&g_proxy_resolver_get_default) get_default = nullptr;
    decltype(&g_proxy_resolver_lookup) lookup = nullptr;
    decltype(&g_strfreev) strfreev = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    bool ok = false;
};

const Gio& gio() {
    static const Gio g = [] {
        Gio x;
        void* lib = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return x;
        using platform::os::load_symbol;
        // The && chain stops at the first missing symbol and leaves the later pointers null, so
        // they may be called only when ok is true.
        x.ok = load_symbol(lib, "g_proxy_resolver_get_default", x.get_default) &&
               load_symbol(lib, "g_proxy_resolver_lookup", x.lookup) && load_symbol(lib, "g_strfreev", x.strfreev) &&
               load_symbol(lib, "g_error_free", x.error_free);
        return x;
    }();
    return g;
}

}  // namespace

std::optional<std::string> desktop_proxy_for(const std::string& url) {
    const Gio& g = gio();
    if (!g.ok) return std::nullopt;
    GProxyResolver* resolver = g.get_default();
    if (!resolver) return std::nullopt;
    GError* error = nullptr;
    gchar** proxies = g.lookup(resolver, url.c_str(), nullptr, &error);
    // A failed lookup sets error and returns null, so the error is freed before the null check
    // leaves.
    if (error) g.error_free(error);
    if (!proxies) return std::nullopt;
    std::optional<std::string> out;
    if (proxies[0]) {
        std::string_view first = proxies[0];
        // GIO writes SOCKS 5 as "socks://"; libcurl wants the version named.
        if (first.starts_with("socks://")) {
            out = "socks5://" + std::string(first.substr(8));
        } else if (first.starts_with("http://") || first.starts_with("https://") || first.starts_with("socks4://") ||
                   first.starts_with("socks4a://") || first.starts_with("socks5://")) {
            out = std::string(first);
        }
    }
    // This frees the text that first views, so out must already own a copy.
    g.strfreev(proxies);
    return out;
}

}  // namespace corvelo::http
