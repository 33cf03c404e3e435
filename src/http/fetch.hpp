#pragma once
// The program's HTTP transport, the FetchHook that main places in AppInfo.
#include <optional>

#include "appdeck/src/http/http.hpp"

namespace corvelo::http {

// Moves the request into a new operation and returns it; nothing is sent before the
// operation is first awaited. The request then runs on the blocking pool.
platform::runtime::Task<std::optional<appdeck::http::HttpResponse>> fetch(appdeck::http::HttpRequest request);

// Carries out one request with a fresh client, blocking; none when no answer arrived.
std::optional<appdeck::http::HttpResponse> perform(const appdeck::http::HttpRequest& request);

}  // namespace corvelo::http
