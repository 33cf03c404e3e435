/*
 * Renders the side panel for one line of a table: its title, one Field per column, the history
 * when the line is a contact, and the action buttons. Detail reads the cockpit signal while
 * rendering, so a write to it renders the panel again with the line's current cells. Handlers
 * change data through edit() and open or close lines by writing ui.selected. The signal ask
 * decides whether the action row shows its buttons or DeleteQuestion.
 */
#include "src/components/ui/edit.hpp"
#include "src/components/detail/detail.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "appdeck/src/ui/escape/escape.hpp"
#include "appdeck/src/ui/focus/focus.hpp"
#include "platform/text/unicode.hpp"
#include "src/components/detail/field.hpp"
#include "src/components/detail/grow.hpp"
#include "src/components/detail/history.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/lines.hpp"

namespace corvelo::components::detail {

using namespace platform::webui;
using model::RowId;

namespace {

struct QuestionProps {
    Callback<> on_confirm, on_cancel;
    bool operator==(const QuestionProps&) const = default;
};

// The delete question holds the focus while it is asked (on Cancel first: Enter never deletes
// by surprise), and gives it back to the Delete button.
Node DeleteQuestion(Scope& cx, const QuestionProps& p) {
    // These selectors match classes rendered below and in Detail, so a class renamed there must be
    // renamed here too. The Delete button they name is not rendered while the question is.
    appdeck::ui::focus::use_focus_trap(cx, {".detail-actions", ".detail-actions .detail-cancel", ".detail-actions .detail-delete"});
    return fragment(span({cls("detail-ask")}, text("Delete this line?")),
                    button({cls("btn btn-danger"), on_click(p.on_confirm)}, text("Yes, delete")),
                    button({cls("btn detail-cancel"), on_click(p.on_cancel)}, text("Cancel")));
}

}  // namespace

extern const char kFocusLineJs[];
extern const std::size_t kFocusLineJs_size;

void focus_first_field(platform::webui::Page& page, RowId id) {
    // The array's length is given explicitly, so the script does not depend on a terminating zero.
    std::string code(kFocusLineJs, kFocusLineJs_size);
    code += "\nfocusFirstField(";
    // The id goes as id_text, the same form Detail writes to data-line.
    code += js_literal({{"line", model::id_text(id)}});
    code += ");";
    page.run(std::move(code));
}

void duplicate_line(const Ui& ui, const Signal<model::Cockpit>& cockpit, model::TableKind table, RowId id) {
    model::Applied copy = edit(cockpit, {model::DuplicateLine{table, id}});
    // made.front() is read only when the edit found the line; otherwise the selection stays as it
    // was.
    if (copy.found) ui.selected.set(copy.made.front());
}

// Every hook is called before the early return for a line that is not found, so each render calls
// the same hooks in the same order.
Node Detail(Scope& cx, const DetailProps& p) {
    Ui ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    auto ask = use_signal(cx, std::optional<RowId>());
    auto on_close_detail = [ui] { ui.selected.set(std::nullopt); };
    auto on_escape_close = on_close_detail;
    appdeck::ui::escape::use_escape(cx, on_escape_close);
    use_once(cx, [&] {
        cx.page().run(grow_text_areas_script());
        return true;
    });

    // The fields' keys change when another line opens, not when this one took another id.
    struct Shown {
        RowId id;
        std::uint64_t opened = 0;
    };
    Shown& shown = use_once(cx, [&] { return Shown{p.id}; });
    if (shown.id != p.id) {
        if (!was_renumbered(shown.id, p.id)) ++shown.opened;
        shown.id = p.id;
    }

    const model::Row* found = model::find_row(cockpit.read(), p.table, p.id);
    if (!found) return empty();
    const model::Row line = *found;

    // A title cell holding only blanks counts as empty and shows "New line".
    const std::string_view named = platform::text::trim(model::cell(line, model::title_key(p.table)));
    const std::string title_text = named.empty() ? std::string("New line") : std::string(named);

    auto fields = each(model::columns(p.table), [&](const model::ColumnDef& column) {
        return keyed(fmt::format("{}-{}", shown.opened, column.key),
                     component(Field, FieldProps{column, std::string(model::cell(line, column.key)), p.id, p.table}));
    });
    auto history = p.table == model::TableKind::Contacts ? component(History, HistoryProps{p.id}) : empty();

    auto on_duplicate = [ui, cockpit, table = p.table, id = p.id] { duplicate_line(ui, cockpit, table, id); };
    auto on_delete = [ask, id = p.id] { ask.set(id); };
    auto on_cancel_delete = [ask] { ask.set(std::nullopt); };
    // The captures are copies because the click comes after this render has ended; copied signals
    // still write to the shared value. The three writes only mark subscribers, and one render
    // follows the whole handler.
    auto on_confirm_delete = [ask, ui, cockpit, table = p.table, id = p.id] {
        ask.set(std::nullopt);
        ui.selected.set(std::nullopt);
        edit(cockpit, {model::DeleteLine{table, id}});
    };

    // Comparing ids keeps the question with its line: asked for 7, it does not show while the
    // panel is on 9.
    const bool asking = ask.read() == p.id;
    auto actions = asking ? component(DeleteQuestion, QuestionProps{on_confirm_delete, on_cancel_delete})
                          : fragment(button({cls("btn"), title("A copy of this line, right under it"), on_click(on_duplicate)},
                                            text("Duplicate")),
                                     span({cls("detail-gap")}),
                                     button({cls("btn btn-danger detail-delete"), on_click(on_delete)}, text("Delete")));

    return aside({cls("detail-col"), attr("data-line", model::id_text(p.id))},
                 div({cls("col-head")},
                     div({cls("col-head-main")}, div({cls("col-title")}, text(title_text)),
                         div({cls("col-sub")}, text(std::string(model::table_title(p.table))))),
                     button({cls("detail-close"), title("Close (Esc)"), aria_label("Close"), on_click(on_close_detail)},
                            text("×"))),
                 div({cls("detail-body")}, fields, history),
                 div({cls("detail-actions")}, actions));
}

}  // namespace corvelo::components::detail
