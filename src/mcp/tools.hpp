#pragma once
// The ten cockpit tools, each run on a loaded document with the request's arguments.
#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "src/mcp/tool_result.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::mcp {

using Day = std::chrono::year_month_day;

// The day n days after (before, when negative) the given one; none when it would fall
// outside the years 1 to 9999, which every day text of the program can write.
std::optional<Day> days_after(Day day, std::int64_t n);

ToolResult overview(const model::Cockpit& cockpit, Day today);
ToolResult list_lines(const model::Cockpit& cockpit, const nlohmann::json& arguments);
ToolResult get_line(const model::Cockpit& cockpit, const nlohmann::json& arguments);
ToolResult follow_ups(const model::Cockpit& cockpit, const nlohmann::json& arguments, Day today);

ToolResult add_line(model::Cockpit& cockpit, const nlohmann::json& arguments, Day today);
ToolResult update_line(model::Cockpit& cockpit, const nlohmann::json& arguments);
ToolResult delete_line(model::Cockpit& cockpit, const nlohmann::json& arguments);
ToolResult set_follow_up(model::Cockpit& cockpit, const nlohmann::json& arguments, Day today);
ToolResult import_csv(model::Cockpit& cockpit, const nlohmann::json& arguments, Day today);
ToolResult export_csv(const model::Cockpit& cockpit, const nlohmann::json& arguments);

}  // namespace corvelo::mcp
