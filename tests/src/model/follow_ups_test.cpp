/*
 * Builds small cockpit documents in memory and checks how follow-ups are listed, bucketed, counted
 * and postponed relative to a day the test passes in, so no result depends on the clock. The cells
 * hold days as text, and the list is compared in order, which makes sorting part of what is
 * checked. An action can give way to the contact it names, and the same rule must hold in the
 * list, in the plain count and in the counter that keeps state between calls. The later tests
 * therefore use one of these as the measure for another instead of fixed numbers alone.
 */
#include "src/model/follow_ups.hpp"

#include <gtest/gtest.h>

#include <random>

#include "tests/src/model/fixture.hpp"

using namespace corvelo::model;
using namespace fixture;

namespace {

// Ids count up from 1 in the order of the given days, and the texts go in unchecked, so a test can
// pass an empty or unreadable day. A caller that adds more actions must start above the number of
// days: seven days use ids 1 to 7.
Cockpit with_action_days(std::vector<std::string> days) {
    Cockpit c;
    RowId id = 1;
    for (auto& d : days) c.actions.push_back(row(id++, {{"action", std::string("a").append(std::to_string(id - 1))}, {"follow_up_on", d}}));
    return c;
}

// Keeps the order of the list and drops table, id and texts, so comparing the result checks
// sorting, filtering and buckets at once.
std::vector<std::pair<std::string, FollowUpBucket>> dues(const std::vector<FollowUp>& f) {
    std::vector<std::pair<std::string, FollowUpBucket>> out;
    for (const auto& x : f) out.emplace_back(x.due, x.urgency);
    return out;
}

using B = FollowUpBucket;

}  // namespace

TEST(FollowUps, BucketsAndLimits) {
    struct Case {
        // The limit is inclusive: with through at 2025-03-09 an action due that day is still
        // expected, while 2025-03-10 is not.
        Day today, through;
        std::vector<std::pair<std::string, FollowUpBucket>> expect;
    };
    // The days are out of order on purpose, so the expected lists also prove the sorting. "soon",
    // the empty text and "2025-3-6" appear in no expected list: a day without its leading zeros is
    // skipped, not read as 6 March.
    auto c = with_action_days({"2025-03-10", "2025-03-04", "2025-03-09", "2025-03-05", "2025-01-01", "soon", "",
                               "2025-3-6", "2025-03-06"});
    // Keep the Wednesday case with the Sunday limit first, because the check after the loop uses
    // its expected list through cases[0].
    const Case cases[] = {
        // Wednesday, limit the coming Sunday
        {day(2025, 3, 5), day(2025, 3, 9),
         {{"2025-01-01", B::Overdue}, {"2025-03-04", B::Overdue}, {"2025-03-05", B::Today},
          {"2025-03-06", B::LaterThisWeek}, {"2025-03-09", B::LaterThisWeek}}},
        {day(2025, 3, 5), day(2025, 3, 31),
         {{"2025-01-01", B::Overdue}, {"2025-03-04", B::Overdue}, {"2025-03-05", B::Today},
          {"2025-03-06", B::LaterThisWeek}, {"2025-03-09", B::LaterThisWeek}, {"2025-03-10", B::Later}}},
        // Sunday: every later day is Later
        {day(2025, 3, 9), day(2025, 3, 31),
         {{"2025-01-01", B::Overdue}, {"2025-03-04", B::Overdue}, {"2025-03-05", B::Overdue},
          {"2025-03-06", B::Overdue}, {"2025-03-09", B::Today}, {"2025-03-10", B::Later}}},
        // Monday: the coming Sunday is six days on
        {day(2025, 3, 3), day(2025, 3, 9),
         {{"2025-01-01", B::Overdue}, {"2025-03-04", B::LaterThisWeek}, {"2025-03-05", B::LaterThisWeek},
          {"2025-03-06", B::LaterThisWeek}, {"2025-03-09", B::LaterThisWeek}}},
        // A limit before today gives only old enough overdue days
        {day(2025, 3, 5), day(2025, 3, 4), {{"2025-01-01", B::Overdue}, {"2025-03-04", B::Overdue}}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(dues(collect_follow_ups(c, k.today, k.through)), k.expect) << format_day(k.today);
    // No limit is passed here, so the function must find the end of the week itself: from
    // Wednesday 5 March that is Sunday 9 March, which leaves out 2025-03-10.
    EXPECT_EQ(dues(due_follow_ups(c, day(2025, 3, 5))), cases[0].expect);
    for (auto b : {B::Overdue, B::Today, B::LaterThisWeek, B::Later}) EXPECT_FALSE(bucket_label(b).empty());
    EXPECT_EQ(bucket_label(B::LaterThisWeek), "Later this week");
}

TEST(FollowUps, ContactStandsForItsActionAndOrderIsStable) {
    Cockpit c;
    // The spaces around "ask" must survive into the entry, as cell texts are passed on untrimmed.
    c.contacts = {row(3, {{"name", "Claire"}, {"follow_up", "2025-03-06"}, {"next", " ask "}}),
                  row(4, {{"name", "Hugo"}, {"follow_up", "2025-03-07"}})};
    // Action 10 shares both contact and day with contact 3 and must vanish from the list. Action
    // 11 names the same contact but another day, so it stays, and 12 stays although contact 99
    // does not exist.
    c.actions = {row(10, {{"action", "same day as contact"}, {"contact", "3"}, {"follow_up_on", "2025-03-06"}}),
                 row(11, {{"action", "other day"}, {"contact", "3"}, {"follow_up_on", "2025-03-07"}, {"follow_up", " x "}}),
                 row(12, {{"action", "no such contact"}, {"contact", "99"}, {"follow_up_on", "2025-03-07"}}),
                 row(13, {{"contact", "+4"}, {"follow_up_on", "2025-03-07"}})};
    auto f = collect_follow_ups(c, day(2025, 3, 5), day(2025, 3, 9));
    // Stops the test here if the size is wrong, since the checks below index up to f[3].
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], (FollowUp{TableKind::Contacts, 3, "2025-03-06", B::LaterThisWeek, "Claire", " ask ", ""}));
    // Three entries fall on 2025-03-07. The two actions come before contact 4, in the order they
    // have in the document.
    EXPECT_EQ(f[1], (FollowUp{TableKind::Actions, 11, "2025-03-07", B::LaterThisWeek, "other day", " x ", "Claire"}));
    // An unknown contact costs the action nothing but the contact text, which is empty.
    EXPECT_EQ(f[2], (FollowUp{TableKind::Actions, 12, "2025-03-07", B::LaterThisWeek, "no such contact", "", ""}));
    // action 13 names contact 4 as "+4", whose own follow-up is the same day and stands for it
    EXPECT_EQ(f[3].table, TableKind::Contacts);
    EXPECT_EQ(f[3].id, 4u);
}

