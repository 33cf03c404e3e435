/*
 * Checks the basic operations on lines of a document: reading and giving ids, adding, duplicating
 * and deleting lines, looking up contacts, and filling in defaults from the column definitions.
 * Ids are shared by all tables, so many cases put lines in one table and then act on another.
 * Documents are built directly with chosen ids, which lets the tests reach gaps, repeats and the
 * top of the id range. The last test checks rules of the column tables that the other operations
 * rest on.
 */
#include "src/model/lines.hpp"

#include <gtest/gtest.h>

#include "tests/src/model/fixture.hpp"

using namespace corvelo::model;
using namespace fixture;

namespace {
// Ids in line order, so a comparison shows both which lines are left and where they stand.
std::vector<RowId> ids(const std::vector<Row>& list) {
    std::vector<RowId> out;
    for (const auto& r : list) out.push_back(r.id);
    return out;
}
}  // namespace

TEST(IdText, ReadsOnlyPlusAndAsciiDigits) {
    struct Case { std::string_view text; std::optional<RowId> id; };
    const Case cases[] = {
        {"7", 7}, {"+7", 7}, {"007", 7}, {"0", 0}, {"18446744073709551615", UINT64_MAX},
        {"", {}}, {"+", {}}, {"-", {}}, {"-7", {}}, {" 7", {}}, {"7 ", {}}, {"7a", {}}, {"++7", {}},
        {"18446744073709551616", {}}, {"99999999999999999999", {}}, {"\u0667", {}}, {"7.0", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_id_text(c.text), c.id) << c.text;
    EXPECT_EQ(id_text(12), "12");
    EXPECT_EQ(id_text(UINT64_MAX), "18446744073709551615");
}

TEST(Lines, IdsRunAcrossTablesAndFreedLargestComesBack) {
    Cockpit c;
    // An empty document has no largest id, which differs from a largest id of 0. The first line
    // added gets 1.
    EXPECT_EQ(max_row_id(c), std::nullopt);
    EXPECT_EQ(add_row(c, TableKind::Questions, {}), 1u);

    Cockpit g;
    for (RowId i = 1; i <= 3; ++i) g.goals.push_back(row(i));
    // The contacts table is empty, but goals hold 1 to 3, so the new contact gets 4.
    EXPECT_EQ(add_row(g, TableKind::Contacts, {{"name", "A"}}), 4u);

    Cockpit ten;
    for (RowId i = 1; i <= 10; ++i) ten.signals.push_back(row(i));
    Cockpit a = ten;
    delete_row(a, TableKind::Signals, 10);
    // A new id is the largest one present plus one. With 10 deleted the largest is 9 and 10 is
    // given again, while deleting 4 below leaves 10 in place, so the gap stays and 11 follows.
    EXPECT_EQ(add_row(a, TableKind::Signals, {}), 10u);
    Cockpit b = ten;
    delete_row(b, TableKind::Signals, 4);
    EXPECT_EQ(add_row(b, TableKind::Signals, {}), 11u);
    EXPECT_EQ(add_row(b, TableKind::Signals, {}), 12u);
}

TEST(Lines, NoIdIsGivenTwiceAtTheTopOfTheRange) {
    Cockpit c;
    // Largest plus one would overflow here, so ids have to come from the gaps instead. With 0 and
    // 1 taken below, the three new lines get 2, 3 and 4.
    c.goals.push_back(row(UINT64_MAX));
    c.actions.push_back(row(0));
    c.actions.push_back(row(1));
    RowId a = add_row(c, TableKind::Goals, {});
    auto d = duplicate_row(c, TableKind::Goals, UINT64_MAX);
    RowId b = add_row(c, TableKind::Contacts, {});
    std::set<RowId> all;
    std::size_t n = 0;
    for (TableKind t : kAllTables)
        for (const auto& r : c.table(t)) all.insert(r.id), ++n;
    // A set drops repeats, so its size equals the number of lines only if no id occurs twice
    // across the tables.
    EXPECT_EQ(all.size(), n);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(a, 2u);  // the smallest free id above 0
    EXPECT_EQ(d.id, 3u);
    EXPECT_EQ(b, 4u);
}

TEST(Lines, DuplicateInsertsBehindTheOriginal) {
    Cockpit c;
    c.actions = {row(1, {{"action", "a"}}), row(2, {{"action", "b"}}), row(3, {{"action", "c"}})};
    // Contact 9 holds the largest id in the document, which is why the copy of an action gets 10
    // and not 4.
    c.contacts = {row(9)};
    Cockpit before = c;
    // An unknown id changes nothing, yet the outcome still carries 10, the id a copy would have
    // had. Callers must look at found before using the id.
    EXPECT_EQ(duplicate_row(c, TableKind::Actions, 42), (DuplicateOutcome{false, 10}));
    EXPECT_EQ(c, before);
    EXPECT_EQ(duplicate_row(c, TableKind::Actions, 2), (DuplicateOutcome{true, 10}));
    EXPECT_EQ(ids(c.actions), (std::vector<RowId>{1, 2, 10, 3}));
    EXPECT_EQ(c.actions[2].cells, c.actions[1].cells);
}

TEST(Lines, DeletingAContactClearsExactContactCellsOnly) {
    Cockpit c;
    // Cells are cleared by comparing text, not by reading the id: "+7" and "07" would both read as
    // 7, but they stay.
    c.actions = {row(1, {{"contact", "7"}, {"action", "x"}}), row(2, {{"contact", "+7"}}), row(3, {{"contact", "07"}}),
                 row(4, {{"contact", "8"}})};
    c.contacts = {row(8)};
    delete_row(c, TableKind::Contacts, 7);  // no contact 7 exists: cells are still cleared
    // The key itself is gone, not left behind with an empty text.
    EXPECT_FALSE(has_cell(c, TableKind::Actions, 1, "contact"));
    EXPECT_EQ(cell_of(c, TableKind::Actions, 1, "action"), "x");
    EXPECT_EQ(cell_of(c, TableKind::Actions, 2, "contact"), "+7");
    EXPECT_EQ(cell_of(c, TableKind::Actions, 3, "contact"), "07");
    EXPECT_EQ(c.actions.size(), 4u);

    Cockpit d;
    // With a repeated id, deletion takes every line that has it, not just the first.
    d.goals = {row(5), row(6), row(5)};
    delete_row(d, TableKind::Goals, 5);
    EXPECT_EQ(ids(d.goals), (std::vector<RowId>{6}));
}

TEST(Lines, CountAndContactLookups) {
    Cockpit c;
    c.goals = {row(1, {{"status", "Done"}}), row(2, {{"status", ""}}), row(3)};
    // A missing cell counts as an empty one: goal 2 has an empty status and goal 3 has none, which
    // makes 2.
    EXPECT_EQ(count_rows_with(c, TableKind::Goals, "status", ""), 2u);
    EXPECT_EQ(count_rows_with(c, TableKind::Goals, "status", "Done"), 1u);
    EXPECT_EQ(count_rows_with(c, TableKind::Goals, "status", "done"), 0u);

    // Contact 3 has an empty name so that a blank search could wrongly find it. Contacts 7 and 8
    // have the same name once case and outer spaces are ignored, and the first in line order wins.
    c.contacts = {row(3, {{"name", ""}}), row(7, {{"name", " Élodie Marchand "}}), row(8, {{"name", "élodie marchand"}})};
    ASSERT_NE(contact_by_name(c, "  ÉLODIE MARCHAND\u00A0"), nullptr);
    EXPECT_EQ(contact_by_name(c, "  ÉLODIE MARCHAND\u00A0")->id, 7u);
    EXPECT_EQ(contact_by_name(c, "   "), nullptr);
    EXPECT_EQ(contact_by_name(c, ""), nullptr);
    // Accents count, and so does the whole name: "Elodie" finds neither contact.
    EXPECT_EQ(contact_by_name(c, "Elodie"), nullptr);

    for (auto t : {"7", "+7", "007"}) {
        ASSERT_NE(contact_by_id_text(c, t), nullptr) << t;
        EXPECT_EQ(contact_by_id_text(c, t)->id, 7u);
    }
    // All but the last of these texts are no readable id. "5" is one, but no contact has it.
    for (auto t : {" 7", "7 ", "-7", "+", "", "18446744073709551616", "5"})
        EXPECT_EQ(contact_by_id_text(c, t), nullptr) << t;
}

TEST(Lines, DefaultCells) {
    // Weeks follow ISO 8601, where a week belongs to the year of its Thursday: 30 December 2024 is
    // already in week 1 of 2025, and 1 January 2027 is still in week 53 of 2026.
    EXPECT_EQ(default_cell(*find_column(TableKind::Goals, "week"), day(2024, 12, 30))->second, "W01");
    EXPECT_EQ(default_cell(*find_column(TableKind::Goals, "week"), day(2027, 1, 1))->second, "W53");
    EXPECT_EQ(default_cell(*find_column(TableKind::Goals, "week"), day(2026, 3, 1))->second, "W09");
    // A column without a default gives no value at all, so its key is also missing from the
    // default cells of an action below.
    EXPECT_EQ(default_cell(*find_column(TableKind::Actions, "follow_up_on"), day(2025, 3, 5)), std::nullopt);
    auto today = day(2025, 3, 5);
    EXPECT_EQ(default_cells(TableKind::Goals, today), (Cells{{"week", "W10"}, {"priority", "1"}, {"status", "To do"}}));
    EXPECT_EQ(default_cells(TableKind::Actions, today), (Cells{{"date", "2025-03-05"}, {"type", "Message sent"}}));
    EXPECT_EQ(default_cells(TableKind::Signals, today), (Cells{{"date", "2025-03-05"}, {"importance", "Low"}}));
    EXPECT_EQ(default_cells(TableKind::Questions, today), (Cells{{"status", "To clarify"}}));
    EXPECT_EQ(default_cells(TableKind::Contacts, today), (Cells{{"stage", "Lead"}}));
}

TEST(Lines, DaysInText) {
    EXPECT_EQ(format_day(day(2025, 3, 5)), "2025-03-05");
    EXPECT_EQ(display_day("2025-03-05"), "5 Mar 2025");
    EXPECT_EQ(display_day("next week"), "next week");
    EXPECT_EQ(display_day(""), "");
    // 30 February has the form of a day but is none, so it comes back unchanged like other
    // unreadable text.
    EXPECT_EQ(display_day("2025-02-30"), "2025-02-30");
}

TEST(Schema, SharedKeysAndDefaults) {
    EXPECT_EQ(columns(TableKind::Goals).size(), 8u);
    EXPECT_EQ(columns(TableKind::Actions).size(), 10u);
    EXPECT_EQ(columns(TableKind::Signals).size(), 6u);
    EXPECT_EQ(columns(TableKind::Questions).size(), 6u);
    EXPECT_EQ(columns(TableKind::Contacts).size(), 9u);
    // The same key may have another label or kind in another table, so a column must be looked up
    // with its table and not by key alone.
    EXPECT_EQ(find_column(TableKind::Goals, "action")->label, "Main action");
    EXPECT_EQ(find_column(TableKind::Actions, "action")->kind, ColumnKind::Text);
    EXPECT_TRUE(find_column(TableKind::Actions, "action")->essential);
    EXPECT_EQ(find_column(TableKind::Signals, "action")->label, "Possible action");
    EXPECT_EQ(find_column(TableKind::Contacts, "follow_up")->kind, ColumnKind::FollowUpDate);
    EXPECT_EQ(find_column(TableKind::Actions, "follow_up")->kind, ColumnKind::LongText);
    for (TableKind t : kAllTables) {
        const ColumnDef* f = find_column(t, filter_column(t));
        // Ends the test before a null column is read on the next line.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, ColumnKind::Choice);
        EXPECT_NE(find_column(t, title_key(t)), nullptr);
        // Holds both ways: a choice column must offer choices, and a column of another kind must
        // have none.
        for (const auto& col : columns(t)) EXPECT_EQ(col.kind == ColumnKind::Choice, !col.choices.empty());
    }
}
