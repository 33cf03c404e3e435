#pragma once
// The shared layer's road to the network. It has no HTTP client of its own: every request is
// handed, as the records below, to the FetchHook that the host placed in AppInfo.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appdeck/src/app/app_info.hpp"
#include "platform/runtime/task.hpp"

namespace appdeck::http {

// The constructors are written out on purpose: g++ 12 corrupts a brace-built aggregate that is
// handed straight to a coroutine (see task.hpp), and the hook is one.
struct HttpRequest {
    using Headers = std::vector<std::pair<std::string, std::string>>;

    HttpRequest() = default;
    HttpRequest(std::string url, std::string user_agent, Headers headers = {},
                std::optional<std::string> body = std::nullopt, std::chrono::nanoseconds timeout = {},
                bool post = false)
        : url(std::move(url)), user_agent(std::move(user_agent)), headers(std::move(headers)),
          body(std::move(body)), timeout(timeout), post(post) {}

    std::string url;
    std::string user_agent;
    Headers headers;                  // extra headers, in order
    std::optional<std::string> body;  // a JSON document to send
    std::chrono::nanoseconds timeout{0};  // for the whole exchange
    bool post = false;                // POST when set, else GET
};

struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(std::string text, std::uint16_t status) : text(std::move(text)), status(status) {}

    std::string text;  // the body, decoded to text
    std::uint16_t status = 0;
};

// Sends one request through the registered hook, with the User-Agent "{id}/{version} ({tag})"
// from AppInfo, and gives its outcome unchanged: any status is a response, none means no answer
// arrived. Without a registered AppInfo (or hook) nothing is sent and the result is none.
platform::runtime::Task<std::optional<HttpResponse>> http_send(std::string url, std::string tag,
                                                               std::chrono::nanoseconds timeout,
                                                               HttpRequest::Headers headers,
                                                               std::optional<std::string> body, bool post);

// http_send as a GET without extra headers or body; a 404 is a response like any other.
platform::runtime::Task<std::optional<HttpResponse>> http_get(std::string url, std::string tag,
                                                              std::chrono::nanoseconds timeout);

// http_get, then the body only for a status from 200 to 299; none for any other status.
platform::runtime::Task<std::optional<std::string>> http_get_text(std::string url, std::string tag,
                                                                  std::chrono::nanoseconds timeout);

}  // namespace appdeck::http