TEST(FollowUps, Postpone) {
    struct Case { std::optional<std::string> day; std::string expect; };
    // The new day is seven days after the later of today and the stored day: 2025-03-20 gives
    // 2025-03-27, while the past day 2025-02-01 counts from 2025-03-05 and gives 2025-03-12. An
    // empty, unreadable or missing day also counts from today.
    const Case cases[] = {
        {"2025-02-01", "2025-03-12"}, {"2025-03-20", "2025-03-27"}, {"", "2025-03-12"},
        {"soon", "2025-03-12"},       {std::nullopt, "2025-03-12"}, {"2025-03-05", "2025-03-12"},
    };
    for (const auto& k : cases) {
        Cockpit c;
        Cells cells{{"name", "n"}};
        // With nullopt the key stays out of the cells altogether, which is a different input from
        // a cell holding an empty text.
        if (k.day) cells["follow_up"] = *k.day;
        c.contacts = {row(1, cells)};
        postpone_follow_up(c, TableKind::Contacts, 1, 7, day(2025, 3, 5));
        EXPECT_EQ(cell_of(c, TableKind::Contacts, 1, "follow_up"), k.expect) << k.day.value_or("<none>");
    }
    Cockpit c;
    c.goals = {row(1, {{"follow_up", "2025-03-01"}})};
    c.contacts = {row(2)};
    // This copy is the measure for three calls that must do nothing: a goal, even though it has a
    // follow_up cell, a contact id that does not exist, and a table without follow-ups, asked with
    // an id that belongs to a contact.
    Cockpit before = c;
    postpone_follow_up(c, TableKind::Goals, 1, 7, day(2025, 3, 5));
    postpone_follow_up(c, TableKind::Contacts, 9, 7, day(2025, 3, 5));
    postpone_follow_up(c, TableKind::Signals, 2, 7, day(2025, 3, 5));
    EXPECT_EQ(c, before);

    // An action that is its contact's latest moves the contact too.
    Cockpit d;
    d.contacts = {row(3, {{"name", "Claire"}, {"follow_up", "2025-03-01"}})};
    // The action's follow_up cell holds the text of the next step, while its day is in
    // follow_up_on. On the contact the day is in follow_up and the step in next, so postponing has
    // to write across differing keys.
    d.actions = {row(10, {{"action", "a"}, {"contact", "3"}, {"date", "2025-02-20"}, {"follow_up_on", "2025-03-01"},
                          {"follow_up", "call"}})};
    postpone_follow_up(d, TableKind::Actions, 10, 7, day(2025, 3, 5));
    EXPECT_EQ(cell_of(d, TableKind::Actions, 10, "follow_up_on"), "2025-03-12");
    EXPECT_EQ(cell_of(d, TableKind::Contacts, 3, "follow_up"), "2025-03-12");
    // The contact had no next cell before, so "call" can have come from the action alone.
    EXPECT_EQ(cell_of(d, TableKind::Contacts, 3, "next"), "call");
}

