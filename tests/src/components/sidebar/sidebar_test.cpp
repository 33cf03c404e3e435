/*
 * Renders the sidebar alone in a Views host and checks its rows, counts, tooltips, marked page and
 * foot. Each test hands Views a document, and where needed a day, then reads the DOM, which rows()
 * condenses into comparable values. Later changes go through the signals for document, page and
 * save problem, and must be settled before the DOM is read again. The day sits on the process
 * clock, which Views sets when built and resets when destroyed, so a second Views alive at the
 * same time would change the first one's day.
 */
#include "src/components/sidebar/sidebar.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/src/components/views.hpp"

namespace {

using corvelo::model::TableKind;
using fixture::day;
using fixture::row;
using platform::webui::component;
using views::Page;
using views::Views;
namespace sidebar = corvelo::components::sidebar;

// A part the row doesn't have stays an empty string. This keeps the guide row, which has no count
// element, apart from a row that shows "0".
struct RowText {
    std::string num, label, sub, count;
    bool operator==(const RowText&) const = default;
};
// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as RowText; without it a failed comparison would print raw bytes.
void PrintTo(const RowText& r, std::ostream* os) { *os << r.num << " | " << r.label << " | " << r.sub << " | " << r.count; }

// Only buttons directly under the list are taken, which leaves out the contacts heading. Parts are
// recognised by class and not by position, while label and sub are the first two children of the
// main part; at() throws if one is missing.
std::vector<RowText> rows(platform::webui::TestHost& host) {
    std::vector<RowText> out;
    for (auto* b : host.find_all(".sidebar-list > button")) {
        RowText r;
        for (auto* c : b->children) {
            if (c->has_class("step-num")) r.num = c->text();
            if (c->has_class("sidebar-count")) r.count = c->text();
            if (c->has_class("sidebar-main")) {
                r.label = c->children.at(0)->text();
                r.sub = c->children.at(1)->text();
            }
        }
        out.push_back(r);
    }
    return out;
}

// The contact has no follow-up day, so it counts under Contacts but not under Follow-ups.
corvelo::model::Cockpit three_goals_one_contact() {
    corvelo::model::Cockpit c;
    c.goals = {row(1), row(2), row(3)};
    c.contacts = {row(4, {{"name", "Ines"}})};
    return c;
}

TEST(Sidebar, ListsThePagesInRoutineOrderWithEveryCountEvenZero) {
    Views v(component(sidebar::Sidebar), three_goals_one_contact());
    auto& host = *v.host;
    EXPECT_EQ(host.text(".sidebar > .sidebar-head .sidebar-title"), "My cockpit");
    EXPECT_EQ(host.text(".sidebar-section .sidebar-title"), "My contacts");
    EXPECT_EQ(host.text(".sidebar-foot"), "Saved after every change");
    EXPECT_THAT(rows(host), testing::ElementsAre(
        RowText{"?", "How it works", "What this cockpit is for", ""},
        RowText{"1", "Weekly goals", "What did I mean to do?", "3"},
        RowText{"2", "Field progress", "What did I actually do?", "0"},
        RowText{"3", "Weak signals", "What did I notice?", "0"},
        RowText{"4", "Open questions", "What do I need to clear up now?", "0"},
        RowText{"@", "Contacts", "Who they are and where they stand", "1"},
        RowText{"↻", "Follow-ups", "Who to get back to this week", "0"}));
    // The contacts heading sits between the routine and the contacts row.
    auto* list = host.find(".sidebar-list");
    ASSERT_NE(list, nullptr);
    // The guide and the four routine rows take children 0 to 4, so the heading is child 5 and
    // Contacts follows as child 6. rows() can't show this, since it skips the heading.
    EXPECT_TRUE(list->children.at(5)->has_class("sidebar-section"));
    // Each row's tooltip names its page.
    std::vector<std::string> titles;
    for (auto* b : host.find_all(".sidebar-list > button")) titles.push_back(b->attr("title").value_or(""));
    EXPECT_THAT(titles, testing::ElementsAre("How it works", "Weekly goals", "Field progress", "Weak signals",
                                             "Open questions", "Contacts", "Follow-ups"));
}

TEST(Sidebar, AtStartTheGuideRowAloneIsOpen) {
    Views v(component(sidebar::Sidebar), {});
    auto on = v.host->find_all(".sidebar-row-on");
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0]->attr("title"), "How it works");
    EXPECT_EQ(on[0]->attr("class"), "sidebar-row sidebar-row-on");
    EXPECT_EQ(v.host->attr(".sidebar-list > button[title=Contacts]", "class"), "sidebar-row");
}

TEST(Sidebar, EachRowOpensItsPageCleanAndIsThenTheOneMarked) {
    // The guide comes last because the sidebar starts there: the first click really leaves a page,
    // and the last one proves the way back. One Views serves all cases, so each starts from the
    // page the one before it opened.
    const std::pair<const char*, Page> cases[] = {
        {"Weekly goals", Page::Goals},       {"Field progress", Page::Actions}, {"Weak signals", Page::Signals},
        {"Open questions", Page::Questions}, {"Contacts", Page::Contacts},      {"Follow-ups", Page::FollowUps},
        {"How it works", Page::Guide},
    };
    Views v(component(sidebar::Sidebar), {});
    for (const auto& [row_title, page] : cases) {
        SCOPED_TRACE(row_title);
        // The sheet values are filled again in every round, since the previous click has cleared
        // them and clean() would otherwise prove nothing.
        views::dirty(v.ui);
        v.host->settle();
        v.host->click(std::string(".sidebar-list > button[title=\"") + row_title + "\"]");
        EXPECT_EQ(v.ui.page.peek(), page);
        EXPECT_TRUE(views::clean(v.ui));
        auto on = v.host->find_all(".sidebar-row-on");
        ASSERT_EQ(on.size(), 1u);
        EXPECT_EQ(on[0]->attr("title"), row_title);
    }
}

