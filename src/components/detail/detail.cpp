#include "src/components/ui/edit.hpp"
#include "src/components/detail/detail.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "appdeck/src/ui/escape/escape.hpp"
#include "platform/text/unicode.hpp"
#include "src/components/detail/field.hpp"
#include "src/components/detail/grow.hpp"
#include "src/components/detail/history.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/lines.hpp"

namespace corvelo::components::detail {

using namespace platform::webui;
using model::RowId;

void duplicate_line(const Ui& ui, const Signal<model::Cockpit>& cockpit, model::TableKind table, RowId id) {
    model::Applied copy = edit(cockpit, {model::DuplicateLine{table, id}});
    if (copy.found) ui.selected.set(copy.made.front());
}

Node Detail(Scope& cx, const DetailProps& p) {
    Ui ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    auto ask = use_signal(cx, std::optional<RowId>());
    auto on_close_detail = [ui] { ui.selected.set(std::nullopt); };
    auto on_escape_close = on_close_detail;
    appdeck::ui::escape::use_escape(cx, on_escape_close);
    use_once(cx, [&] {
        cx.page().run(GROW_TEXT_AREAS);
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
    auto on_confirm_delete = [ask, ui, cockpit, table = p.table, id = p.id] {
        ask.set(std::nullopt);
        ui.selected.set(std::nullopt);
        edit(cockpit, {model::DeleteLine{table, id}});
    };

    const bool asking = ask.read() == p.id;
    auto actions = asking ? fragment(span({cls("detail-ask")}, text("Delete this line?")),
                                     button({cls("btn btn-danger"), on_click(on_confirm_delete)}, text("Yes, delete")),
                                     button({cls("btn"), on_click(on_cancel_delete)}, text("Cancel")))
                          : fragment(button({cls("btn"), title("A copy of this line, right under it"), on_click(on_duplicate)},
                                            text("Duplicate")),
                                     span({cls("detail-gap")}),
                                     button({cls("btn btn-danger"), on_click(on_delete)}, text("Delete")));

    return aside({cls("detail-col")},
                 div({cls("col-head")},
                     div({cls("col-head-main")}, div({cls("col-title")}, text(title_text)),
                         div({cls("col-sub")}, text(std::string(model::table_title(p.table))))),
                     button({cls("detail-close"), title("Close (Esc)"), aria_label("Close"), on_click(on_close_detail)},
                            text("×"))),
                 div({cls("detail-body")}, fields, history),
                 div({cls("detail-actions")}, actions));
}

}  // namespace corvelo::components::detail
