/*
 * Checks the follow-ups page, which gathers contacts and actions whose day has come or falls
 * before the week ends, groups them by urgency and offers to open, postpone or clear each one.
 * Most tests mount the whole page through `Views` and compare it with the strings that `heads` and
 * `entries` build from the DOM, or click a button and read the document or the Ui signals. The
 * last two mount a single entry to reach cases set up by hand. Unless a test passes a day, today
 * is Wednesday 5 March 2025, so the week ends on Sunday the 9th.
 */
#include "src/components/followups/followups.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/src/components/views.hpp"

namespace {

using corvelo::model::Cockpit;
using corvelo::model::TableKind;
using fixture::cell_of;
using fixture::day;
using fixture::row;
using platform::webui::component;
using views::Page;
using views::Views;
namespace followups = corvelo::components::followups;

// The group heads as "class: label count".
std::vector<std::string> heads(platform::webui::TestHost& host) {
    // Keeping the class in the string checks the tone of a group together with its label and
    // count, as in "followup-head followup-bad: Overdue 2".
    std::vector<std::string> out;
    for (auto* h : host.find_all(".followup-group > .followup-head"))
        out.push_back(h->attr("class").value_or("") + ": " + h->children.at(0)->text() + " " + h->children.at(1)->text());
    return out;
}

// The entries in page order, as "group/kind title".
std::vector<std::string> entries(platform::webui::TestHost& host) {
    // A group's first child is its head, which supplies the label; the class test skips it among
    // the entries. In an entry, child 1 is the button that opens it, and that button's first child
    // is the title, made of the kind and then the text.
    std::vector<std::string> out;
    for (auto* g : host.find_all(".followup-group"))
        for (auto* f : g->children)
            if (f->has_class("followup"))
            {
                auto& title = *f->children.at(1)->children.at(0);
                out.push_back(g->children.at(0)->children.at(0)->text() + "/" + title.children.at(0)->text() + " " +
                              title.children.at(1)->text());
            }
    return out;
}

// Ids and names follow the order of the input: the third day belongs to contact 3, named "C3". The
// names in the expected entries therefore show how the page reordered the lines.
Cockpit contacts_due(std::vector<std::string> days) {
    Cockpit c;
    corvelo::model::RowId id = 1;
    for (auto& d : days) {
        c.contacts.push_back(row(id, {{"name", "C" + std::to_string(id)}, {"follow_up", d}}));
        ++id;
    }
    return c;
}

TEST(FollowUps, NothingDueShowsTheHeaderAndThePlaceholderOnly) {
    // The 10th is the Monday after this week, "next week" is not a day and the last cell is empty,
    // so none of the three is due.
    Views v(component(followups::FollowUps), contacts_due({"2025-03-10", "next week", ""}));
    auto& host = *v.host;
    EXPECT_EQ(host.text(".main-col > .col-head > .col-head-main > .col-title"), "Follow-ups");
    EXPECT_EQ(host.text(".col-head-main > .col-sub"), "Who do I get back to before Sunday?");
    EXPECT_EQ(host.text(".main-col > .placeholder > .placeholder-title"), "Nothing to follow up this week");
    EXPECT_EQ(host.text(".placeholder > .placeholder-sub"),
              "A contact's “Next follow-up”, or an action's “Follow up on”, shows here once its day comes round.");
    EXPECT_EQ(host.count(".followups"), 0u);
    EXPECT_EQ(host.count(".followup-group"), 0u);
}

// `heads` and `entries` hold the expected strings in the formats of the functions with the same
// names.
struct GroupCase {
    const char* name;
    corvelo::model::Day today;
    std::vector<std::string> days;
    std::vector<std::string> heads;
    std::vector<std::string> entries;
};

TEST(FollowUps, EntriesAreGroupedByUrgencyAndEmptyGroupsLeaveNoHead) {
    // Both days lie in the same week, and the Sunday is its last day.
    const auto wed = views::kWednesday, sun = day(2025, 3, 9);
    // In the second case C3 (27 February) comes before C4 (4 March) although both are overdue, and
    // C5 on the 10th is dropped. On the Sunday, the 10th already belongs to the next week, so
    // there is no "Later this week" head.
    const GroupCase cases[] = {
        {"today only", wed, {"2025-03-05", "2025-03-05"}, {"followup-head followup-warn: Today 2"},
         {"Today/Contact C1", "Today/Contact C2"}},
        {"all three, by day", wed, {"2025-03-08", "2025-03-05", "2025-02-27", "2025-03-04", "2025-03-10"},
         {"followup-head followup-bad: Overdue 2", "followup-head followup-warn: Today 1",
          "followup-head followup-warn: Later this week 1"},
         {"Overdue/Contact C3", "Overdue/Contact C4", "Today/Contact C2", "Later this week/Contact C1"}},
        {"a Sunday: that day is today", sun, {"2025-03-09", "2025-03-10", "2025-03-02"},
         {"followup-head followup-bad: Overdue 1", "followup-head followup-warn: Today 1"}, {"Overdue/Contact C3", "Today/Contact C1"}},
        {"text that is no day", wed, {"Thursday", "2025-03-06"}, {"followup-head followup-warn: Later this week 1"},
         {"Later this week/Contact C2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Views v(component(followups::FollowUps), contacts_due(c.days), c.today);
        EXPECT_EQ(v.host->count(".main-col > .grid-scroll.followups"), 1u);
        EXPECT_EQ(v.host->count(".placeholder"), 0u);
        EXPECT_EQ(heads(*v.host), c.heads);
        EXPECT_EQ(entries(*v.host), c.entries);
    }
}

TEST(FollowUps, AnOverdueActionShowsItsDayKindTitleAndContact) {
    Cockpit doc;
    // The contact's own day, the 20th, is past this week. Only the action is listed, so
    // `.followup` finds a single entry.
    doc.contacts = {row(1, {{"name", "Ines Laurent"}, {"follow_up", "2025-03-20"}})};
    doc.actions = {row(2, {{"action", "Sent the proposal"}, {"contact", "1"}, {"follow_up_on", "2025-03-03"}})};
    Views v(component(followups::FollowUps), doc);
    auto& item = v.host->get(".followup");
    // The day, the button that opens the line, "In a week" and "Done", in that order. The ASSERT
    // keeps the indexing below within range.
    ASSERT_EQ(item.children.size(), 4u);
    EXPECT_EQ(item.children[0]->attr("class"), "pill pill-bad cell-date");
    EXPECT_EQ(item.children[0]->text(), "3 Mar 2025");
    auto& main = *item.children[1];
    EXPECT_EQ(main.attr("class"), "followup-main");
    EXPECT_EQ(main.attr("title"), "Open it in Field progress");
    ASSERT_EQ(main.children.size(), 1u);  // no what line
    auto& title = *main.children[0];
    EXPECT_EQ(title.attr("class"), "followup-title");
    ASSERT_EQ(title.children.size(), 3u);
    EXPECT_EQ(title.children[0]->attr("class"), "followup-kind");
    EXPECT_EQ(title.children[0]->text(), "Action");
    EXPECT_EQ(title.children[1]->text(), "Sent the proposal");
    EXPECT_EQ(title.children[2]->attr("class"), "followup-with");
    // The leading space belongs to the text, as nothing else separates the contact's name from the
    // title.
    EXPECT_EQ(title.children[2]->text(), " with Ines Laurent");
    EXPECT_EQ(item.children[2]->attr("class"), "btn btn-small");
    EXPECT_EQ(item.children[2]->attr("title"), "Ask again a week from now");
    EXPECT_EQ(item.children[2]->text(), "In a week");
    EXPECT_EQ(item.children[3]->attr("class"), "btn btn-small");
    EXPECT_EQ(item.children[3]->attr("title"), "Followed up: clear the date");
    EXPECT_EQ(item.children[3]->text(), "Done");
}

TEST(FollowUps, TitlesAndWhatAreShownAsStoredAndBlankTitlesAskToBeFilledIn) {
    Cockpit doc;
    // The second name is a space and a no-break space, which counts as blank just like the empty
    // one. The third has blanks around real text, which must survive.
    doc.contacts = {row(1, {{"name", ""}, {"next", "Send the deck"}, {"follow_up", "2025-03-06"}}),
                    row(2, {{"name", " \u00a0"}, {"next", "  "}, {"follow_up", "2025-03-06"}}),
                    row(3, {{"name", "  Paul "}, {"next", " call back "}, {"follow_up", "2025-03-06"}})};
    Views v(component(followups::FollowUps), doc);
    // All three are due on the same day and stay in table order, so the indices match the lines.
    auto items = v.host->find_all(".followup-main");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->attr("title"), "Open it in Contacts");
    // The button's text runs kind, title and next step together without separators: "Contact", "To
    // fill in", "Send the deck".
    EXPECT_EQ(items[0]->text(), "ContactTo fill inSend the deck");
    EXPECT_EQ(items[1]->text(), "ContactTo fill in");
    // A next step made only of blanks adds no second child.
    EXPECT_EQ(items[1]->children.size(), 1u);
    EXPECT_EQ(items[2]->text(), "Contact  Paul  call back ");
    EXPECT_EQ(v.host->count(".followup-with"), 0u);
    EXPECT_EQ(v.host->text(".followup-group .followup-what"), "Send the deck");
}

TEST(FollowUps, AnActionDueTheSameDayAsItsContactIsListedOnceAsTheContact) {
    Cockpit doc;
    // The action is linked to this contact and due on the same Friday, so listing both would ask
    // for the same follow-up twice.
    doc.contacts = {row(1, {{"name", "Ines"}, {"follow_up", "2025-03-07"}})};
    doc.actions = {row(2, {{"action", "Call"}, {"contact", "1"}, {"follow_up_on", "2025-03-07"}})};
    Views v(component(followups::FollowUps), doc);
    EXPECT_THAT(entries(*v.host), testing::ElementsAre("Later this week/Contact Ines"));
}

TEST(FollowUps, InAWeekCountsFromTheLaterOfTheDayAndToday) {
    // The new day is seven days after the later of the due day and today: the 2nd is past, so it
    // counts from the 5th and gives the 12th, while the 7th gives the 14th. The last pair is the
    // tie, where both are the 5th.
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-02", "2025-03-12"},  // three days ago: a week from today
        {"2025-03-07", "2025-03-14"},  // in two days: nine days from today
        {"2025-03-05", "2025-03-12"},
    };
    for (const auto& [due, moved] : cases) {
        SCOPED_TRACE(due);
        Views v(component(followups::FollowUps), contacts_due({due}));
        v.host->click("button[title=\"Ask again a week from now\"]");
        EXPECT_EQ(cell_of(v.doc(), TableKind::Contacts, 1, "follow_up"), moved);
        EXPECT_EQ(v.host->count(".followup"), 0u);  // now after Sunday
        EXPECT_EQ(v.host->count(".placeholder"), 1u);
    }
}

TEST(FollowUps, InAWeekUsesTheDayTheItemLastRenderedWith) {
    Views v(component(followups::FollowUps), contacts_due({"2025-03-02"}));
    // The clock moves on without a page change: the page still counts from the 5th.
    platform::runtime::Clock::get().set_today(day(2025, 3, 6));
    v.host->click("button[title=\"Ask again a week from now\"]");
    // Counting from the moved clock would have given the 13th.
    EXPECT_EQ(cell_of(v.doc(), TableKind::Contacts, 1, "follow_up"), "2025-03-12");
}

TEST(FollowUps, DoneClearsTheFollowUpDayOfItsTable) {
    Cockpit doc;
    doc.contacts = {row(1, {{"name", "Ines"}, {"follow_up", "2025-03-06"}})};
    // An action keeps its day in "follow_up_on". The "follow_up" cell, which is the contacts' key,
    // is there to show that clearing touches only the key of the entry's own table.
    doc.actions = {row(2, {{"action", "Call"}, {"follow_up_on", "2025-03-04"}, {"follow_up", "ask again"}})};
    Views v(component(followups::FollowUps), doc);
    ASSERT_THAT(entries(*v.host), testing::ElementsAre("Overdue/Action Call", "Later this week/Contact Ines"));

    // Both entries have this button; the first belongs to the action, because the overdue group
    // comes first.
    v.host->click(*v.host->find_all("button[title=\"Followed up: clear the date\"]").at(0));
    // The cell is emptied, not removed from the line.
    EXPECT_TRUE(fixture::has_cell(v.doc(), TableKind::Actions, 2, "follow_up_on"));
    EXPECT_EQ(cell_of(v.doc(), TableKind::Actions, 2, "follow_up_on"), "");
    EXPECT_EQ(cell_of(v.doc(), TableKind::Actions, 2, "follow_up"), "ask again");
    EXPECT_THAT(entries(*v.host), testing::ElementsAre("Later this week/Contact Ines"));

    // Only the contact's entry is left, so the selector now finds its button.
    v.host->click("button[title=\"Followed up: clear the date\"]");
    EXPECT_EQ(cell_of(v.doc(), TableKind::Contacts, 1, "follow_up"), "");
    EXPECT_EQ(v.host->count(".placeholder"), 1u);
}

TEST(FollowUps, DoneOnALinkedActionLetsItsContactFollow) {
    // Clearing the day is an edit like any other: the contact follows its action.
    Cockpit doc;
    // The contact has no day of its own, so the only "Done" button on the page is the action's.
    doc.contacts = {row(1, {{"name", "Ines"}, {"stage", "Lead"}})};
    doc.actions = {row(2, {{"action", "Sent a note"}, {"type", "Message sent"}, {"contact", "1"},
                           {"date", "2025-03-01"}, {"follow_up_on", "2025-03-04"}})};
    Views v(component(followups::FollowUps), doc);
    v.host->click("button[title=\"Followed up: clear the date\"]");
    EXPECT_EQ(cell_of(v.doc(), TableKind::Actions, 2, "follow_up_on"), "");
    // The click changes only the action's day, yet the contact moves from "Lead" to "Contacted",
    // the stage that goes with a "Message sent" action.
    EXPECT_EQ(cell_of(v.doc(), TableKind::Contacts, 1, "stage"), "Contacted");
}

TEST(FollowUps, OpeningAnEntryOpensItsLineInItsTable) {
    Cockpit doc;
    // The two lines have different ids, so selecting the wrong one cannot pass.
    doc.contacts = {row(7, {{"name", "Ines"}, {"follow_up", "2025-03-06"}})};
    doc.actions = {row(9, {{"action", "Call"}, {"follow_up_on", "2025-03-05"}})};
    const std::tuple<const char*, Page, corvelo::model::RowId> cases[] = {
        {"Open it in Field progress", Page::Actions, 9},
        {"Open it in Contacts", Page::Contacts, 7},
    };
    for (const auto& [button, page, id] : cases) {
        SCOPED_TRACE(button);
        Views v(component(followups::FollowUps), doc);
        // A search is set first so that the last check shows that opening an entry clears it.
        v.ui.search.set("x");
        v.host->click(std::string("button[title=\"") + button + "\"]");
        EXPECT_EQ(v.ui.page.peek(), page);
        EXPECT_EQ(v.ui.selected.peek(), std::optional<corvelo::model::RowId>(id));
        EXPECT_EQ(v.ui.search.peek(), "");
    }
}

TEST(FollowUps, AnEntryOfATableWithoutFollowUpsRendersNothing) {
    // Built by hand and mounted without the page, to give the entry a table that is neither
    // contacts nor actions.
    corvelo::model::FollowUp goal;
    goal.table = TableKind::Goals;
    goal.id = 3;
    goal.due = "2025-03-05";
    goal.title = "A goal";
    Views v(component(followups::Item, goal), {});
    EXPECT_EQ(v.host->html(), "");
}

TEST(FollowUps, DatePillsTakeTheToneOfTheirUrgency) {
    // The last case lies after this week. The page lists no such entry, so its neutral tone is
    // checked by mounting the entry alone.
    const std::tuple<corvelo::model::FollowUpBucket, const char*, const char*> cases[] = {
        {corvelo::model::FollowUpBucket::Overdue, "2025-03-01", "pill pill-bad cell-date"},
        {corvelo::model::FollowUpBucket::Today, "2025-03-05", "pill pill-warn cell-date"},
        {corvelo::model::FollowUpBucket::LaterThisWeek, "2025-03-07", "pill pill-warn cell-date"},
        {corvelo::model::FollowUpBucket::Later, "2025-04-07", "pill pill-neutral cell-date"},
    };
    for (const auto& [urgency, due, cls] : cases) {
        corvelo::model::FollowUp f;
        f.table = TableKind::Contacts;
        f.id = 1;
        f.due = due;
        // The urgency is given here directly, not worked out from the day by the page's grouping.
        f.urgency = urgency;
        Views v(component(followups::Item, f), {});
        EXPECT_EQ(v.host->attr(".followup > span", "class"), cls) << due;
    }
}

}  // namespace
