/*
 * Shows the follow-ups that are due and lets the user open, postpone or clear them in place.
 * FollowUps collects them from the cockpit and today's date, and passes a non-empty list to
 * Entries, which sorts it into urgency groups and lets the lines window decide how much of each
 * group is drawn. Item draws one entry, and its buttons edit the cockpit rather than the list,
 * which is collected afresh when FollowUps is drawn again.
 */
#include "src/components/ui/edit.hpp"
#include "src/components/followups/followups.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/unicode.hpp"
#include "src/components/lines/lines_window.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/lines.hpp"
#include "src/model/pipeline.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::followups {

using namespace platform::webui;
using model::FollowUpBucket;

// Read with its explicit size, so the text does not have to end in a zero byte.
extern const char kFollowUpsJs[];
extern const std::size_t kFollowUpsJs_size;
using model::TableKind;
using model::Tone;

namespace {

// The order of kGroups is the order on the page, and the label doubles as the key of the group's
// node, so labels must stay distinct. An entry whose urgency has no group here is not drawn.
struct Group {
    FollowUpBucket urgency;
    std::string_view label;
    Tone tone;
};
// Nothing due after Sunday is collected, so Later never has a group here.
constexpr Group kGroups[] = {{FollowUpBucket::Overdue, "Overdue", Tone::Bad},
                            {FollowUpBucket::Today, "Today", Tone::Warn},
                            {FollowUpBucket::LaterThisWeek, "Later this week", Tone::Warn}};

// Colours the date pill of an entry, while the group head takes its tone from kGroups. The two
// agree bucket by bucket today; change them together or a pill will stop matching its head.
Tone urgency_tone(FollowUpBucket b) {
    switch (b) {
        case FollowUpBucket::Overdue: return Tone::Bad;
        case FollowUpBucket::Today:
        case FollowUpBucket::LaterThisWeek: return Tone::Warn;
        case FollowUpBucket::Later: return Tone::Neutral;
    }
    return Tone::Neutral;
}

// The kind label and the column that holds the day, for the two tables with follow-ups.
struct Kind {
    // day_key is the cell that "Done" empties, and it differs by table: follow_up_on for an
    // action, follow_up for a contact.
    std::string_view label;
    std::string_view day_key;
};
// A table that gets follow-ups must be added here, otherwise Item draws nothing for its entries.
std::optional<Kind> kind_of(TableKind t) {
    if (t == TableKind::Actions) return Kind{"Action", model::keys::follow_up_on};
    if (t == TableKind::Contacts) return Kind{"Contact", model::keys::follow_up};
    return std::nullopt;
}

bool blank(std::string_view s) { return platform::text::trim(s).empty(); }

// The entries: a few screens of them in the page at a time, each group a run under its head.
// The page script that moves the focus on when an entry leaves, while the entries are shown.
void use_focus_moves_on(Scope& cx) {
    platform::webui::Page* page = &cx.page();
    use_task(cx, [page]() -> platform::runtime::Task<void> {
        // A reload of the page ends the channel with kPageReloaded, and the loop then installs the
        // script again. Any other message or error ends the task.
        for (;;) {
            std::string code(kFollowUpsJs, kFollowUpsJs_size);
            code += "\nreturn followUpsFocus(send, ";
            // The same selector as in entries_config; both must match the classes on the outer div
            // that Entries returns.
            code += js_literal({{"list", ".grid-scroll.followups"}});
            code += ");";
            Channel channel = page->open(std::move(code));
            auto m = co_await channel.recv();
            if (!m && m.error() == platform::webui::kPageReloaded) continue;
            co_return;
        }
    });
}

const lines::LinesConfig& entries_config() {
    static const lines::LinesConfig config{".grid-scroll.followups", {""}, "", {58}};
    return config;
}

// Two props are equal only when they share one vector. FollowUps makes a new one at each drawing,
// so even an unchanged list compares as different.
struct EntriesProps {
    std::shared_ptr<const std::vector<model::FollowUp>> entries;
    bool operator==(const EntriesProps&) const = default;  // by identity
};

// order points into the vector held by the props, which is const and so does not move its elements
// meanwhile. order, ids and the item lambda share one index: position i means the same entry in
// all three.
Node Entries(Scope& cx, const EntriesProps& p) {
    lines::Lines& window = lines::use_lines(cx, entries_config());
    use_focus_moves_on(cx);
    // The entries in page order: by group, then in the order of the collected list.
    std::vector<const model::FollowUp*> order;
    std::vector<lines::LineId> ids;
    std::vector<std::size_t> run_starts;
    std::vector<const Group*> groups;
    // With 2 overdue entries, none for today and 3 for later this week, order holds 5 entries,
    // groups holds Overdue and Later this week, and run_starts is {2}. The first run's start, 0,
    // is implied and not stored, so run_starts is one shorter than groups.
    for (const Group& g : kGroups) {
        const std::size_t begin = order.size();
        for (const auto& e : *p.entries)
            if (e.urgency == g.urgency) order.push_back(&e);
        if (order.size() == begin) continue;
        if (begin > 0) run_starts.push_back(begin);
        groups.push_back(&g);
    }
    ids.reserve(order.size());
    for (const auto* e : order) ids.push_back(e->id);
    const lines::LineWindow& w = window.layout(lines::LineList{ids, run_starts}, std::nullopt, {});

    auto item = [&](std::size_t i) { return keyed(order[i]->id, component(Item, *order[i])); };
    std::vector<Node> out;
    for (std::size_t r = 0; r < groups.size(); ++r) {
        const Group& g = *groups[r];
        // Recovers the bounds of run r from the starts: in the example above, run 0 is 0 to 2 and
        // run 1 is 2 to 5. They give the count in the head, which covers the whole group even when
        // only part of it is drawn.
        const std::size_t begin = r == 0 ? 0 : run_starts[r - 1];
        const std::size_t end = r < run_starts.size() ? run_starts[r] : order.size();
        out.push_back(keyed(std::string(g.label),
                            div({cls("followup-group")},
                                div({cls(fmt::format("followup-head followup-{}", model::tone_word(g.tone)))},
                                    text(std::string(g.label)), span({cls("chip-count")}, text(std::to_string(end - begin)))),
                                lines::draw_run(w.runs[r], 0, window.mark(), lines::block_spacer, item))));
    }
    return div({cls("grid-scroll followups")}, std::move(out));
}

}  // namespace

