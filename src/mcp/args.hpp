#pragma once
// The argument rules the ten tools share: the table, the line, days, choices and cells.
// Arguments are read leniently (absent, null and an unexpected JSON type read as absent);
// every rule answers its first error as one sentence for the assistant.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::mcp {

template <class T>
using Checked = std::expected<T, std::string>;

using CellPair = std::pair<std::string, std::string>;

// The argument under the key; nullptr when the arguments are no object, or the key is
// absent or null.
const nlohmann::json* arg(const nlohmann::json& arguments, std::string_view key);

// A JSON number written as a whole number without fraction or exponent, as the server's
// reader gives it (unsigned when not negative, signed when negative).
std::optional<std::uint64_t> unsigned_whole(const nlohmann::json* v);
std::optional<std::int64_t> signed_whole(const nlohmann::json* v);

// A string argument trimmed of white space; none when absent, not a string, or blank.
std::optional<std::string> nonblank_text(const nlohmann::json* v);

Checked<std::string> required_text_arg(const nlohmann::json& arguments, std::string_view key);
Checked<model::TableKind> parse_table_arg(const nlohmann::json& arguments);
Checked<model::RowId> find_line(const model::Cockpit& cockpit, model::TableKind table,
                                const nlohmann::json& arguments);
Checked<std::string> parse_day(std::string_view text);
// The answer for a contact the cockpit does not have, named as the assistant wrote it.
std::string no_contact_text(std::string_view name);
Checked<std::vector<CellPair>> parse_cells(const model::Cockpit& cockpit, model::TableKind table,
                                           const nlohmann::json& arguments, bool update,
                                           model::RowId line_id = 0);
Checked<std::string> choice_value(const model::ColumnDef& column, std::string_view text);
// The line's title: the text of its table's title column, empty when it has none.
std::string line_title(model::TableKind table, const model::Cells& cells);

}  // namespace corvelo::mcp
