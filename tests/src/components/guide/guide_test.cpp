/*
 * Draws the guide page over a small cockpit built in memory and checks what its tiles, due button
 * and step rows say, and which page a click opens. A test fills a Cockpit, hands it to Views, then
 * reads the drawn elements through tiles() or the host's lookups. Click tests peek at the signals
 * in the view's ui afterwards, so they look at state and not at another drawn page. Cases that
 * click to leave the guide build a new Views each time, because the state left by one click would
 * colour the next.
 */
#include "src/components/guide/guide.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/src/components/views.hpp"

namespace {

using corvelo::model::Cockpit;
using fixture::day;
using fixture::row;
using platform::webui::component;
using views::Page;
using views::Views;
namespace guide = corvelo::components::guide;

// One tile as the reader meets it. The defaulted comparison takes in all four strings, so a wrong
// tone class or tooltip fails a test just as a wrong number does.
struct TileText {
    std::string cls, title, count, label;
    bool operator==(const TileText&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TileText. Without it a failed match would print the tile as raw bytes.
void PrintTo(const TileText& t, std::ostream* os) { *os << t.cls << " | " << t.title << " | " << t.count << " | " << t.label; }

// The tiles of the priorities row (0) or of the pipeline row (1).
std::vector<TileText> tiles(platform::webui::TestHost& host, std::size_t recap) {
    std::vector<TileText> out;
    // The first child of a tile is its number and the second its label. The at() calls throw when
    // a row or a child is missing, which fails the test instead of reading past the end. A missing
    // class or title reads as "".
    for (auto* b : host.find_all(".recap").at(recap)->children)
        out.push_back({b->attr("class").value_or(""), b->attr("title").value_or(""), b->children.at(0)->text(),
                       b->children.at(1)->text()});
    return out;
}

// Builds one goal for each status, with ids counting up from 1, then adds a goal that has no
// status cell. That extra goal is in the table even for an empty list, so whoever uses this also
// checks that a missing status is counted nowhere.
Cockpit goals_with(std::vector<std::string> statuses) {
    Cockpit c;
    corvelo::model::RowId id = 1;
    for (auto& s : statuses) c.goals.push_back(row(id++, {{"goal", "g"}, {"status", s}}));
    c.goals.push_back(row(id++, {{"goal", "no status at all"}}));
    return c;
}

TEST(Guide, PriorityTilesCountExactStatusesOfEveryWeek) {
    // Matching is exact: "done" differs in case and "Done " in its trailing space, so only the
    // first two count as Done. "To do" and "Someday" have no tile. From nine goals the tiles
    // therefore show 2, 1 and 1.
    auto doc = goals_with({"Done", "Done", "In progress", "To do", "done", "Done ", "Blocked", "Someday"});
    doc.goals[1].cells["week"] = "W05";  // a goal of an old week still counts
    Views v(component(guide::Guide), doc);
    EXPECT_THAT(tiles(*v.host, 0), testing::ElementsAre(
        TileText{"recap-tile recap-good", "Show the priorities that are “Done”", "2", "Done"},
        TileText{"recap-tile recap-soft", "Show the priorities that are “In progress”", "1", "In progress"},
        TileText{"recap-tile recap-bad", "Show the priorities that are “Blocked”", "1", "Blocked"}));
}

TEST(Guide, EmptyTablesStillShowEveryTileWithZero) {
    Views v(component(guide::Guide), {});
    EXPECT_THAT(tiles(*v.host, 0), testing::ElementsAre(
        TileText{"recap-tile recap-good", "Show the priorities that are “Done”", "0", "Done"},
        TileText{"recap-tile recap-soft", "Show the priorities that are “In progress”", "0", "In progress"},
        TileText{"recap-tile recap-bad", "Show the priorities that are “Blocked”", "0", "Blocked"}));
    // The pipeline row is compared whole, so this also fixes the order of the stages and the tone
    // of each.
    EXPECT_THAT(tiles(*v.host, 1), testing::ElementsAre(
        TileText{"recap-tile recap-neutral", "Show the contacts at “Lead”", "0", "Lead"},
        TileText{"recap-tile recap-soft", "Show the contacts at “Contacted”", "0", "Contacted"},
        TileText{"recap-tile recap-soft", "Show the contacts at “In conversation”", "0", "In conversation"},
        TileText{"recap-tile recap-warn", "Show the contacts at “Proposal sent”", "0", "Proposal sent"},
        TileText{"recap-tile recap-good", "Show the contacts at “Client”", "0", "Client"},
        TileText{"recap-tile recap-bad", "Show the contacts at “Not now”", "0", "Not now"}));
}

TEST(Guide, StageTilesCountContactsAtEachStage) {
    Cockpit doc;
    doc.contacts = {row(1, {{"stage", "Client"}}), row(2, {{"stage", "Lead"}}), row(3, {{"stage", "Client"}}),
                    row(4, {{"stage", "client"}}), row(5, {{"name", "no stage"}})};
    Views v(component(guide::Guide), doc);
    std::vector<std::string> counts;
    for (const auto& t : tiles(*v.host, 1)) counts.push_back(t.label + "=" + t.count);
    EXPECT_THAT(counts, testing::ElementsAre("Lead=1", "Contacted=0", "In conversation=0", "Proposal sent=0",
                                             "Client=2", "Not now=0"));
}

// One state of the due button: the day taken as today, a contact for each entry of days, then the
// expected sentence and the whole class attribute.
struct DueCase {
    const char* name;
    corvelo::model::Day today;
    std::vector<std::string> days;  // contacts' follow-up days
    std::string text;
    std::string cls;
};

TEST(Guide, DueButtonSaysHowManyFollowUpsComeBeforeSundayAndHowManyAreLate) {
    // The week ends on Sunday 9 March, and that day still counts while Monday the 10th does not.
    // Late means before today: on Wednesday the 5th, a follow-up of the 4th is late and one of the
    // 5th is not. In the case with four days, the 1st, 5th and 9th give 3, of which only the 1st
    // is late.
    const auto wed = views::kWednesday, sun = day(2025, 3, 9);
    const DueCase cases[] = {
        {"none", wed, {}, "Nothing to follow up before Sunday", "guide-due"},
        {"only next Monday", wed, {"2025-03-10"}, "Nothing to follow up before Sunday", "guide-due"},
        {"text that is no day", wed, {"Friday"}, "Nothing to follow up before Sunday", "guide-due"},
        {"one later this week", wed, {"2025-03-08"}, "1 follow-up due before Sunday", "guide-due"},
        {"one overdue", wed, {"2025-03-04"}, "1 follow-up due before Sunday, 1 of them late", "guide-due guide-due-late"},
        {"last month, not cleared", wed, {"2025-02-11"}, "1 follow-up due before Sunday, 1 of them late",
         "guide-due guide-due-late"},
        {"three, one overdue", wed, {"2025-03-05", "2025-03-01", "2025-03-09", "2025-03-10"},
         "3 follow-ups due before Sunday, 1 of them late", "guide-due guide-due-late"},
        {"two, none late", wed, {"2025-03-05", "2025-03-06"}, "2 follow-ups due before Sunday", "guide-due"},
        {"on a Sunday through today only", sun, {"2025-03-09", "2025-03-10"}, "1 follow-up due before Sunday", "guide-due"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cockpit doc;
        corvelo::model::RowId id = 1;
        for (const auto& d : c.days) doc.contacts.push_back(row(id++, {{"name", "Paul"}, {"follow_up", d}}));
        Views v(component(guide::Guide), doc, c.today);
        // The selector needs just the one class, so it also finds the button when guide-due-late
        // is added. The exact class is compared on the next line.
        auto& due = v.host->get("button.guide-due");
        EXPECT_EQ(due.attr("class"), c.cls);
        // An ASSERT, because the lines below index both children and must not run when one is
        // missing.
        ASSERT_EQ(due.children.size(), 2u);
        EXPECT_EQ(due.children[0]->text(), c.text);
        EXPECT_EQ(due.children[1]->attr("class"), "step-open");
        EXPECT_EQ(due.children[1]->text(), "Follow-ups ›");
    }
}

TEST(Guide, DueTextCountsSingularAndPlural) {
    // Calls the sentence builder without a page. Only the first number decides between "follow-up"
    // and "follow-ups". A late count of 0 drops the second half, and 12 of 12 still spells out
    // both numbers.
    const std::tuple<std::size_t, std::size_t, const char*> cases[] = {
        {0, 0, "Nothing to follow up before Sunday"},
        {1, 0, "1 follow-up due before Sunday"},
        {1, 1, "1 follow-up due before Sunday, 1 of them late"},
        {2, 0, "2 follow-ups due before Sunday"},
        {12, 12, "12 follow-ups due before Sunday, 12 of them late"},
    };
    for (const auto& [n, k, text] : cases) EXPECT_EQ(guide::due_text(n, k), text) << n << " " << k;
}

TEST(Guide, TilesOpenTheirTableWithExactlyTheirFilter) {
    const std::tuple<const char*, Page, const char*> cases[] = {
        {"Show the priorities that are “In progress”", Page::Goals, "In progress"},
        {"Show the priorities that are “Done”", Page::Goals, "Done"},
        {"Show the contacts at “Client”", Page::Contacts, "Client"},
        {"Show the contacts at “Proposal sent”", Page::Contacts, "Proposal sent"},
    };
    for (const auto& [tile, page, filter] : cases) {
        SCOPED_TRACE(tile);
        Views v(component(guide::Guide), {});
        // The state is disturbed before the click, so the empty selection, search, sort and notice
        // checked below have to come from the click and not from a fresh start.
        views::dirty(v.ui);
        // The tile is found by its whole tooltip, so a changed wording breaks the lookup here as
        // well as the tile tests. The curly quotes inside the title don't end the straight-quoted
        // selector value.
        v.host->click(std::string("button[title=\"") + tile + "\"]");
        EXPECT_EQ(v.ui.page.peek(), page);
        EXPECT_EQ(v.ui.filter.peek(), std::optional<std::string>(filter));
        EXPECT_FALSE(v.ui.selected.peek());
        EXPECT_EQ(v.ui.search.peek(), "");
        EXPECT_FALSE(v.ui.sort.peek());
        EXPECT_FALSE(v.ui.notice.peek());
    }
}

TEST(Guide, StepRowsAndTheDueButtonOpenTheirPages) {
    Views v(component(guide::Guide), {});
    std::vector<std::string> shown;
    // A row has three children: its number, a block holding the step and its question, and the
    // text that names the page to open.
    for (auto* b : v.host->find_all(".steps > button.step-row"))
        shown.push_back(b->children.at(0)->text() + " | " + b->children.at(1)->children.at(0)->text() + " | " +
                        b->children.at(1)->children.at(1)->text() + " | " + b->children.at(2)->text());
    EXPECT_THAT(shown, testing::ElementsAre(
        "1 | Set my 3 priorities for the week | What did I mean to do? | Weekly goals ›",
        "2 | Log my field actions | What did I actually do? | Field progress ›",
        "3 | Capture the weak signals I notice | What did I notice? | Weak signals ›",
        "4 | Clear up my open questions | What do I need to clear up now? | Open questions ›"));

    // In the order of the rows above, since row i is expected to open pages[i].
    const Page pages[] = {Page::Goals, Page::Actions, Page::Signals, Page::Questions};
    for (int i = 0; i < 4; ++i) {
        Views w(component(guide::Guide), {});
        views::dirty(w.ui);
        w.host->click(*w.host->find_all(".steps > button.step-row").at(i));
        EXPECT_EQ(w.ui.page.peek(), pages[i]);
        EXPECT_TRUE(views::clean(w.ui));
    }
    // The first view has not been clicked yet, so it can serve here. Its cockpit has no contacts,
    // which shows that the button opens the page even with nothing to follow up.
    v.host->click("button.guide-due");
    EXPECT_EQ(v.ui.page.peek(), Page::FollowUps);
}

TEST(Guide, ShowsTheRoutineTextsInOrder) {
    Views v(component(guide::Guide), {});
    auto& card = v.host->get(".guide > .guide-card");
    std::vector<std::string> parts;
    // Each direct child becomes its tag, a dot and its full class attribute, so the heading
    // without a class reads "h1.". Adding, dropping or moving a block of the card changes this
    // list.
    for (auto* c : card.children) parts.push_back(c->tag + "." + c->attr("class").value_or(""));
    EXPECT_THAT(parts, testing::ElementsAre("h1.", "p.subtitle", "p.guide-text", "div.guide-hint", "div.recap",
                                            "div.guide-hint", "div.recap recap-pipeline", "button.guide-due",
                                            "div.guide-hint", "div.steps", "p.guide-reassure", "p.guide-note"));
    EXPECT_EQ(v.host->text(".guide-card > h1"), "My founder cockpit");
    std::vector<std::string> hints;
    for (auto* h : v.host->find_all(".guide-hint")) hints.push_back(h->text());
    EXPECT_THAT(hints, testing::ElementsAre("My priorities", "My contacts", "My routine in 4 steps"));
    EXPECT_EQ(v.host->text(".guide-reassure"),
              "This cockpit doesn't need to be perfect. It just needs to help me move forward each week.");
    EXPECT_THAT(v.host->text(".guide-note"), testing::StartsWith("The lines already here are examples"));
}

TEST(Guide, CountsFollowTheDocumentAtOnce) {
    Views v(component(guide::Guide), goals_with({"Done"}));
    // Ids 50 and 51 stay clear of 1 and 2, which goals_with has used. The Done tile goes from 1 to
    // 2 and the due button from nothing to one. Both are looked up again after the change, not
    // kept from before it.
    v.change([](Cockpit& c) {
        c.goals.push_back(row(50, {{"status", "Done"}}));
        c.contacts.push_back(row(51, {{"follow_up", "2025-03-07"}}));
    });
    EXPECT_EQ(tiles(*v.host, 0).at(0).count, "2");
    EXPECT_EQ(v.host->get("button.guide-due").children.at(0)->text(), "1 follow-up due before Sunday");
}

}  // namespace
