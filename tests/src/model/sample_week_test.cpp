/*
 * Checks the example document built for a given day: a midweek day, a year end and both edges of a
 * week. Expected dates hang on the Monday of that week; for Wednesday 2026-12-16 that is the 14th,
 * and the actions fall on the 14th to 17th and on the Friday before, the 11th. The last test also
 * passes the document to the follow-up list, to see which dates count as overdue.
 */
#include "src/model/sample_week.hpp"

#include <gtest/gtest.h>

#include "src/model/file_format.hpp"
#include "src/model/follow_ups.hpp"
#include "tests/src/model/fixture.hpp"

using namespace corvelo::model;
using namespace fixture;

namespace {
std::vector<std::string> column(const std::vector<Row>& rows, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.emplace_back(r.cells.contains(key) ? std::string(cell(r, key)) : "<none>");
    return out;
}
std::vector<RowId> ids(const std::vector<Row>& rows) {
    std::vector<RowId> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}
using S = std::vector<std::string>;
}  // namespace

TEST(SampleWeek, WednesdayInDecember) {
    Cockpit c = sample_week(day(2026, 12, 16));
    // Ids run on from table to table, 1 to 21 without a repeat, in the order contacts, goals,
    // actions, signals, questions.
    EXPECT_EQ(ids(c.contacts), (std::vector<RowId>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ids(c.goals), (std::vector<RowId>{6, 7, 8}));
    EXPECT_EQ(ids(c.actions), (std::vector<RowId>{9, 10, 11, 12, 13}));
    EXPECT_EQ(ids(c.signals), (std::vector<RowId>{14, 15, 16, 17}));
    EXPECT_EQ(ids(c.questions), (std::vector<RowId>{18, 19, 20, 21}));
    EXPECT_EQ(c.posts, PostLog{});
    EXPECT_EQ(column(c.goals, "week"), (S{"W51", "W51", "W51"}));
    EXPECT_EQ(column(c.contacts, "follow_up"), (S{"2026-12-18", "2026-12-17", "2026-12-15", "", "2026-12-23"}));
    EXPECT_EQ(column(c.actions, "date"), (S{"2026-12-14", "2026-12-15", "2026-12-16", "2026-12-17", "2026-12-11"}));
    EXPECT_EQ(column(c.actions, "follow_up_on"), (S{"2026-12-18", "", "", "2026-12-21", "<none>"}));
    EXPECT_EQ(column(c.actions, "contact"), (S{"", "1", "", "", "3"}));
    EXPECT_EQ(column(c.signals, "date"), (S{"2026-12-15", "2026-12-15", "2026-12-16", "2026-12-17"}));
    EXPECT_EQ(column(c.contacts, "stage"), (S{"In conversation", "Contacted", "Proposal sent", "Lead", "Client"}));
    // The last action, id 13, has no follow_up_on cell at all, where actions 10 and 11 keep an
    // empty one.
    EXPECT_EQ(c.actions[4].cells.size(), 6u);
    for (const auto& r : c.actions) {
        if (r.id != 13) {
            EXPECT_EQ(r.cells.size(), 9u) << r.id;
        }
    }
    for (const auto& r : c.contacts) {
        EXPECT_EQ(r.cells.size(), 8u);
        EXPECT_FALSE(r.cells.contains("email"));
    }
    EXPECT_EQ(cell(c.actions[2], "learned"), "The word \u201Cfollow-up\u201D gets a reaction");
    // Every choice text is a choice of its column.
    for (TableKind t : kAllTables)
        for (const auto& r : c.table(t))
            for (const auto& [k, v] : r.cells) {
                const ColumnDef* col = find_column(t, k);
                ASSERT_NE(col, nullptr) << k;
                if (col->kind != ColumnKind::Choice) continue;
                bool found = false;
                for (const auto& ch : col->choices) found |= ch.text == v;
                EXPECT_TRUE(found) << k << "=" << v;
            }
    // Goals print before the contacts although they were added after them.
    std::string out = cockpit_to_json(c);
    // The comma after 1 keeps the search from stopping at ids 10 to 19.
    EXPECT_LT(out.find("\"id\": 6"), out.find("\"id\": 1,"));
}

TEST(SampleWeek, YearEndAndWeekEdges) {
    Cockpit c = sample_week(day(2025, 12, 31));
    // ISO weeks belong to the year of their Thursday, here 2026-01-01, so the last days of 2025
    // are already in W01.
    EXPECT_EQ(cell(c.goals[0], "week"), "W01");
    EXPECT_EQ(cell(c.actions[0], "date"), "2025-12-29");
    EXPECT_EQ(cell(c.actions[3], "follow_up_on"), "2026-01-05");
    EXPECT_EQ(cell(c.actions[4], "date"), "2025-12-26");
    EXPECT_EQ(cell(sample_week(day(2026, 3, 1)).goals[0], "week"), "W09");

    // Monday: M is today; Sunday: M is six days before.
    EXPECT_EQ(cell(sample_week(day(2026, 12, 14)).actions[0], "date"), "2026-12-14");
    EXPECT_EQ(cell(sample_week(day(2026, 12, 14)).actions[4], "date"), "2026-12-11");
    Cockpit sunday = sample_week(day(2026, 12, 20));
    EXPECT_EQ(cell(sunday.actions[0], "date"), "2026-12-14");
    auto f = collect_follow_ups(sunday, day(2026, 12, 20), day(2026, 12, 31));
    std::vector<std::pair<RowId, FollowUpBucket>> got;
    for (const auto& x : f) got.emplace_back(x.id, x.urgency);
    using B = FollowUpBucket;
    // Contacts and actions share one list. Ids 9 and 12 are actions; contact 4, whose follow-up
    // date is empty, does not appear.
    EXPECT_EQ(got, (std::vector<std::pair<RowId, FollowUpBucket>>{
                       {3, B::Overdue}, {2, B::Overdue}, {9, B::Overdue}, {1, B::Overdue}, {12, B::Later}, {5, B::Later}}));
    EXPECT_EQ(day_after(day(2026, 12, 30), 3), "2027-01-02");
    EXPECT_EQ(day_after(day(2026, 1, 1), -1), "2025-12-31");
}