TEST(Sidebar, ClickingTheOpenRowClearsItsSheetState) {
    Views v(component(sidebar::Sidebar), {});
    v.ui.show_page(Page::Contacts);
    // Filling the values comes after show_page, so that only the click on the already open row can
    // be what empties them.
    views::dirty(v.ui);
    v.host->settle();
    v.host->click(".sidebar-list > button[title=Contacts]");
    EXPECT_EQ(v.ui.page.peek(), Page::Contacts);
    EXPECT_TRUE(views::clean(v.ui));
}

struct DueCase {
    const char* name;
    corvelo::model::Day today;
    std::vector<std::string> action_days;   // follow_up_on of unlinked actions
    std::vector<std::string> contact_days;  // follow_up of contacts
    std::string count;
    std::string cls;
    std::string title;
};

TEST(Sidebar, FollowUpsCountRunsThroughSundayAndMarksLateOnes) {
    const auto wed = views::kWednesday, sun = day(2025, 3, 9);
    // With today on Wednesday the 5th, days up to Sunday the 9th count and days before the 5th are
    // late. There is no lower limit: 3 February still counts. One late line among three changes
    // class and tooltip for the whole count. "soon", "" and the unpadded "2025-3-6" aren't read as
    // days and are ignored. On Sunday the 9th the range ends that same day, so the 10th stays out.
    const DueCase cases[] = {
        {"nothing due", wed, {}, {}, "0", "sidebar-count", "Due by Sunday"},
        {"no day at all", wed, {"soon", ""}, {"2025-3-6"}, "0", "sidebar-count", "Due by Sunday"},
        {"today and Sunday", wed, {"2025-03-05"}, {"2025-03-09"}, "2", "sidebar-count", "Due by Sunday"},
        {"one overdue among several", wed, {"2025-03-04", "2025-03-07"}, {"2025-03-06"}, "3",
         "sidebar-count sidebar-count-late", "Some are overdue"},
        {"last month, not cleared", wed, {}, {"2025-02-03"}, "1", "sidebar-count sidebar-count-late", "Some are overdue"},
        {"next Monday is not counted", wed, {"2025-03-10"}, {"2025-03-10"}, "0", "sidebar-count", "Due by Sunday"},
        {"on a Sunday, that day counts", sun, {"2025-03-09"}, {"2025-03-10"}, "1", "sidebar-count", "Due by Sunday"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corvelo::model::Cockpit doc;
        // One counter runs through both tables, so an action and a contact never get the same id.
        corvelo::model::RowId id = 1;
        for (const auto& d : c.action_days) doc.actions.push_back(row(id++, {{"action", "Call"}, {"follow_up_on", d}}));
        for (const auto& d : c.contact_days) doc.contacts.push_back(row(id++, {{"name", "Paul"}, {"follow_up", d}}));
        Views v(component(sidebar::Sidebar), doc, c.today);
        const char* sel = ".sidebar-list > button[title=Follow-ups] > span:nth-child(3)";
        EXPECT_EQ(v.host->text(sel), c.count);
        EXPECT_EQ(v.host->attr(sel, "class"), c.cls);
        EXPECT_EQ(v.host->attr(sel, "title"), c.title);
    }
}

TEST(Sidebar, CountsFollowEveryChangeOfTheDocumentAndOfToday) {
    corvelo::model::Cockpit doc;
    // Due on Monday the 10th, one day after the week of the default Wednesday ends, so the count
    // starts at 0.
    doc.contacts = {row(1, {{"name", "Paul"}, {"follow_up", "2025-03-10"}})};
    Views v(component(sidebar::Sidebar), doc);
    const char* follow_ups = ".sidebar-list > button[title=Follow-ups] .sidebar-count";
    const char* contacts = ".sidebar-list > button[title=Contacts] .sidebar-count";
    EXPECT_EQ(v.host->text(follow_ups), "0");

    v.change([](corvelo::model::Cockpit& c) { c.contacts.push_back(row(2, {{"follow_up", "2025-03-01"}})); });
    EXPECT_EQ(v.host->text(contacts), "2");
    EXPECT_EQ(v.host->text(follow_ups), "1");
    EXPECT_EQ(v.host->attr(follow_ups, "title"), "Some are overdue");

    // A new week: Monday the 10th is today, and the 1st is still late.
    platform::runtime::Clock::get().set_today(day(2025, 3, 10));
    // The week now ends on the 16th, so Paul's 10th is due today and, with the late 1st, gives 2.
    // The Views destructor resets the clock, which keeps the moved day out of later tests.
    v.ui.show_page(Page::Guide);
    v.host->settle();
    EXPECT_EQ(v.host->text(follow_ups), "2");
}

}  // namespace

TEST(Sidebar, TheFootSaysSoWhileTheDocumentIsNotSaved) {
    Views v(component(sidebar::Sidebar), three_goals_one_contact());
    auto& host = *v.host;
    // A problem, none, then another: the foot has to change in both directions. Its text is the
    // same for a failed save and a failed read, so it depends on a problem being present and not
    // on the wording.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"Couldn't save /x/cockpit.json: No space left on device (os error 28)", "Not saved: see the line above"},
        {std::nullopt, "Saved after every change"},
        {"Couldn't read /x/cockpit.json: Is a directory (os error 21). Changes are not saved until it can be read.",
         "Not saved: see the line above"},
    };
    for (const auto& [problem, foot] : cases) {
        v.saving.problem.set(problem);
        host.settle();
        EXPECT_EQ(host.text(".sidebar-foot"), foot);
    }
}
