#pragma once
// Environment variables, read as the process has them.
#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

// The variable's value exactly as set (an empty value is a value), or none when unset.
std::optional<std::string> env_var(std::string_view name);

// True when the variable is set, whatever its value.
bool env_present(std::string_view name);

}  // namespace platform::os
