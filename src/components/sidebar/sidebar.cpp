/*
 * Draws the navigation column from the open page, the cockpit, the day and the save problem, read
 * as signals so that a change to one of them renders it again. A click calls Ui::show_page, and
 * the page set there is the one the next render marks as open. Table rows get both their click
 * target and their highlight from table_page, so the two cannot disagree.
 */
#include "src/components/sidebar/sidebar.hpp"

#include <string>

#include "src/model/follow_ups.hpp"

namespace corvelo::components::sidebar {

using namespace platform::webui;
using model::TableKind;

// The handler keeps its own Ui copy, a handle to the same signals, so it still works after the
// render that made it is gone.
std::function<void()> on_table_row(Ui ui, TableKind table) {
    return [ui, table] { ui.show_page(table_page(table)); };
}

std::function<void()> on_follow_ups_link(Ui ui) {
    return [ui] { ui.show_page(Page::FollowUps); };
}

namespace {

// The order here is the order on screen. The step numbers come from table_index, so moving an
// entry does not renumber it. Contacts is left out because it has its own section below.
constexpr TableKind kRoutine[] = {TableKind::Goals, TableKind::Actions, TableKind::Signals, TableKind::Questions};

std::string row_class(Page row, Page open) { return row == open ? "sidebar-row sidebar-row-on" : "sidebar-row"; }

Node main_texts(std::string_view label, std::string_view sub) {
    return div({cls("sidebar-main")},
               div({cls("sidebar-label")}, text(std::string(label))),
               div({cls("sidebar-sub")}, text(std::string(sub))));
}

Node count(std::size_t n) { return span({cls("sidebar-count")}, text(std::to_string(n))); }

}  // namespace

Node Sidebar(Scope& cx) {
    Ui ui = use_context<Ui>(cx);
    const auto& cockpit = use_context<Signal<model::Cockpit>>(cx).read();
    const Page open = ui.page.read();
    // No problem text means the document is saved; the foot of the sidebar words it from this
    // flag.
    const bool saved = !use_context<SaveState>(cx).problem.read().has_value();
    // Only the counts: this renders at every change of the document, keystrokes included, so
    // the follow-up count is kept between renders and only changed lines are looked at again.
    auto& counter = use_once(cx, [] { return model::FollowUpCounter{}; });
    // The day is passed along with the document, because what is due or overdue shifts with the
    // date even when no line changes.
    const auto follow_ups = counter.count(cockpit, ui.today.read());
    // Changes only the badge's style and tooltip; the number shown is `due` either way.
    const bool late = follow_ups.overdue > 0;

    // Index 0 shows as step 1. The count is the size of the whole table, untouched by the sheet's
    // search or filter.
    auto table_row = [&](TableKind t) {
        return keyed(std::string(model::table_title(t)),
                     button({cls(row_class(table_page(t), open)), title(std::string(model::table_title(t))),
                             on_click(on_table_row(ui, t))},
                            span({cls("step-num")}, text(std::to_string(model::table_index(t) + 1))),
                            main_texts(model::table_title(t), model::table_question(t)),
                            count(cockpit.table(t).size())));
    };

    return aside({cls("sidebar")},
        div({cls("sidebar-head")}, span({cls("sidebar-title")}, text("My cockpit"))),
        div({cls("sidebar-list")},
            button({cls(row_class(Page::Guide, open)), title("How it works"), on_click([ui] { ui.show_page(Page::Guide); })},
                   span({cls("step-num")}, text("?")),
                   main_texts("How it works", "What this cockpit is for")),
            each(kRoutine, table_row),
            div({cls("sidebar-head sidebar-section")}, span({cls("sidebar-title")}, text("My contacts"))),
            button({cls(row_class(Page::Contacts, open)), title("Contacts"), on_click(on_table_row(ui, TableKind::Contacts))},
                   span({cls("step-num")}, text("@")),
                   main_texts(model::table_title(TableKind::Contacts), "Who they are and where they stand"),
                   count(cockpit.contacts.size())),
            button({cls(row_class(Page::FollowUps, open)), title("Follow-ups"), on_click(on_follow_ups_link(ui))},
                   span({cls("step-num")}, text("↻")),
                   main_texts("Follow-ups", "Who to get back to this week"),
                   span({cls(late ? "sidebar-count sidebar-count-late" : "sidebar-count"),
                         title(late ? "Some are overdue" : "Due by Sunday")},
                        text(std::to_string(follow_ups.due))))),
        div({cls("sidebar-foot")}, text(saved ? "Saved after every change" : "Not saved: see the line above")));
}

}  // namespace corvelo::components::sidebar
