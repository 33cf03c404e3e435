// Which lines a sheet shows and in which order.
#include <gtest/gtest.h>

#include <random>

#include "src/components/sheet/rows.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"
#include "tests/src/components/sheet/fixture.hpp"

namespace {

using namespace corvelo::components::sheet;
using namespace sheet_fixture;

// The rows are pointers, and their order is kept, so comparing ids checks both which lines were
// found and how they are arranged.
std::vector<RowId> ids(const std::vector<const Row*>& rows) {
    std::vector<RowId> out;
    for (auto* r : rows) out.push_back(r->id);
    return out;
}

// Several cells are near misses on purpose: type "call" beside "Call", status "Done " beside
// "Done", and a media id "gone" that belongs to no item. Actions link to contacts by id written as
// text, with "+2" meaning contact 2, and action 12 has neither a type nor a date. Changing a cell
// here shifts the expected ids in the search and filter tests alike.
Cockpit searchable() {
    Cockpit c;
    c.contacts = {line(1, {{"name", "Élodie Martin"}, {"stage", "Lead"}}), line(2, {{"name", "Bob"}, {"stage", "Client"}})};
    c.actions = {line(10, {{"action", "Intro call"}, {"contact", "1"}, {"date", "2025-01-05"}, {"type", "Call"}}),
                 line(11, {{"action", "Follow up"}, {"contact", "2"}, {"date", "2025-02-01"}, {"type", "call"}}),
                 line(12, {{"action", "ΟΔΟΣ ΜΑΣ"}, {"contact", "+2"}})};
    c.goals = {line(20, {{"goal", "Ship"}, {"week", "W46"}, {"media", "m1"}, {"status", "Done"}}),
               line(21, {{"goal", "Write"}, {"week", "W47"}, {"media", "gone"}, {"status", "Done "}})};
    return c;
}

// `found` lists ids in table order, since a search doesn't rearrange lines.
struct SearchCase {
    const char* what;
    TableKind table;
    const char* search;
    std::vector<RowId> found;
};

// Each case runs twice, once working out the texts on the spot and once with the kept ones, and
// both must find the same lines. Linked cells are searched by what they resolve to: "bob" finds
// actions 11 and 12 though neither stores that name.
TEST(SheetSearch, FindsLinesByWhatTheyShowIgnoringCase) {
    corvelo::model::MediaItem item;
    item.id = "m1";
    item.title = "Launch Video";
    // The titles must be in place before any text is built, because goal 20 stores only "m1" and
    // is found by "launch" through this item.
    corvelo::model::set_media_cache({item});
    const Cockpit c = searchable();
    const std::vector<SearchCase> cases = {
        {"a contact's name finds its actions, in any case", TableKind::Actions, "ÉLODIE", {10}},
        {"a contact linked with a plus sign counts too", TableKind::Actions, "bob", {11, 12}},
        {"the week is matched case folded", TableKind::Goals, "w46", {20}},
        {"a day is searched as stored, not as shown", TableKind::Actions, "jan", {}},
        {"the stored day form matches", TableKind::Actions, "2025-01", {10}},
        {"blanks around the search are trimmed", TableKind::Contacts, "  martin  ", {1}},
        {"a blank inside must occur", TableKind::Contacts, "élodie martin", {1}},
        {"a blank inside that is not there", TableKind::Contacts, "élodiemartin", {}},
        {"Greek with a final sigma", TableKind::Actions, "οδος μας", {12}},
        {"a media cell by its item's title", TableKind::Goals, "launch", {20}},
        {"a removed media item by its notice", TableKind::Goals, "no longer", {21}},
        {"only blanks is no search", TableKind::Goals, " \t ", {20, 21}},
        {"a choice by its text", TableKind::Contacts, "client", {2}},
    };
    for (const auto& k : cases) {
        SearchTexts cache;
        // The kept texts are filled here, so this has to come before the matching call that reads
        // them.
        cache.refresh(c, k.table, 0);
        // The needle is trimmed and case folded once up front; the matching takes it in that
        // prepared form.
        const std::string needle = search_needle(k.search);
        const auto key = corvelo::model::filter_column(k.table);
        EXPECT_EQ(ids(sheet_rows_matching(c, k.table, key, std::nullopt, needle)), k.found) << k.what;
        EXPECT_EQ(ids(sheet_rows_matching(c, k.table, key, std::nullopt, needle, &cache)), k.found) << k.what << " (kept texts)";
    }
    // The media cache lives outside the cockpit and this test, so it is emptied to keep "m1" from
    // reaching later tests.
    corvelo::model::set_media_cache({});
}

// One cache is carried through all the edits. They are written straight into the cells, so refresh
// has to notice them by itself.
TEST(SheetSearch, KeptTextsFollowChangedLinesAndContacts) {
    Cockpit c = searchable();
    SearchTexts cache;
    const auto key = corvelo::model::filter_column(TableKind::Actions);
    cache.refresh(c, TableKind::Actions, 0);
    EXPECT_EQ(ids(sheet_rows_matching(c, TableKind::Actions, key, std::nullopt, "élodie", &cache)), std::vector<RowId>{10});
    // Action 10 itself stays untouched here; its text changes only because it links to contact 1.
    // A refresh that looked at the action lines alone would keep finding "élodie".
    c.contacts[0].cells["name"] = "Zoé";  // the contact is renamed
    cache.refresh(c, TableKind::Actions, 0);
    EXPECT_EQ(ids(sheet_rows_matching(c, TableKind::Actions, key, std::nullopt, "élodie", &cache)), std::vector<RowId>{});
    EXPECT_EQ(ids(sheet_rows_matching(c, TableKind::Actions, key, std::nullopt, "zoé", &cache)), std::vector<RowId>{10});
    c.actions[1].cells["action"] = "Zoé's referral";  // a line is edited
    cache.refresh(c, TableKind::Actions, 0);
    EXPECT_EQ(ids(sheet_rows_matching(c, TableKind::Actions, key, std::nullopt, "zoé", &cache)), (std::vector<RowId>{10, 11}));
}

// An empty filter and no filter differ: "" keeps only lines whose cell is empty, such as action
// 12, while nullopt lets every line pass. In the last check "Call" leaves action 10, whose contact
// is Élodie, so the search for "bob" finds nothing.
TEST(SheetFilter, PassesOnlyTheExactText) {
    const Cockpit c = searchable();
    struct Case {
        TableKind table;
        const char* filter;
        std::vector<RowId> found;
    };
    const std::vector<Case> cases = {
        {TableKind::Actions, "Call", {10}},   // "call" in lower case does not pass
        {TableKind::Actions, "Post", {}},
        {TableKind::Actions, "", {12}},       // a missing cell reads as empty
        {TableKind::Goals, "Done", {20}},     // "Done " with a blank does not pass
    };
    for (const auto& k : cases)
        EXPECT_EQ(ids(sheet_rows_matching(c, k.table, corvelo::model::filter_column(k.table), std::string(k.filter), "")), k.found)
            << k.filter;
    // The filter applies before the search.
    EXPECT_EQ(ids(sheet_rows_matching(c, TableKind::Actions, "type", std::string("Call"), "bob")), std::vector<RowId>{});
}

// Descending order is spelled out rather than derived, because it isn't the ascending list
// reversed: tied lines keep their table order both ways, as 2 and 4 do in the first case.
struct SortCase {
    const char* what;
    TableKind table;
    const char* column;
    std::vector<std::pair<RowId, std::string>> cells;  // the column's cell of each line, in table order
    std::vector<RowId> ascending;
    std::vector<RowId> descending;
};

// The kept counts of the filter chips are the counts of the whole table after any change:
// a stage edited, lines added, removed and moved, another column, another table.
TEST(SheetFilter, KeptChoiceCountsFollowEveryChange) {
    // The fixed seed makes every run take the same steps, so the step number in a failure message
    // leads back to the same change.
    std::mt19937 rng(5);
    Cockpit c;
    const auto& stage = *corvelo::model::find_column(TableKind::Contacts, "stage");
    const auto& status = *corvelo::model::find_column(TableKind::Goals, "status");
    std::vector<std::string> values{"", "Done ", "unknown"};
    // Choices of both columns go into one pool, so a stage cell can also receive a status text,
    // and the other way round.
    for (const auto* col : {&stage, &status})
        for (const auto& ch : col->choices) values.emplace_back(ch.text);
    auto pick = [&] { return values[rng() % values.size()]; };
    // kept[0] follows Contacts and kept[1] Goals. At every 500th step kept[0] is also asked for
    // Goals, and the next step asks it for Contacts again, which tests the switch in both
    // directions.
    ChoiceCounts kept[2];  // one per table, as each page keeps its own
    RowId next = 1;
    for (int step = 0; step < 2000; ++step) {
        // Changes come in runs of 40 on Contacts and then 10 on Goals, so each count also has to
        // hold while only the other table changes.
        auto& rows = c.table(step % 50 < 40 ? TableKind::Contacts : TableKind::Goals);
        // The address comparison works because table() returns a reference to the cockpit's own
        // vector.
        const char* key = &rows == &c.contacts ? "stage" : "status";
        // Edits take two of the five outcomes. The emptiness checks also keep rng() % rows.size()
        // from dividing by zero.
        switch (rng() % 5) {
            case 0: case 1: if (!rows.empty()) rows[rng() % rows.size()].cells[key] = pick(); break;
            case 2: rows.push_back(line(next++, {{key, pick()}})); break;
            case 3: if (!rows.empty()) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(rng() % rows.size())); break;
            // A swap moves lines without changing any count, so it catches a count that ties its
            // tally to positions and mixes them up.
            case 4: if (rows.size() > 1) std::swap(rows.front(), rows.back()); break;
        }
        int i = 0;
        for (const auto& [table, col] : {std::pair{TableKind::Contacts, &stage}, std::pair{TableKind::Goals, &status}}) {
            // The reference is a full recount, one number per choice in schema order, which is the
            // order the kept counts must have too.
            std::vector<std::uint64_t> whole;
            for (const auto& ch : col->choices) whole.push_back(corvelo::model::count_rows_with(c, table, col->key, ch.text));
            ASSERT_EQ(kept[i++].count(c, table, *col), whole) << "step " << step;
        }
        // Switching a kept count to another table starts it afresh.
        if (step % 500 == 499) { ASSERT_EQ(kept[0].count(c, TableKind::Goals, status), kept[1].count(c, TableKind::Goals, status)); }
    }
}

