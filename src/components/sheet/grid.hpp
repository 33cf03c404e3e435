#pragma once
// The grid's building blocks: header cells that cycle the sort, rows that open their line, cells that
// show one value by its column's kind, and the classes the stylesheet lays columns out by.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/day.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/signal.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::sheet {

using platform::text::Day;
using platform::webui::Node;
using platform::webui::Signal;

// The most characters of a cell that a grid cell or a card draws: a page of a few hundred
// lines stays quick whatever a cell holds. The editor and the file keep the whole text.
inline constexpr std::size_t kShownCellChars = 2000;

// The text as drawn: whole up to kShownCellChars characters (code points), else its first
// kShownCellChars followed by "…". A cut falls between two characters.
std::string shown_cell_text(std::string_view text);

// A cell's shown text (model::cell_display_text) where it is the stored text itself, a view of
// it; otherwise `scratch` receives the shown text and is viewed. A huge stored text is then
// cut for drawing without being copied whole first.
std::string_view shown_cell_view(const model::Cockpit& cockpit, const model::ColumnDef& column,
                                 const model::Row& row, std::string& scratch);

// Width class, then "col-extra" for a column that is not essential, then "col-freeze" for a
// first column that names the line.
std::string column_classes(model::TableKind table, const model::ColumnDef& column);

// The tone of a follow-up day: past "bad", up to this week's Sunday "warn", later or not a day
// "neutral".
std::string_view follow_up_tone(std::string_view text, Day today);

// The tone of a choice's text: its choice's tone, "neutral" for text outside the choices.
std::string_view choice_tone(const model::ColumnDef& column, std::string_view text);

// The element that shows one value: the line's name as a button, a day, a pill, or clamped text.
Node cell_value_node(model::TableKind table, const model::ColumnDef& column, std::string_view text, Day today);

// The sort after a click on column `index`, drawn with `current`: none, ascending, descending,
// none again; another column starts ascending.
std::optional<Sort> next_sort(const std::optional<Sort>& current, std::size_t index);

// One header cell, keyed by the column key; a click moves `sort` on.
Node sheet_header_cell(model::TableKind table, const model::ColumnDef& column, std::size_t index,
                       const std::optional<Sort>& current, Signal<std::optional<Sort>> sort);

// One body cell, keyed by the column key.
Node sheet_grid_cell(model::TableKind table, const model::ColumnDef& column, const model::Cockpit& cockpit,
                     const model::Row& row, Day today);

// One row, keyed by the line id; `selected_here` is the selected id when it is a line of this
// table. A click selects the line.
Node sheet_grid_row(model::TableKind table, std::span<const model::ColumnDef> columns, const model::Cockpit& cockpit,
                    Day today, std::optional<model::RowId> selected_here, Signal<std::optional<model::RowId>> selected,
                    const model::Row& row);

}  // namespace corvelo::components::sheet
