#pragma once
// Importing lines into a table from CSV text written by other programs, and the two text helpers
// that the assistant tools share with it.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "src/model/schema.hpp"

namespace corvelo::model {

// The comparison form of a heading or a name: only its letters and numbers (Unicode's sense),
// each replaced by its full lower-case mapping. "E-mail" and "email" both give "email".
std::string normalize_label(std::string_view text);

// A day written in one of five usual ways: 2025-09-03, 3 Sep 2025, 03/09/2025, 03.09.2025,
// 2025/09/03 (day before month where both are numbers). The whole text must be the day.
std::optional<std::chrono::year_month_day> parse_any_day(std::string_view text);

// The key of the table's column that a CSV heading names (by label, key or a usual synonym).
std::optional<std::string_view> match_header(TableKind table, std::string_view heading);

}  // namespace corvelo::model
