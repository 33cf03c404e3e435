#pragma once
// One tool call against cockpit.json: load the file as it is on disk, bring the media
// cache and the post log up to date, run the tool, and save only what changed.
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/mcp/tool_result.hpp"
#include "src/mcp/tools.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::mcp {

ToolResult run_tool_and_save(std::string_view name, const nlohmann::json& arguments, Day today);

// Runs the named tool on the document; "no tool {}" for any other name.
ToolResult call_cockpit_tool(model::Cockpit& cockpit, std::string_view name, const nlohmann::json& arguments,
                             Day today);

}  // namespace corvelo::mcp
