#pragma once
// The records that cross the boundary to the host's HTTP transport. The shared layer has no
// HTTP client of its own: every request goes through the FetchHook in AppInfo.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/task.hpp"

namespace appdeck::http {

struct HttpRequest {
    std::string url;
    std::string user_agent;
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers, in order
    std::optional<std::string> body;                            // a JSON document to send
    std::chrono::nanoseconds timeout{0};                        // for the whole exchange
    bool post = false;                                          // POST when set, else GET
};

struct HttpResponse {
    std::string text;  // the body, decoded to text
    std::uint16_t status = 0;
};

// A plain function: takes the request and returns at once an operation that carries it out
// when awaited; none when no answer arrived.
using FetchHook = platform::runtime::Task<std::optional<HttpResponse>> (*)(HttpRequest);

}  // namespace appdeck::http
