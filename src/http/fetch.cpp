#include "src/http/fetch.hpp"

#include "platform/os/dynlib.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/runtime/blocking.hpp"
#include "src/http/body.hpp"
#include "src/http/proxy.hpp"

namespace corvelo::http {
namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;

// libcurl is opened on the first request only: linking it would load some thirty libraries
// into every start of the program, the assistant mode's included.
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    // The other members may be used only when this is true; after a failed load some of them can
    // be null.
    bool ok = false;
};

using platform::os::load_symbol;

const Curl& curl() {
    // Initialised once, with concurrent first callers waiting for it. The outcome is final for the
    // process: if the library cannot be opened, every later request fails at the ok check.
    static const Curl c = [] {
        Curl x;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return x;
        x.ok = load_symbol(lib, "curl_global_init", x.global_init) && load_symbol(lib, "curl_easy_init", x.easy_init) &&
               load_symbol(lib, "curl_easy_setopt", x.setopt) && load_symbol(lib, "curl_easy_perform", x.perform) &&
               load_symbol(lib, "curl_easy_getinfo", x.getinfo) && load_symbol(lib, "curl_easy_cleanup", x.cleanup) &&
               load_symbol(lib, "curl_slist_append", x.slist_append) && load_symbol(lib, "curl_slist_free_all", x.slist_free_all);
        if (x.ok) x.ok = x.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return x;
    }();
    return c;
}

// A header line must stay one header: the name a token, the value without line breaks or NUL.
bool header_allowed(std::string_view name, std::string_view value) {
    auto token_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    };
    // A token excludes colon, semicolon, spaces and bytes beyond ASCII, so the name cannot be
    // confused with the separators that perform adds.
    if (name.empty() || !std::ranges::all_of(name, token_char)) return false;
    return std::ranges::none_of(value, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Stops a body past the limit: the transfer ends with a write error, so the request gives none.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    auto* body = static_cast<std::string*>(out);
    if (body->size() + size * n > kMaxBodyBytes) return 0;
    body->append(data, size * n);
    return size * n;
}

}  // namespace

std::optional<HttpResponse> perform(const HttpRequest& request) {
    const Curl& c = curl();
    if (!c.ok) return std::nullopt;
    for (const auto& [name, value] : request.headers) {
        if (!header_allowed(name, value)) return std::nullopt;
    }
    if (!header_allowed("User-Agent", request.user_agent)) return std::nullopt;

    std::unique_ptr<CURL, decltype(c.cleanup)> easy(c.easy_init(), c.cleanup);
    if (!easy) return std::nullopt;
    CURL* h = easy.get();
    curl_slist* list = nullptr;
    // "Name;" is how libcurl sends a header with an empty value ("Name:" would remove it).
    for (const auto& [name, value] : request.headers) {
        list = c.slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
    }
    if (request.body) list = c.slist_append(list, "Content-Type: application/json");
    std::unique_ptr<curl_slist, decltype(c.slist_free_all)> headers(list, c.slist_free_all);

    std::string body;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(request.timeout).count();
    c.setopt(h, CURLOPT_URL, request.url.c_str());
    c.setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    c.setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    c.setopt(h, CURLOPT_MAXREDIRS, 10L);
    c.setopt(h, CURLOPT_NOSIGNAL, 1L);
    c.setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    // The desktop's proxy where it names one; otherwise libcurl's own rules (the *_proxy
    // variables) stay in force.
    std::optional<std::string> proxy = desktop_proxy_for(request.url);
    if (proxy) c.setopt(h, CURLOPT_PROXY, proxy->c_str());
    c.setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(ms > 0 ? ms : 1));
    if (headers) c.setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        c.setopt(h, CURLOPT_POST, 1L);
        c.setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body ? request.body->size() : 0));
        c.setopt(h, CURLOPT_COPYPOSTFIELDS, request.body ? request.body->c_str() : "");
    } else if (request.body) {
        // A GET with a body.
        c.setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        c.setopt(h, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
        c.setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    }
    // A body stated as too large is refused before any of it arrives.
    c.setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    c.setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    c.setopt(h, CURLOPT_WRITEDATA, &body);
    if (c.perform(h) != CURLE_OK) return std::nullopt;

    long status = 0;
    c.getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    c.getinfo(h, CURLINFO_CONTENT_TYPE, &type);
    std::optional<std::string_view> content_type;
    if (type) content_type = type;
    return HttpResponse(decode_body(body, content_type), static_cast<std::uint16_t>(status));
}

platform::runtime::Task<std::optional<HttpResponse>> fetch(HttpRequest request) {
    // The job owns the request, so perform's reference stays valid for as long as the job runs.
    auto job = platform::runtime::spawn_blocking([request = std::move(request)] { return perform(request); });
    auto outcome = co_await job;
    if (!outcome.has_value()) co_return std::nullopt;
    co_return std::move(outcome.value());
}

}  // namespace corvelo::http
