/*
 * Runs HTTP requests through libcurl and hands the answer back as UTF-8 text. fetch moves the
 * request into a blocking job, where perform checks the headers, sets up a fresh easy handle, runs
 * the transfer and gives the collected bytes to decode_body. The only state shared between
 * requests is the function table that curl() loads once. An empty result means no complete
 * response was obtained; an HTTP error such as 404 still comes back as a response with that
 * status.
 */
#include "src/deck/fetch.hpp"

#include "platform/os/dynlib.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/runtime/blocking.hpp"
#include "platform/text/utf8.hpp"

namespace corvelo::deck {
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
    // Set only when every symbol was found and global_init succeeded. Otherwise pointers may still
    // be null, so callers check this before using any of them.
    bool ok = false;
};

using platform::os::load_symbol;

const Curl& curl() {
    // The static makes loading and global_init run once, even when several threads make the first
    // request together. A failure is kept too: later calls do not try again. The library is never
    // closed, because the stored pointers lead into it.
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

// A header line must stay one header: no line breaks or NUL anywhere, no colon in the name.
bool header_allowed(std::string_view name, std::string_view value) {
    auto bad = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    if (name.empty() || std::ranges::any_of(name, bad) || std::ranges::any_of(value, bad)) return false;
    return std::ranges::none_of(name, [](char c) { return c == ':' || c == ' ' || c == '\t'; });
}

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    // libcurl aborts the transfer when the callback returns anything but the number of bytes it
    // was given.
    return size * n;
}

// The charset parameter of a Content-Type value, lower-cased; empty when there is none.
std::string charset_of(std::string_view type) {
    std::string lower;
    for (char c : type) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto at = lower.find("charset=");
    if (at == std::string::npos) return {};
    // 8 is the length of "charset=". For `text/html; Charset="UTF-8"; x=1` this leaves `"utf-8";
    // x=1`, the cut at the semicolon `"utf-8"`, and the erase utf-8.
    std::string v = lower.substr(at + 8);
    v = v.substr(0, v.find(';'));
    std::erase(v, '"');
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(v.begin());
    return v;
}

std::string decode_utf16(std::string_view b, bool little) {
    std::string out;
    std::size_t i = 0;
    // Reads the two bytes at k as one code unit. The caller must make sure that k + 1 is inside
    // the buffer.
    auto unit = [&](std::size_t k) -> char16_t {
        auto lo = static_cast<unsigned char>(b[k + (little ? 0 : 1)]);
        auto hi = static_cast<unsigned char>(b[k + (little ? 1 : 0)]);
        return static_cast<char16_t>(lo | (hi << 8));
    };
    while (i + 1 < b.size()) {
        char16_t u = unit(i);
        i += 2;
        // A high surrogate followed by a low one forms one character. Little-endian 3D D8 00 DE
        // gives D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < b.size() && unit(i) >= 0xDC00 && unit(i) <= 0xDFFF) {
            platform::text::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i) - 0xDC00));
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // An unpaired surrogate costs only its own two bytes; the unit after it is read afresh
            // in the next round.
            platform::text::append_utf8(out, 0xFFFD);
        } else {
            platform::text::append_utf8(out, u);
        }
    }
    // An odd length leaves one byte that cannot form a unit; it becomes a replacement character
    // instead of vanishing.
    if (i < b.size()) platform::text::append_utf8(out, 0xFFFD);
    return out;
}

// The body as text: a byte-order mark decides first, then the charset label; UTF-16 in
// either order and UTF-8 are decoded, every other label reads as UTF-8.
std::string decode_body(std::string_view bytes, std::string_view content_type) {
    // The mark is cut off before decoding, so it does not turn up as a character at the start of
    // the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) return platform::text::to_valid_utf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true);
    if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false);
    std::string label = charset_of(content_type);
    // Plain "utf-16" without a byte-order mark is read as little-endian.
    if (label == "utf-16le" || label == "utf-16") return decode_utf16(bytes, true);
    if (label == "utf-16be") return decode_utf16(bytes, false);
    return platform::text::to_valid_utf8(bytes);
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
    // slist_append copies the string, so the temporary may die at once. It returns the list's
    // head, starting a new list when given null.
    for (const auto& [name, value] : request.headers) list = c.slist_append(list, (name + ": " + value).c_str());
    if (request.body) list = c.slist_append(list, "Content-Type: application/json");
    // libcurl keeps only a pointer to this list, so it has to live until the transfer is over.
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
    // libcurl takes 0 as no time limit, so a timeout of zero or less becomes 1 ms.
    c.setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(ms > 0 ? ms : 1));
    if (headers) c.setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        c.setopt(h, CURLOPT_POST, 1L);
        // The size has to be set before COPYPOSTFIELDS, which copies that many bytes. Without it
        // libcurl would measure the body as a C string and stop at the first NUL.
        c.setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body ? request.body->size() : 0));
        c.setopt(h, CURLOPT_COPYPOSTFIELDS, request.body ? request.body->c_str() : "");
    } else if (request.body) {
        // A GET with a body.
        c.setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        c.setopt(h, CURLOPT_COPYPOSTFIELDS, request.body->c_str());
        // Setting post fields turns the request into a POST; this puts the method word back to GET
        // while the body is still sent.
        c.setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    }
    c.setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    c.setopt(h, CURLOPT_WRITEDATA, &body);
    if (c.perform(h) != CURLE_OK) return std::nullopt;

    long status = 0;
    c.getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    c.getinfo(h, CURLINFO_CONTENT_TYPE, &type);
    HttpResponse r;
    r.status = static_cast<std::uint16_t>(status);
    // The type string belongs to the easy handle, so it is used here, before the handle is cleaned
    // up on return.
    r.text = decode_body(body, type ? std::string_view(type) : std::string_view());
    return r;
}

platform::runtime::Task<std::optional<HttpResponse>> fetch(HttpRequest request) {
    auto job = platform::runtime::spawn_blocking([request = std::move(request)] { return perform(request); });
    auto outcome = co_await job;
    // Two layers of failure become one empty result: a job that gave no value, and a perform that
    // returned none.
    if (!outcome.has_value()) co_return std::nullopt;
    co_return std::move(outcome.value());
}

}  // namespace corvelo::deck
