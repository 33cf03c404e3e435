/*
 * Draws the shown lines of a table twice from one window, as grid rows and as cards, so both hold
 * the same run of lines. SheetLines asks the window which run to draw, names the selected line as
 * one to keep, and hands each index of the run to a row or card builder. Each line becomes a
 * component of its own, keyed by its id.
 */
#include "src/components/sheet/sheet_lines.hpp"

#include <fmt/format.h>

#include "src/components/lines/lines_window.hpp"
#include "src/components/sheet/cards.hpp"
#include "src/components/sheet/grid.hpp"

namespace corvelo::components::sheet {

using namespace platform::webui;

namespace {

// The grid's rows and the cards, the stylesheet showing one of them.
const lines::LinesConfig& sheet_config() {
    // The selectors stand in the order of the numbers given to draw_run below: 0 for the grid's
    // body, 1 for the cards.
    static const lines::LinesConfig config{".grid-scroll", {"tbody", ":scope > .cards"}, "thead", {44, 92}};
    return config;
}

struct GridRowProps {
    model::TableKind table = model::TableKind::Goals;
    model::Row row;
    bool on = false;
    platform::text::Day today;
    // GridRow never reads this stamp. It is here for the comparison: when it moves, the props
    // differ and the row draws again.
    std::uint64_t others = 0;
    bool operator==(const GridRowProps&) const = default;
};

// A row draws again only when its props change: its line (compared by stamp), its selection,
// the day, or what it shows of other lines. So a keystroke redraws the one row it changed.
Node GridRow(Scope& cx, const GridRowProps& p) {
    auto& ui = use_context<Ui>(cx);
    // A peek, not a read, so a change of the document does not by itself redraw each row; the
    // props decide that.
    const auto& cockpit = use_context<Signal<model::Cockpit>>(cx).peek();
    return sheet_grid_row(p.table, model::columns(p.table), cockpit, p.today,
                          p.on ? std::optional<model::RowId>(p.row.id) : std::nullopt, ui.selected, p.row);
}

}  // namespace

int grid_min_width(model::TableKind table) {
    // Two narrow columns, one medium and one of another width give 116 + 116 + 168 + 170 = 570.
    int sum = 0;
    for (const auto& c : model::columns(table))
        sum += c.width == model::ColumnWidth::Narrow ? 116 : c.width == model::ColumnWidth::Medium ? 168 : 170;
    return sum;
}

Node SheetLines(Scope& cx, const SheetLinesProps& p) {
    auto& ui = use_context<Ui>(cx);
    lines::Lines& window = lines::use_lines(cx, sheet_config());
    const auto& shown = p.shown->lines;
    std::vector<model::RowId> kept;
    // This id can be absent from the shown ids: SheetView looks it up in the whole table, so a
    // filter may hide the selected line.
    if (p.selected_here) kept.push_back(*p.selected_here);
    const lines::LineWindow& w = window.layout(lines::LineList{p.shown->ids, {}}, p.selected_here, kept);
    const lines::RunMark& mark = window.mark();

    const auto table_kind = p.table;
    const auto columns = model::columns(table_kind);
    const bool beside = p.selected_here.has_value();
    // Counts up as the header cells are built, so each gets its column's index in the schema, the
    // number Sort::column holds.
    std::size_t index = 0;
    const auto& run = w.runs.front();
    auto row = [&](std::size_t i) {
        const model::Row* r = shown[i];
        return keyed(r->id, component(GridRow, GridRowProps{table_kind, *r, p.selected_here == r->id, p.today, p.others}));
    };
    auto card = [&](std::size_t i) {
        const model::Row* r = shown[i];
        return keyed(r->id, component(Card, CardProps{r->id, r->cells, table_kind, p.selected_here == r->id, p.others}));
    };
    return div({cls(beside ? "grid-scroll grid-beside" : "grid-scroll")},
               table({cls(beside ? "grid grid-compact" : "grid"),
                      style(fmt::format("--grid-min: {}px", grid_min_width(table_kind)))},
                     thead(tr(each(columns, [&](const model::ColumnDef& c) {
                         return sheet_header_cell(table_kind, c, index++, p.sort, ui.sort);
                     }))),
                     tbody(lines::draw_run(run, 0, mark,
                                           [&](double h, const lines::RunMark* m) { return lines::row_spacer(h, columns.size(), m); },
                                           row))),
               div({cls("cards")}, lines::draw_run(run, 1, mark, lines::block_spacer, card)));
}

}  // namespace corvelo::components::sheet
