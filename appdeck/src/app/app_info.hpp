#pragma once
// The host application's identity, registered once at start and then only read.
#include <string>

#include "appdeck/src/http/http.hpp"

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
