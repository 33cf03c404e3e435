#pragma once
// The JSON forms the tools answer with: a line, a media item, a column, a table's
// description and a follow-up entry. Objects keep their keys in ascending byte order.
#include <vector>

#include <nlohmann/json.hpp>

#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace appdeck::library {
struct Item;
}
namespace corvelo::model {
struct FollowUp;
}

namespace corvelo::mcp {

nlohmann::json line_json(const model::Cockpit& cockpit, model::TableKind table, const model::Row& line);
// Null when the table has no line with the id; for a contact with `with_actions`, also "actions".
nlohmann::json line_json_by_id(const model::Cockpit& cockpit, model::TableKind table, model::RowId id,
                               bool with_actions);
nlohmann::json media_item_json(const appdeck::library::Item& item);
nlohmann::json column_json(const model::ColumnDef& column);
nlohmann::json table_overview_json(const model::Cockpit& cockpit, model::TableKind table);
nlohmann::json follow_up_entry_json(const model::FollowUp& entry);
nlohmann::json follow_ups_json(const std::vector<model::FollowUp>& entries);

}  // namespace corvelo::mcp
