/*
 * Draws table rows as clickable cards. sheet_cards wraps each row in a keyed Card component, and
 * Card sorts the table's columns into labelled lines and a meta row, fetches the text to show for
 * each and leaves out blank ones. A click only writes the row's id to the selection signal in the
 * shared Ui; the highlighted look comes back through the `on` prop, which sheet_cards works out
 * from the selection it is given.
 */
#include "src/components/sheet/cards.hpp"

#include <fmt/format.h>

#include "platform/text/unicode.hpp"
#include "src/components/sheet/grid.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cell_text.hpp"
#include "src/model/lines.hpp"

namespace corvelo::components::sheet {

using namespace platform::webui;
using model::ColumnKind;

namespace {

// Empty text gives false, and so does a sign, point or space: "12" passes, "-12" and "1.5" do not.
bool all_ascii_digits(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Schema order is kept within both lists. The title column is left out because Card draws it as
// the heading.
std::pair<std::vector<model::ColumnDef>, std::vector<model::ColumnDef>> split_columns_by_kind(
    std::span<const model::ColumnDef> columns, model::TableKind table) {
    std::pair<std::vector<model::ColumnDef>, std::vector<model::ColumnDef>> out;
    for (const auto& c : columns) {
        if (!c.essential || c.key == model::title_key(table)) continue;
        const bool meta = c.kind == ColumnKind::Date || c.kind == ColumnKind::Week || c.kind == ColumnKind::Choice ||
                          c.kind == ColumnKind::FollowUpDate;
        (meta ? out.second : out.first).push_back(c);
    }
    return out;
}

Node card_line(std::string_view label, std::string_view text) {
    return keyed(std::string(label), span({cls("card-line")}, span({cls("card-label")}, platform::webui::text(std::string(label))),
                                          span({cls("clamp")}, platform::webui::text(shown_cell_text(text)))));
}

Node card_meta_item(model::TableKind table, const model::ColumnDef& column, std::string_view text,
                    platform::text::Day today) {
    // A bare number would not say what it counts: under a column labelled Week, "32" shows as
    // "Week 32", while "W32" stays as it is.
    const std::string shown = all_ascii_digits(text) ? fmt::format("{} {}", column.label, text) : std::string(text);
    return keyed(std::string(column.key),
                 span({title(std::string(column.label))}, cell_value_node(table, column, shown, today)));
}

Node Card(Scope& cx, const CardProps& p) {
    auto& ui = use_context<Ui>(cx);
    auto& cockpit_signal = use_context<Signal<model::Cockpit>>(cx);
    const auto today = ui.today.read();
    const auto& cockpit = cockpit_signal.peek();
    const model::Row row{p.id, p.cells};

    // Trimmed, so a title of only spaces also gets the "To fill in" placeholder.
    const auto title_text = platform::text::trim(model::cell(row, model::title_key(p.table)));
    const auto [line_columns, meta_columns] = split_columns_by_kind(model::columns(p.table), p.table);

    std::vector<Node> lines, meta;
    std::string scratch;
    for (const auto& c : line_columns) {
        // The view may rest on scratch, which the next call can overwrite, so it is used up within
        // this turn of the loop.
        const std::string_view t = shown_cell_view(cockpit, c, row, scratch);
        if (!platform::text::trim(t).empty()) lines.push_back(card_line(c.label, t));
    }
    for (const auto& c : meta_columns) {
        const std::string_view t = shown_cell_view(cockpit, c, row, scratch);
        if (!platform::text::trim(t).empty()) meta.push_back(card_meta_item(p.table, c, t, today));
    }

    // The handler outlives this render, so it captures copies of the signal and the id, not
    // references to ui or p.
    Signal<std::optional<model::RowId>> selected = ui.selected;
    const model::RowId id = p.id;
    auto on_card = [selected, id] { selected.set(id); };
    return button({cls(p.on ? "card card-on" : "card"), title("Open this line"), on_click(on_card)},
                  title_text.empty() ? span({cls("card-title cell-empty")}, text("To fill in"))
                                     : span({cls("card-title clamp")}, text(shown_cell_text(title_text))),
                  std::move(lines),
                  meta.empty() ? empty() : span({cls("card-meta")}, std::move(meta)));
}

// The pointers must not be null. With nothing selected, the comparison is false for every row and
// no card is on.
std::vector<Node> sheet_cards(std::span<const model::Row* const> lines, model::TableKind table,
                              const std::optional<model::RowId>& selected, std::uint64_t others) {
    std::vector<Node> out;
    out.reserve(lines.size());
    for (const model::Row* r : lines)
        out.push_back(keyed(r->id, component(Card, CardProps{r->id, r->cells, table, selected == r->id, others})));
    return out;
}

}  // namespace corvelo::components::sheet
