#pragma once
// Who this program is: the one record behind the assistant server's description, AppInfo and
// the window title.
#include <string_view>

namespace corvelo::main {

struct Identity {
    std::string_view id;       // "corvelo"
    std::string_view name;     // "Corvelo"
    std::string_view version;  // the build's project version
};

extern const Identity kIdentity;

}  // namespace corvelo::main