TEST(SheetSort, OrdersByColumnKindWithStableTies) {
    const std::vector<SortCase> cases = {
        {"follow-up days, lines without one last", TableKind::Contacts, "follow_up",
         {{1, "2025-03-10"}, {2, ""}, {3, "2025-03-01"}, {4, ""}}, {3, 1, 2, 4}, {2, 4, 1, 3}},
        {"a blank follow-up is not empty", TableKind::Contacts, "follow_up", {{1, "2025-03-10"}, {2, " "}}, {2, 1}, {1, 2}},
        {"choices in schema order, no choice first", TableKind::Goals, "status",
         {{1, "Done"}, {2, ""}, {3, "Blocked"}, {4, "To do"}, {5, "In progress"}, {6, "Maybe"}},
         {2, 6, 4, 5, 1, 3}, {3, 1, 5, 4, 2, 6}},
        {"text ignores case and keeps ties in table order", TableKind::Contacts, "name",
         {{1, "anna"}, {2, "Bob"}, {3, "ANNA"}}, {1, 3, 2}, {2, 1, 3}},
        {"non-ASCII text folds too", TableKind::Contacts, "name", {{1, "Émile"}, {2, "émile"}, {3, "Zed"}}, {3, 1, 2}, {1, 2, 3}},
        {"weeks compare as text", TableKind::Goals, "week", {{1, "W9"}, {2, "W10"}, {3, ""}}, {3, 2, 1}, {1, 2, 3}},
        {"days compare as stored", TableKind::Actions, "date", {{1, "2025-03-10"}, {2, "2025-01-05"}}, {2, 1}, {1, 2}},
    };
    for (const auto& k : cases) {
        Cockpit c;
        for (const auto& [id, text] : k.cells) c.table(k.table).push_back(line(id, {{std::string(k.column), text}}));
        const auto* column = corvelo::model::find_column(k.table, k.column);
        ASSERT_NE(column, nullptr);
        for (bool asc : {true, false}) {
            // With no filter and an empty needle this gives every line in table order. Each
            // direction starts from that list afresh, so ties are measured against the table and
            // not against the previous sort.
            auto rows = sheet_rows_matching(c, k.table, "", std::nullopt, "");
            sort_rows_by_column(rows, c, *column, asc);
            EXPECT_EQ(ids(rows), asc ? k.ascending : k.descending) << k.what << (asc ? " ascending" : " descending");
        }
    }
}

TEST(SheetSort, ContactColumnSortsByNameWithUnlinkedFirst) {
    Cockpit c;
    c.contacts = {line(1, {{"name", "Zoe"}}), line(2, {{"name", "adam"}})};
    c.actions = {line(10, {{"contact", "1"}}), line(11, {{"contact", "x"}}), line(12, {{"contact", "2"}})};
    const auto* column = corvelo::model::find_column(TableKind::Actions, "contact");
    // The comparison has no direction of its own and answers as for ascending; sort_rows_by_column
    // is what takes the direction.
    EXPECT_EQ(compare_rows_by_column(c, *column, c.actions[1], c.actions[2]), std::weak_ordering::less);
    EXPECT_EQ(compare_rows_by_column(c, *column, c.actions[0], c.actions[2]), std::weak_ordering::greater);
    auto rows = sheet_rows_matching(c, TableKind::Actions, "", std::nullopt, "");
    sort_rows_by_column(rows, c, *column, true);
    EXPECT_EQ(ids(rows), (std::vector<RowId>{11, 12, 10}));
}

}  // namespace
