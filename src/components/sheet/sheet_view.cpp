/*
 * Builds the page of one table from the workspace signals and the cockpit. A render turns filter
 * and search into a list of matching lines, sorts it and passes it on to SheetLines, while the
 * chips, the counts and the editor are drawn from the same values. The handlers set signals, start
 * a dialog or send an operation through edit(), and the signals read while rendering bring the
 * next render. The search texts and choice counts are kept between renders; the texts must be
 * refreshed before lines are matched against them.
 */
#include "src/components/ui/edit.hpp"
#include "src/components/sheet/sheet_view.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <string>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/text/unicode.hpp"
#include "src/components/detail/detail.hpp"
#include "src/components/sheet/csv_dialogs.hpp"
#include "src/components/sheet/sheet_lines.hpp"
#include "src/components/sheet/rows.hpp"
#include "src/model/csv_export.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"

namespace corvelo::components::sheet {

// The array has no bound here, so sizeof cannot give its length; the size comes as a second symbol
// and the string is built from both.
extern const char kScrollToSelectionJs[];
extern const std::size_t kScrollToSelectionJs_size;

using namespace platform::webui;
using model::Cockpit;
using model::TableKind;

namespace {

// The editor panel of the selected line, without a key: selecting another line of the same
// table keeps the panel and its question.
Node editor_panel(TableKind table, model::RowId id) {
    return component(detail::Detail, detail::DetailProps{id, table});
}

// What the media cells show comes from the media cache, which takes each library list before
// the items signal moves: reading the signal renders again on a change, and the cache's stamp
// says whether the titles changed.
std::uint64_t media_stamp(Scope& cx) {
    // Without a library in the context the read is skipped and the cache's stamp is still
    // returned. The cast relies on the context being stored under exactly this type.
    if (auto found = cx.find_context(std::type_index(typeid(appdeck::ui::library::LibraryItems))))
        (void)static_cast<appdeck::ui::library::LibraryItems*>(found.get())->read();
    return model::media_cache_stamp();
}

// Keeps tables without a media column off the library's signal: SheetView then uses the stamp 0
// and does not render again when the library changes.
bool table_has_media(TableKind t) {
    for (const auto& c : model::columns(t))
        if (c.kind == model::ColumnKind::Media) return true;
    return false;
}

}  // namespace

std::string new_line_label(TableKind table) {
    switch (table) {
        case TableKind::Goals: return "+ Goal";
        case TableKind::Actions: return "+ Action";
        case TableKind::Signals: return "+ Signal";
        case TableKind::Questions: return "+ Question";
        case TableKind::Contacts: return "+ Contact";
    }
    // Reached only by a value outside the five cases. With no default label, the compiler can warn
    // when a new TableKind has no case.
    return "+ Line";
}

std::vector<Node> filter_chips(const model::ColumnDef& filter_column, const std::optional<std::string>& filter,
                               Signal<std::optional<std::string>> filter_signal, const std::vector<std::uint64_t>& counts) {
    std::vector<Node> chips;
    // Runs over the counts but indexes the choices, so `counts` must not be longer than the
    // column's choices.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::string text(filter_column.choices[i].text);
        // Captures copies, because the click comes after this function has returned. A click on
        // the chip that is already on sets the same filter again; only the All chip clears it.
        auto on_filter_chip = [filter_signal, text] { filter_signal.set(text); };
        chips.push_back(keyed(text, button({cls(filter == text ? "chip chip-on" : "chip"), on_click(on_filter_chip)},
                                           platform::webui::text(text),
                                           span({cls("chip-count")}, platform::webui::text(std::to_string(counts[i]))))));
    }
    return chips;
}

