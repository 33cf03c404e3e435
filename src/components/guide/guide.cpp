/*
 * Draws the welcome page: counts of goals by status and contacts by stage, the number of
 * follow-ups due, and the steps of the weekly routine. The counts are taken from the cockpit when
 * the page is drawn and turned into tiles. Clicking a tile opens its table and sets the filter to
 * the tile's text, so that text serves as label, key and filter at once. The steps and the
 * follow-ups button take their handlers from the sidebar.
 */
#include "src/components/guide/guide.hpp"

#include <fmt/format.h>

#include "src/components/sidebar/sidebar.hpp"
#include "src/model/follow_ups.hpp"
#include "src/model/lines.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::guide {

using namespace platform::webui;
using model::TableKind;

namespace {

// Also the order of the tiles. A goal with any other status, or none, is counted in no tile.
constexpr std::string_view kPriorities[] = {model::goal_status::done, model::goal_status::in_progress,
                                           model::goal_status::blocked};

struct Step {
    TableKind table;
    std::string_view label;
};
constexpr Step kSteps[] = {{TableKind::Goals, "Set my 3 priorities for the week"},
                          {TableKind::Actions, "Log my field actions"},
                          {TableKind::Signals, "Capture the weak signals I notice"},
                          {TableKind::Questions, "Clear up my open questions"}};

// Takes the tone from the table's own column description, so a tile has the colour of the matching
// choice. An unknown column or choice gives Neutral instead of failing.
model::Tone tone_of(TableKind t, std::string_view key, std::string_view choice) {
    if (const auto* col = model::find_column(t, key))
        for (const auto& c : col->choices)
            if (c.text == choice) return c.tone;
    return model::Tone::Neutral;
}

using TileClick = void (*)(const Ui&, const std::string&);

// Shared by both rows of tiles. The texts in the list must be distinct because they are the keys.
// The handler copies ui and the text, since the list is a temporary of the caller; click is a
// plain function pointer, so it cannot carry state of its own.
std::vector<Node> tiles(const Ui& ui, const std::vector<Tile>& list, std::string_view what, TileClick click) {
    return each(list, [&](const Tile& t) {
        return keyed(t.text, button({cls(fmt::format("recap-tile recap-{}", model::tone_word(t.tone))),
                                     title(fmt::format("Show the {} “{}”", what, t.text)),
                                     on_click([ui, click, choice = t.text] { click(ui, choice); })},
                                    span({cls("recap-count")}, text(std::to_string(t.count))),
                                    span({cls("recap-label")}, text(t.text))));
    });
}

std::vector<Node> priority_tiles(const Ui& ui, const model::Cockpit& c) {
    return tiles(ui, count_goals_by_status(c), "priorities that are", on_priority_tile);
}

// The phrase has to read well inside the tooltip: for a stage S it gives "Show the contacts at
// “S”".
std::vector<Node> stage_tiles(const Ui& ui, const model::Cockpit& c) {
    return tiles(ui, guide_stage_counts(c), "contacts at", on_stage_tile);
}

// The number comes from the table's index, not from the position in kSteps: index 0 shows as 1.
// Reordering kSteps alone would therefore put the numbers out of order. The table's title is the
// key, so a table can appear in one step only.
std::vector<Node> guide_step_rows(const Ui& ui) {
    return each(kSteps, [&](const Step& s) {
        const std::string table_title(model::table_title(s.table));
        return keyed(table_title, button({cls("step-row"), on_click(sidebar::on_table_row(ui, s.table))},
                                         span({cls("step-num")}, text(std::to_string(model::table_index(s.table) + 1))),
                                         div({cls("step-main")},
                                             div({cls("step-label")}, text(std::string(s.label))),
                                             div({cls("step-sub")}, text(std::string(model::table_question(s.table))))),
                                         span({cls("step-open")}, text(table_title + " ›"))));
    });
}

}  // namespace

