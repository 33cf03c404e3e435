#pragma once
// The host application's identity, registered once at start and then only read.
#include <optional>
#include <string>

#include "platform/runtime/task.hpp"

namespace appdeck::http {

struct HttpRequest;
struct HttpResponse;

// The host's HTTP transport: a plain function that takes the request (appdeck/src/http/http.hpp)
// and returns at once an operation that carries it out when awaited; none when no answer arrived.
// Declared here so that the identity record needs nothing from the HTTP layer above it.
using FetchHook = platform::runtime::Task<std::optional<HttpResponse>> (*)(HttpRequest);

}  // namespace appdeck::http

namespace appdeck::app {

struct AppInfo {
    std::string id;       // lower case, e.g. for the User-Agent
    std::string name;     // shown to the user
    std::string version;
    http::FetchHook fetch = nullptr;  // the host's HTTP transport
};

// Stores the record when none is stored yet; a later call is ignored. Safe from any thread:
// of two racing calls exactly one record is stored.
void set_app_info(const AppInfo& info);

// The registered record (valid to the end of the process), or null before registration.
// Never blocks.
const AppInfo* app_info();

}  // namespace appdeck::app
