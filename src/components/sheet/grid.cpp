/*
 * Builds the nodes of the table view: header cells, rows and the value inside each cell.
 * sheet_grid_row makes one sheet_grid_cell per column; that takes the cell's text from
 * shown_cell_view and hands it to cell_value_node, which shortens it and picks an element by
 * column. Header and body cells both take their classes from column_classes, so a column is styled
 * alike in both. Nothing is stored here: clicks write to the sort and selected signals passed in.
 */
#include "src/components/sheet/grid.hpp"

#include <fmt/format.h>

#include "platform/text/unicode.hpp"
#include "src/model/cell_text.hpp"
#include "src/model/lines.hpp"

namespace corvelo::components::sheet {

using namespace platform::webui;
using model::ColumnKind;
using model::ColumnWidth;

namespace {

std::string_view width_class(ColumnWidth w) {
    switch (w) {
        case ColumnWidth::Narrow: return "w-narrow";
        case ColumnWidth::Medium: return "w-medium";
        case ColumnWidth::Wide: return "w-wide";
    }
    // Reached only by a value outside the three enumerators, which is then laid out as wide.
    return "w-wide";
}

bool blank(std::string_view t) { return platform::text::trim(t).empty(); }

}  // namespace

std::string shown_cell_text(std::string_view text) {
    // The size counts bytes, and no character takes less than one, so a text this short cannot
    // exceed the limit and needs no scan.
    if (text.size() <= kShownCellChars) return std::string(text);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each character starts with a byte that is no continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The count is compared before it is raised, so this fires at the first byte of character
        // 2001. For 2001 two-byte characters that is i = 4000, and the 2000 characters before it
        // stay whole; with exactly 2000 the loop ends and nothing is cut.
        if (chars++ == kShownCellChars) return std::string(text.substr(0, i)) + "…";
    }
    return std::string(text);
}

// The result points into the row or into `scratch`, so both must outlive it and stay unchanged
// while it is read.
std::string_view shown_cell_view(const model::Cockpit& cockpit, const model::ColumnDef& column,
                                 const model::Row& row, std::string& scratch) {
    if (column.kind != ColumnKind::Contact && column.kind != ColumnKind::Media) return model::cell(row, column.key);
    scratch = model::cell_display_text(cockpit, column, row);
    return scratch;
}

std::string column_classes(model::TableKind table, const model::ColumnDef& column) {
    std::string out(width_class(column.width));
    if (!column.essential) out += " col-extra";
    const auto cols = model::columns(table);
    // A first column that is not the title column does not freeze, nor does a title column further
    // along.
    if (!cols.empty() && column.key == cols.front().key && column.key == model::title_key(table)) out += " col-freeze";
    return out;
}

std::string_view follow_up_tone(std::string_view text, Day today) {
    const auto day = platform::text::parse_day(text);
    if (!day) return "neutral";
    const auto d = platform::text::day_number(*day), t = platform::text::day_number(today);
    if (d < t) return "bad";
    // Days before today have already returned, so this covers today up to and including that
    // Sunday. On a Wednesday, Tuesday is bad, Wednesday to Sunday warn, and the next Monday
    // neutral.
    if (d <= platform::text::day_number(platform::text::coming_sunday(today))) return "warn";
    return "neutral";
}

std::string_view choice_tone(const model::ColumnDef& column, std::string_view text) {
    // The match is exact, so a difference in case or a stray space gives the neutral tone.
    for (const auto& c : column.choices)
        if (c.text == text) return model::tone_word(c.tone);
    return "neutral";
}

Node cell_value_node(model::TableKind table, const model::ColumnDef& column, std::string_view whole, Day today) {
    const std::string text = shown_cell_text(whole);
    // Tested before blankness and kind, so a line without a name still gets a visible label. The
    // button has no handler of its own; selection is set by the row's on_click.
    if (column.key == model::title_key(table)) {
        return button({cls("row-open"), title("Open this line")},
                      blank(text) ? span({cls("cell-empty")}, platform::webui::text("To fill in"))
                                  : span({cls("clamp")}, platform::webui::text(text)));
    }
    // Keeps a blank choice or date from drawing an empty pill.
    if (blank(text)) return empty();
    switch (column.kind) {
        case ColumnKind::Date:
            return span({cls("cell-date")}, platform::webui::text(model::display_day(text)));
        case ColumnKind::Choice:
            return span({cls(fmt::format("pill pill-{}", choice_tone(column, text)))}, platform::webui::text(text));
        case ColumnKind::FollowUpDate:
            return span({cls(fmt::format("pill pill-{} cell-date", follow_up_tone(text, today)))},
                        platform::webui::text(model::display_day(text)));
        default:
            return div({cls("clamp")}, platform::webui::text(text));
    }
}

std::optional<Sort> next_sort(const std::optional<Sort>& current, std::size_t index) {
    // For index 2: none gives {2, true}, then {2, false}, then none; {1, false} gives {2, true}.
    if (current && current->column == index) {
        if (current->ascending) return Sort{index, false};
        return std::nullopt;
    }
    return Sort{index, true};
}

Node sheet_header_cell(model::TableKind table, const model::ColumnDef& column, std::size_t index,
                       const std::optional<Sort>& current, Signal<std::optional<Sort>> sort) {
    const bool here = current && current->column == index;
    // Captures `current` by value because the handler runs after this call has returned. The next
    // sort follows from the order drawn, not from the signal's value at the click.
    auto on_sort_header = [sort, current, index] { sort.set(next_sort(current, index)); };
    return keyed(std::string(column.key),
                 th({cls(column_classes(table, column)), title(fmt::format("Sort by “{}”", column.label)),
                     on_click(on_sort_header)},
                    span({cls(here ? "th-label th-label-marked" : "th-label")}, text(std::string(column.label))),
                    here ? span({cls("sort-mark")}, text(current->ascending ? "▲" : "▼")) : empty()));
}

Node sheet_grid_cell(model::TableKind table, const model::ColumnDef& column, const model::Cockpit& cockpit,
                     const model::Row& row, Day today) {
    // Backs the view for contact and media columns, so it must live until cell_value_node has made
    // its own copy.
    std::string scratch;
    return keyed(std::string(column.key),
                 td({cls(column_classes(table, column))},
                    cell_value_node(table, column, shown_cell_view(cockpit, column, row, scratch), today)));
}

Node sheet_grid_row(model::TableKind table, std::span<const model::ColumnDef> columns, const model::Cockpit& cockpit,
                    Day today, std::optional<model::RowId> selected_here, Signal<std::optional<model::RowId>> selected,
                    const model::Row& row) {
    // Copied so that the click handler holds an id and no reference to the row.
    const model::RowId id = row.id;
    auto on_grid_row = [selected, id] { selected.set(id); };
    return keyed(id, tr({cls(selected_here == id ? "row row-on" : "row"), on_click(on_grid_row)},
                        each(columns, [&](const model::ColumnDef& c) {
                            return sheet_grid_cell(table, c, cockpit, row, today);
                        })));
}

}  // namespace corvelo::components::sheet