TEST(FollowUps, AnActionFindsTheFirstContactWithItsIdInAnyOrder) {
    struct Case {
        std::vector<Row> contacts;
        std::string with;  // the contact text of the entry for action 10, or "-" when it has none
    };
    // The ids come ascending, descending and repeated, so a lookup that relies on sorted contacts,
    // or that lets a later line replace an earlier one with the same id, fails at least one case.
    const Case cases[] = {
        {{row(2, {{"name", "Ann"}}), row(5, {{"name", "Bo"}}), row(9, {{"name", "Cy"}})}, "Bo"},
        {{row(9, {{"name", "Cy"}}), row(5, {{"name", "Bo"}}), row(2, {{"name", "Ann"}})}, "Bo"},
        {{row(5, {{"name", "first"}}), row(1, {{"name", "x"}}), row(5, {{"name", "second"}})}, "first"},
        {{row(1, {{"name", "x"}}), row(5, {{"name", "first"}}), row(5, {{"name", "second"}})}, "first"},
        // the first contact 5 has the action's day and stands for it; the second one is not asked
        {{row(7), row(5, {{"name", "first"}, {"follow_up", "2025-03-04"}}), row(5, {{"name", "second"}})}, "-"},
        {{row(2), row(9)}, ""},
        {{}, ""},
    };
    for (const auto& k : cases) {
        Cockpit c;
        c.contacts = k.contacts;
        // The day lies before today, so the action is overdue and would be listed unless a contact
        // stands for it.
        c.actions = {row(10, {{"action", "call"}, {"contact", "5"}, {"follow_up_on", "2025-03-04"}})};
        auto f = collect_follow_ups(c, day(2025, 3, 5), day(2025, 3, 9));
        // The dash separates "no entry for the action" from "an entry with an empty contact text",
        // which is the expected result when contact 5 is missing.
        std::string with = "-";
        for (const auto& e : f)
            if (e.table == TableKind::Actions) with = e.contact;
        EXPECT_EQ(with, k.with) << k.contacts.size();
    }
}

TEST(FollowUps, CountsAgreeWithTheListTheWindowShows) {
    Cockpit c = with_action_days({"2025-03-10", "2025-03-04", "2025-03-09", "2025-03-05", "2025-01-01", "soon", ""});
    c.contacts = {row(30, {{"name", "A"}, {"follow_up", "2025-03-06"}}), row(20, {{"name", "B"}, {"follow_up", "2025-02-01"}}),
                  row(40, {{"name", "C"}, {"follow_up", "2025-03-04"}}), row(50, {{"name", "D"}})};
    // Id 8 is free because the seven days above took 1 to 7. Day and contact match contact 40, so
    // this line must raise neither number.
    c.actions.push_back(row(8, {{"contact", "40"}, {"follow_up_on", "2025-03-04"}}));  // its contact stands for it
    // A midweek day, a Sunday, where the week ends the same day, the Monday after it, and a day
    // before all the dates, where nothing is due yet.
    for (Day today : {day(2025, 3, 5), day(2025, 3, 9), day(2025, 3, 10), day(2024, 12, 1)}) {
        const auto list = due_follow_ups(c, today);
        std::size_t overdue = 0;
        for (const auto& f : list) overdue += f.urgency == B::Overdue;
        EXPECT_EQ(count_due_follow_ups(c, today), (FollowUpCount{list.size(), overdue})) << format_day(today);
    }
    // Checks the loop against fixed numbers, in case list and count are wrong in the same way.
    // Four actions (4, 9 and 5 March, 1 January) and three contacts (6 March, 1 February, 4 March)
    // make 7. Those of 1 January, 1 February and twice 4 March make 4 overdue.
    EXPECT_EQ(count_due_follow_ups(c, day(2025, 3, 5)), (FollowUpCount{7, 4}));
    EXPECT_EQ(count_due_follow_ups(Cockpit{}, day(2025, 3, 5)), (FollowUpCount{}));
}

