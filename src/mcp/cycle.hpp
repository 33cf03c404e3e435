#pragma once
// One tool call against cockpit.json: load the file as it is on disk, bring the media
// cache and the post log up to date, run the tool, and save only what changed.
//
// The call holds the data folder's lock from its read to its save. Without the lock within
// the storage's patience it writes nothing: a reading tool answers all the same, a changing
// one answers "Couldn't save {path}: another process holds the cockpit". A file that is there
// but empty, cut or otherwise not a document is answered as "Couldn't read {path}: {error}"
// and left as it is (the sample week is seeded only where there is no file). A line it adds
// gets an id above every id this process has read or given.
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
