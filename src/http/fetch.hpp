#pragma once
// The program's HTTP transport, the FetchHook that main places in AppInfo.
#include <cstddef>
#include <optional>

#include "appdeck/src/http/http.hpp"

namespace corvelo::http {

// Moves the request into a new operation and returns it; nothing is sent before the
// operation is first awaited. The request then runs on the blocking pool.
platform::runtime::Task<std::optional<appdeck::http::HttpResponse>> fetch(appdeck::http::HttpRequest request);

// The largest body a request reads: the update manifest and the notices are a few hundred
// bytes, and anything past this counts as no answer (so no offer and no notice), read no
// further.
inline constexpr std::size_t kMaxBodyBytes = std::size_t(1) << 20;

// Carries out one request with a fresh client, blocking; none when no answer arrived.
std::optional<appdeck::http::HttpResponse> perform(const appdeck::http::HttpRequest& request);

}  // namespace corvelo::http