// The counter kept between versions of the document gives the whole count's answer after every
// kind of change: a cell of an action or a contact, a contact's follow-up day that an action
// gives way to, lines added, removed and moved, a repeated contact id, another day.
TEST(FollowUps, TheKeptCounterAgreesWithTheWholeCountAfterEveryChange) {
    const std::vector<std::string> days = {"2025-03-04", "2025-03-05", "2025-03-06", "2025-03-09", "2025-03-10",
                                           "2025-01-01", "", "soon"};
    // The fixed seed repeats the same draws in each run of a build, so a failing step number can
    // be reached again.
    std::mt19937 rng(11);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    Cockpit c;
    for (RowId id = 1; id <= 12; ++id)
        c.contacts.push_back(row(id, {{"name", std::string("c").append(std::to_string(id))}, {"follow_up", pick(days)}}));
    // Contacts are drawn from 1 to 14 while the document starts with 1 to 12, so some actions can
    // name a contact that does not exist, or one that case 7 adds later.
    for (RowId id = 100; id < 130; ++id)
        c.actions.push_back(row(id, {{"action", "a"}, {"contact", std::to_string(1 + rng() % 14)}, {"follow_up_on", pick(days)}}));

    // Lives across all steps: the state left by one count is what the next one starts from. A new
    // counter in the loop would test nothing about change.
    FollowUpCounter counter;
    Day today = day(2025, 3, 5);
    // Above the starting actions 100 to 129, so added actions never repeat an id.
    RowId next = 200;
    for (int step = 0; step < 3000; ++step) {
        auto& contacts = c.contacts;
        auto& actions = c.actions;
        switch (rng() % 10) {
            // Case 7 can remove contacts down to none, and a remainder by zero is undefined, hence
            // the check for empty before drawing an index.
            case 0: case 1: if (!contacts.empty()) contacts[rng() % contacts.size()].cells["follow_up"] = pick(days); break;
            // Changes a cell that holds no day and no contact id.
            case 2: if (!contacts.empty()) contacts[rng() % contacts.size()].cells["name"] += "x"; break;
            case 3: case 4: if (!actions.empty()) actions[rng() % actions.size()].cells["follow_up_on"] = pick(days); break;
            // Can make an action start or stop giving way to a contact without a change to its own
            // day.
            case 5: if (!actions.empty()) actions[rng() % actions.size()].cells["contact"] = std::to_string(1 + rng() % 14); break;
            case 6: actions.push_back(row(next++, {{"contact", std::to_string(1 + rng() % 14)}, {"follow_up_on", pick(days)}})); break;
            case 7:
                // a contact added with an id that may be there already, or one removed
                if (rng() % 2) contacts.push_back(row(1 + rng() % 14, {{"follow_up", pick(days)}}));
                else if (!contacts.empty()) contacts.erase(contacts.begin() + static_cast<std::ptrdiff_t>(rng() % contacts.size()));
                break;
            case 8:
                if (actions.size() > 1) std::swap(actions[rng() % actions.size()], actions[rng() % actions.size()]);
                else if (contacts.size() > 1) std::swap(contacts[0], contacts.back());
                break;
            // Moves the day on one in eight of these draws, by -2 to +2 days. The cast comes
            // before the subtraction because the generator's numbers are unsigned and 0 - 2 would
            // wrap to a huge value.
            case 9: if (rng() % 8 == 0) today = platform::text::add_days(today, static_cast<std::int64_t>(rng() % 5) - 2); break;
        }
        // The count runs after every step, and the first difference ends the test, so the step
        // number in the message names the change that caused it.
        ASSERT_EQ(counter.count(c, today), count_due_follow_ups(c, today)) << "step " << step;
    }
}
