#pragma once
// The ten tool descriptors that "tools/list" answers.
#include <nlohmann/json.hpp>

namespace corvelo::mcp {

// The same array on every call: name, description, input schema and, for five tools, one hint.
nlohmann::json cockpit_tool_list();

}  // namespace corvelo::mcp