// A status that no goal has still gets its tile, with a count of 0, so the row keeps its shape
// from week to week.
std::vector<Tile> count_goals_by_status(const model::Cockpit& c) {
    std::vector<Tile> out;
    for (auto status : kPriorities)
        out.push_back({std::string(status), tone_of(TableKind::Goals, model::keys::status, status),
                       model::count_rows_with(c, TableKind::Goals, model::keys::status, status)});
    return out;
}

// Walks the choices of the stage column, so a stage added to the schema gets a tile without a
// change here. If the column is not found the list is empty and no tile is drawn.
std::vector<Tile> guide_stage_counts(const model::Cockpit& c) {
    std::vector<Tile> out;
    if (const auto* col = model::find_column(TableKind::Contacts, model::keys::stage))
        for (const auto& choice : col->choices)
            out.push_back({std::string(choice.text), choice.tone,
                           model::count_rows_with(c, TableKind::Contacts, model::keys::stage, choice.text)});
    return out;
}

// n is the number due and k how many of those are late, so k should not exceed n. For example, 0
// and 0 give "Nothing to follow up before Sunday", 1 and 1 give "1 follow-up due before Sunday, 1
// of them late", and 5 and 2 give "5 follow-ups due before Sunday, 2 of them late".
std::string due_text(std::size_t n, std::size_t k) {
    std::string s = n == 0   ? std::string("Nothing to follow up before Sunday")
                    : n == 1 ? std::string("1 follow-up due before Sunday")
                             : fmt::format("{} follow-ups due before Sunday", n);
    if (k > 0) s += fmt::format(", {} of them late", k);
    return s;
}

// The filter is set after the page change, so the status has the last word whatever show_page does
// to the filter. on_stage_tile keeps the same order.
void on_priority_tile(const Ui& ui, const std::string& status) {
    ui.show_page(table_page(TableKind::Goals));
    ui.filter.set(status);
}

void on_stage_tile(const Ui& ui, const std::string& stage) {
    ui.show_page(table_page(TableKind::Contacts));
    ui.filter.set(stage);
}

Node Guide(Scope& cx) {
    Ui ui = use_context<Ui>(cx);
    const auto& cockpit = use_context<Signal<model::Cockpit>>(cx).read();
    const auto due = model::count_due_follow_ups(cockpit, ui.today.read());
    // Drives two things that must agree: the late look of the button and the "of them late" ending
    // of its text. Both appear from 1 upwards.
    const std::size_t late = due.overdue;

    return div({cls("guide")},
        div({cls("guide-card")},
            h1(text("My founder cockpit")),
            p({cls("subtitle")}, text("A simple dashboard to follow how my project is moving, week after week.")),
            p({cls("guide-text")}, text("Each week it helps me answer four questions: what I meant to do, what I actually did, "
                                        "what I noticed, and what I need to clear up now. Beside them, it keeps the people I "
                                        "talk to, where each one stands, and when to get back to them.")),
            div({cls("guide-hint")}, text("My priorities")),
            div({cls("recap")}, priority_tiles(ui, cockpit)),
            div({cls("guide-hint")}, text("My contacts")),
            div({cls("recap recap-pipeline")}, stage_tiles(ui, cockpit)),
            button({cls(late > 0 ? "guide-due guide-due-late" : "guide-due"), on_click(sidebar::on_follow_ups_link(ui))},
                   text(due_text(due.due, late)),
                   span({cls("step-open")}, text("Follow-ups ›"))),
            div({cls("guide-hint")}, text("My routine in 4 steps")),
            div({cls("steps")}, guide_step_rows(ui)),
            p({cls("guide-reassure")}, text("This cockpit doesn't need to be perfect. It just needs to help me move forward each week.")),
            p({cls("guide-note")}, text("The lines already here are examples from a made-up project: an entrepreneur launching a "
                                        "coaching offer that helps freelancers organise their sales prospecting. I can change "
                                        "them or delete them."))));
}

}  // namespace corvelo::components::guide
