/*
 * Lists a contact's actions and lets the user add another. Each action found for the contact is
 * flattened by history_row into plain texts, with its media id looked up in the library, and the
 * drawing then works from those rows alone. A click on a row opens that action; the button below
 * makes a new action, links it to the contact and opens it with the focus in its first field.
 */
#include "src/components/ui/edit.hpp"
#include "src/components/detail/history.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/text/unicode.hpp"
#include "src/components/detail/detail.hpp"
#include "src/components/detail/media_pill.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"
#include "src/model/pipeline.hpp"

namespace corvelo::components::detail {

using namespace platform::webui;
using appdeck::library::Item;
using appdeck::library::MediaStatus;

namespace {

// Owns its texts, so drawing does not depend on the cockpit's rows or the library's items.
// media_status means something only when media is set; otherwise it stays at its default, Planned.
struct HistoryRow {
    std::string date;
    std::string title;
    std::string result;
    std::optional<std::string> media;
    MediaStatus media_status = MediaStatus::Planned;
    model::RowId id = 0;
};

// The media cell holds a library item's id, and the first item with that id wins. When the cell is
// empty or no item matches, media stays unset and the row is drawn without its media line.
HistoryRow history_row(const model::Row& action, const std::vector<Item>& items) {
    HistoryRow row{model::display_day(model::cell(action, model::keys::date)), std::string(model::cell(action, model::keys::action)),
                   std::string(model::cell(action, model::keys::result)), std::nullopt, MediaStatus::Planned, action.id};
    if (std::string_view media = model::cell(action, model::keys::media); !media.empty())
        for (const Item& item : items)
            if (item.id == media) {
                // A video titled " Launch teaser " reads "Video: Launch teaser".
                row.media = fmt::format("{}: {}", model::media_kind_label(item), platform::text::trim(item.title));
                row.media_status = item.status;
                break;
            }
    return row;
}

}  // namespace

Node History(Scope& cx, const HistoryProps& p) {
    Ui ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    auto& library = use_context<appdeck::ui::library::LibraryItems>(cx);

    std::vector<HistoryRow> rows;
    {
        const std::vector<Item>& items = library.read();
        for (const model::Row& action : model::actions_for_contact(cockpit.read(), p.contact))
            rows.push_back(history_row(action, items));
    }

    // The order matters: the first edit yields the new line's id, which the link to the contact,
    // the opening and the focus all need. The day is taken at the click, not at the drawing, so
    // the new line's default cells follow the current day. The lambda is mutable because
    // focus_first_field takes its copy of the page by non-const reference.
    auto on_log_action = [ui, cockpit, contact = p.contact, page = cx.page()]() mutable {
        const model::Day today = ui.today.peek();
        const model::RowId added =
            edit(cockpit, {model::AddLine{model::TableKind::Actions, model::default_cells(model::TableKind::Actions, today)}})
                .made.front();
        edit(cockpit, {model::SetCell{model::TableKind::Actions, added, std::string(model::keys::contact), model::id_text(contact)}});
        ui.open_line(Page::Actions, added);
        focus_first_field(page, added);
    };

    auto history_rows = [&] {
        return each(rows, [&](const HistoryRow& row) {
            // Captures the id alone: rows is local to History and is gone by the time the button
            // is clicked.
            auto on_history_row = [ui, id = row.id] { ui.open_line(Page::Actions, id); };
            // A title of nothing but spaces counts as missing and shows "Action to describe"; any
            // other title is shown as stored, untrimmed.
            const bool described = !platform::text::trim(row.title).empty();
            return keyed(model::id_text(row.id),
                         button({cls("history-row"), title("Open this action in Field progress"), on_click(on_history_row)},
                                span({cls("history-date")}, text(row.date)),
                                span({cls("history-main")},
                                     span({cls("history-title")}, text(described ? row.title : std::string("Action to describe"))),
                                     !row.result.empty() ? span({cls("history-sub")}, text(row.result)) : empty(),
                                     row.media ? span({cls("history-media")}, span({cls("history-sub")}, text(*row.media)),
                                                      span({cls(media_status_pill_class(row.media_status))},
                                                           text(std::string(appdeck::library::media_status_label(row.media_status)))))
                                               : empty())));
        });
    };

    return div({cls("field")}, span(text("What I did with them")),
               rows.empty() ? div({cls("history-empty")}, text("Nothing logged in Field progress yet."))
                            : div({cls("history")}, history_rows()),
               button({cls("btn btn-small history-add"), title("A new line in Field progress, with this contact"),
                       on_click(on_log_action)},
                      text("+ Log an action with them")));
}

}  // namespace corvelo::components::detail