Node SheetView(Scope& cx, const SheetProps& p) {
    // 1. The workspace state, the cockpit, the effect that scrolls to the selection.
    const Ui ui = use_context<Ui>(cx);
    const auto cockpit_signal = use_context<Signal<Cockpit>>(cx);
    platform::webui::Page* page = &cx.page();
    // The selection is read inside the effect, so that a new selection runs the script again; a
    // cleared one runs nothing. The script's text is sent along with the call, which therefore
    // does not depend on an earlier run.
    use_effect(cx, [ui, page] {
        if (ui.selected.read())
            page->run(std::string(kScrollToSelectionJs, kScrollToSelectionJs_size) + "\ndeckScrollToSelection();\n");
    });
    auto texts = use_once(cx, [] { return std::make_shared<SearchTexts>(); });
    // Bound by reference: a copy would take the counts and lose them at the end of the render.
    auto& choice_counts = use_once(cx, [] { return ChoiceCounts{}; });
    auto tasks = use_tasks(cx);

    // 2. What is shown.
    const TableKind table = p.table;
    const auto& def = model::table_def(table);
    // Dereferenced at once, so each table's schema must name one of its own columns as the filter
    // column.
    const model::ColumnDef& filter_column = *model::find_column(table, def.filter_column);
    const std::string& search = ui.search.read();
    const auto& filter = ui.filter.read();
    const auto sort = ui.sort.read();
    const auto today = ui.today.read();
    const Cockpit& cockpit = cockpit_signal.read();
    const std::uint64_t media = table_has_media(table) ? media_stamp(cx) : 0;
    const auto& lines = cockpit.table(table);
    const std::size_t total_lines = lines.size();

    const std::string needle = search_needle(search);
    // Has to come before the matching below, which looks the needle up in these texts, and before
    // others() is passed to the lines.
    texts->refresh(cockpit, table, media);
    // A new object for each render. SheetLinesProps compares `shown` by pointer, so SheetLines
    // renders again too and does not go on using line pointers into an earlier cockpit.
    auto shown = std::make_shared<ShownLines>();
    shown->lines = sheet_rows_matching(cockpit, table, filter_column.key, filter, needle, texts.get());
    const auto columns = model::columns(table);
    // The sort holds a bare column index, not tied to a table: index 7 in a table of five columns
    // is ignored here instead of reading past the end.
    if (sort && sort->column < columns.size() && shown->lines.size() >= 2)
        sort_rows_by_column(shown->lines, cockpit, columns[sort->column], sort->ascending);
    const auto selected = ui.selected.read();
    // Looks in the whole table, not in the shown lines, so the editor stays open when a search
    // hides its line. An id from another table gives false and no editor.
    const bool selected_here = selected && model::find_row(cockpit, table, *selected) != nullptr;
    // Goes by the needle, not the typed text: a search that leaves an empty needle does not count
    // as filtering, and an empty table then gets its own message.
    const bool filtering = filter.has_value() || !needle.empty();
    const std::size_t shown_count = shown->lines.size();
    // Filled after the sort and in the same order, since SheetLines lays out by `ids` and uses the
    // resulting index in `lines`.
    shown->ids.reserve(shown_count);
    for (const model::Row* r : shown->lines) shown->ids.push_back(r->id);

    // The handlers.
    auto on_search_input = [ui](const std::string& v) { ui.search.set(v); };
    auto on_new_line = [ui, cockpit_signal, today, table, page] {
        // The new line holds only default cells, which may not pass the current filter or search;
        // clearing both keeps it from being hidden.
        ui.filter.set(std::nullopt);
        ui.search.set(std::string());
        model::Cells cells;
        for (const auto& c : model::columns(table))
            if (auto d = model::default_cell(c, today)) cells.insert_or_assign(std::move(d->first), std::move(d->second));
        // The operation must make a line, as the first made id is taken unchecked. Selecting comes
        // after it, so the id is already in the table when the page looks it up.
        const model::RowId id = edit(cockpit_signal, {model::AddLine{table, std::move(cells)}}).made.front();
        ui.selected.set(id);
        detail::focus_first_field(*page, id);
    };
    auto on_notice_dismiss = [ui] { ui.notice.set(std::nullopt); };
    auto on_all_chip = [ui] { ui.filter.set(std::nullopt); };
    auto on_show_all = [ui] {
        ui.filter.set(std::nullopt);
        ui.search.set(std::string());
    };
    auto on_backdrop = [ui] { ui.selected.set(std::nullopt); };
    auto on_import_csv = [tasks, cockpit_signal, ui, today, table] {
        // Everything is captured by copy, as the dialog can outlast the render whose click opened
        // it.
        tasks.spawn([=] { return import_csv_dialog(cockpit_signal, ui.search, ui.filter, ui.notice, today, table); });
    };
    auto on_export_csv = [tasks, cockpit_signal, ui, total_lines, table] {
        // The text is built at the click, before the dialog, so edits made while it is open are
        // not in the file. Neither filter nor search is passed: the whole table is exported.
        std::string csv = model::export_table_csv(cockpit_signal.peek(), table);
        tasks.spawn([=, csv = std::move(csv)] { return export_csv_dialog(csv, ui.notice, total_lines, table); });
    };

    const auto& notice = ui.notice.read();
    const std::string label = new_line_label(table);

    // 3. The page column.
    Node lines_or_empty;
    if (shown_count > 0) {
        // Keyed by the table: SheetView stays the same instance from table to table, while the
        // scroll area starts anew with each.
        lines_or_empty = keyed(std::string(def.key),
                               component(SheetLines, SheetLinesProps{table, shown, selected_here ? selected : std::nullopt,
                                                                     sort, today, texts->others()}));
    } else if (filtering) {
        lines_or_empty = div({cls("placeholder")}, div({cls("placeholder-title")}, text("No line matches")),
                             div({cls("placeholder-sub")}, text("No line of this table passes the current filter or search.")),
                             button({cls("btn"), on_click(on_show_all)}, text("Show all")));
    } else {
        lines_or_empty = div({cls("placeholder")}, div({cls("placeholder-title")}, text("This table is empty")),
                             div({cls("placeholder-sub")},
                                 text(fmt::format("{} Add a first line with the “{}” button.", def.question, label))));
    }

    // The counts on the chips cover the whole table whatever the filter. Only the "3 of 12" text
    // tells how many lines pass, and it appears only while filtering.
    Node column = div(
        {cls("main-col")},
        div({cls("col-head")},
            div({cls("col-head-main")}, div({cls("col-title")}, text(std::string(def.title))),
                div({cls("col-sub")}, text(std::string(def.question)))),
            input({cls("search"), type("search"), placeholder("Search…"), value(search), on_input(on_search_input)}),
            button({cls("btn btn-primary"), on_click(on_new_line)}, text(label))),
        notice ? div({cls("notice")}, span(text(*notice)),
                     button({cls("notice-close"), aria_label("Dismiss"), on_click(on_notice_dismiss)}, text("×")))
               : empty(),
        div({cls("filters")}, span({cls("filters-label")}, text(std::string(filter_column.label))),
            button({cls(filter ? "chip" : "chip chip-on"), on_click(on_all_chip)}, text("All"),
                   span({cls("chip-count")}, text(std::to_string(total_lines)))),
            filter_chips(filter_column, filter, ui.filter, choice_counts.count(cockpit, table, filter_column)),
            div({cls("filters-tools")},
                filtering ? span({cls("filters-shown")}, text(fmt::format("{} of {}", shown_count, total_lines))) : empty(),
                button({cls("btn btn-small"), title("Add lines from a CSV file: a spreadsheet, Notion, or a LinkedIn export"),
                        on_click(on_import_csv)},
                       text("Import CSV")),
                button({cls("btn btn-small"), title("Save every line of this table as a CSV file"),
                        disabled(total_lines == 0), on_click(on_export_csv)},
                       text("Export CSV")))),
        std::move(lines_or_empty));

    // 4. The editor part.
    Node editor = selected_here ? fragment(div({cls("detail-backdrop"), on_click(on_backdrop)}),
                                           editor_panel(table, *selected))
                                : empty();
    return fragment(std::move(column), std::move(editor));
}

}  // namespace corvelo::components::sheet