// Table and id are copied out of the entry for the handlers, which run after this call. A blank
// title shows as "To fill in", while a blank note or an empty contact is left out.
Node Item(Scope& cx, const model::FollowUp& e) {
    Ui ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    const auto today = ui.today.read();
    const auto kind = kind_of(e.table);
    if (!kind) return empty();
    const TableKind table = e.table;
    const model::RowId id = e.id;

    return div({cls("followup")},
        span({cls(fmt::format("pill pill-{} cell-date", model::tone_word(urgency_tone(e.urgency))))},
             text(model::display_day(e.due))),
        button({cls("followup-main"), title(fmt::format("Open it in {}", model::table_title(table))),
                on_click([ui, table, id] { ui.open_line(table_page(table), id); })},
               span({cls("followup-title")},
                    span({cls("followup-kind")}, text(std::string(kind->label))),
                    text(blank(e.title) ? std::string("To fill in") : e.title),
                    e.contact.empty() ? empty() : span({cls("followup-with")}, text(" with " + e.contact))),
               blank(e.what) ? empty() : span({cls("followup-what")}, text(e.what))),
        button({cls("btn btn-small"), title("Ask again a week from now"),
                on_click([cockpit, table, id, today] {
                    // Passes today as it was when the entry was drawn; the new day is worked out
                    // by the edit, not here.
                    edit(cockpit, {model::PostponeFollowUp{table, id, model::kWeekInDays, today}});
                })},
               text("In a week")),
        button({cls("btn btn-small"), title("Followed up: clear the date"),
                on_click([cockpit, table, id, key = std::string(kind->day_key)] {
                    // Nothing records that the follow-up took place: the day cell is emptied and
                    // the line itself stays.
                    edit(cockpit, {model::SetCell{table, id, key, std::string()}});
                })},
               text("Done")));
}

Node FollowUps(Scope& cx) {
    Ui ui = use_context<Ui>(cx);
    const auto& cockpit = use_context<Signal<model::Cockpit>>(cx).read();
    auto entries = model::due_follow_ups(cockpit, ui.today.read());

    // The emptiness test comes before the move, and entries must not be used after this statement.
    auto body = entries.empty()
        ? div({cls("placeholder")},
              div({cls("placeholder-title")}, text("Nothing to follow up this week")),
              div({cls("placeholder-sub")}, text("A contact's “Next follow-up”, or an action's “Follow up on”, "
                                                 "shows here once its day comes round.")))
        : component(Entries, EntriesProps{std::make_shared<const std::vector<model::FollowUp>>(std::move(entries))});
    return div({cls("main-col")},
        div({cls("col-head")},
            div({cls("col-head-main")},
                div({cls("col-title")}, text("Follow-ups")),
                div({cls("col-sub")}, text("Who do I get back to before Sunday?")))),
        std::move(body));
}

}  // namespace corvelo::components::followups
