/*
 * Copies the C library's value into a string at once, so later environment changes leave it alone.
 */
#include "platform/os/env.hpp"

#include <cstdlib>

namespace platform::os {

std::optional<std::string> env_var(std::string_view name) {
    const std::string key(name);
    // setenv refuses such names too.
    if (key.empty() || key.find('=') != std::string::npos) return std::nullopt;
    const char* v = std::getenv(key.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

bool env_present(std::string_view name) { return env_var(name).has_value(); }

}  // namespace platform::os
