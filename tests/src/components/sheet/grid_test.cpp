// The grid's header cells, rows and cells.
#include <gtest/gtest.h>

#include "src/components/sheet/grid.hpp"
#include "tests/src/components/sheet/fixture.hpp"

namespace {

using namespace corvelo::components::sheet;
using namespace sheet_fixture;
using corvelo::components::Sort;
using corvelo::model::find_column;

// Expected strings are compared whole, so the order is part of the contract: the width class comes
// first, then at most one of col-freeze or col-extra after a single space. A column freezes when
// it is both the table's first column and its title, as Contacts "name" and Questions "question"
// are.
TEST(GridColumns, ClassesFollowWidthEssentialAndTheFrozenNameColumn) {
    struct Case {
        TableKind table;
        const char* key;
        const char* classes;
    };
    const std::vector<Case> cases = {
        {TableKind::Contacts, "name", "w-wide col-freeze"},
        {TableKind::Contacts, "email", "w-medium col-extra"},
        {TableKind::Contacts, "follow_up", "w-narrow"},
        {TableKind::Goals, "status", "w-medium"},
        {TableKind::Goals, "week", "w-narrow"},      // the first column, but not the title: no freeze
        {TableKind::Goals, "goal", "w-wide"},        // the title, but not the first column
        {TableKind::Goals, "comment", "w-wide col-extra"},
        {TableKind::Questions, "question", "w-wide col-freeze"},
        {TableKind::Actions, "date", "w-narrow"},
        {TableKind::Signals, "source", "w-medium col-extra"},
    };
    // Each key must name a column in its table's schema, since the pointer from find_column is
    // dereferenced directly.
    for (const auto& k : cases) EXPECT_EQ(column_classes(k.table, *find_column(k.table, k.key)), k.classes) << k.key;
}

// With Wednesday 5 March as today, an earlier day is bad, 5 to 9 March is warn and 10 March
// onwards is neutral. Text that isn't a full yyyy-mm-dd day is neutral as well: "2025-3-4" lies in
// the past, but without its padding zeros it doesn't count as a day.
TEST(GridCells, FollowUpToneCountsFromTodayToThisWeeksSunday) {
    struct Case {
        const char* text;
        const char* tone;
    };
    const std::vector<Case> cases = {
        {"2025-03-04", "bad"},  {"2025-03-05", "warn"}, {"2025-03-09", "warn"}, {"2025-03-10", "neutral"},
        {"next week", "neutral"}, {"2025-3-4", "neutral"}, {"2024-12-31", "bad"},
    };
    for (const auto& k : cases) EXPECT_EQ(follow_up_tone(k.text, wednesday()), k.tone) << k.text;
    // On a Sunday, this week ends today.
    EXPECT_EQ(follow_up_tone("2025-03-10", day(2025, 3, 9)), "neutral");
    EXPECT_EQ(follow_up_tone("2025-03-09", day(2025, 3, 9)), "warn");
}

// The title column gives a button even for a blank cell, so a line without a name can still be
// opened; another blank cell gives no markup at all. Text that can't be read as a day, or that
// equals no choice, is shown as typed: "Done " keeps its trailing blank and gets the neutral pill.
TEST(GridCells, ValueNodeByColumnKind) {
    World w;
    struct Case {
        TableKind table;
        const char* key;
        const char* text;
        const char* html;
    };
    const std::vector<Case> cases = {
        {TableKind::Contacts, "name", "  Ann  ",
         R"(<button class="row-open" title="Open this line"><span class="clamp">  Ann  </span></button>)"},
        {TableKind::Contacts, "name", " ",
         R"(<button class="row-open" title="Open this line"><span class="cell-empty">To fill in</span></button>)"},
        {TableKind::Contacts, "email", "  ", ""},
        {TableKind::Actions, "date", "2025-01-05", R"(<span class="cell-date">5 Jan 2025</span>)"},
        {TableKind::Actions, "date", "soon", R"(<span class="cell-date">soon</span>)"},
        {TableKind::Contacts, "stage", "Proposal sent", R"(<span class="pill pill-warn">Proposal sent</span>)"},
        {TableKind::Goals, "status", "Done ", R"(<span class="pill pill-neutral">Done </span>)"},
        {TableKind::Contacts, "follow_up", "2025-03-04", R"(<span class="pill pill-bad cell-date">4 Mar 2025</span>)"},
        {TableKind::Contacts, "follow_up", "after the fair", R"(<span class="pill pill-neutral cell-date">after the fair</span>)"},
        {TableKind::Goals, "week", "W46", R"(<div class="clamp">W46</div>)"},
        {TableKind::Contacts, "notes", " two  blanks ", R"(<div class="clamp"> two  blanks </div>)"},
    };
    for (const auto& k : cases) {
        // The lambda holds k by reference, which is fine because the host ends with this
        // iteration. The World must outlive every host, as the setup it hands over captures its
        // address.
        auto host = w.show([&] { return cell_value_node(k.table, *find_column(k.table, k.key), k.text, wednesday()); });
        EXPECT_EQ(host->html(), k.html) << k.key << " " << k.text;
    }
}

// The limit is 2000 characters, not bytes, and the ellipsis comes on top of it. 2000 times é is
// 4000 bytes and stays whole, while 1999 letters plus the emoji make 2000 characters in 2003 bytes
// and stay whole too. A cut counted in bytes could split a character and leave invalid UTF-8.
TEST(GridCells, AHugeCellIsDrawnCutAfterItsFirstCharactersBetweenTwoCharacters) {
    const std::string e = "\xC3\xA9", smile = "\xF0\x9F\x98\x80";  // é, 😀
    // std::string's own fill constructor repeats one byte only, so multi-byte characters need this
    // helper.
    auto times = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char* what;
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"at the limit", std::string(2000, 'a'), std::string(2000, 'a')},
        {"one more", std::string(2001, 'a'), std::string(2000, 'a') + "…"},
        {"two-byte characters at the limit", times(e, 2000), times(e, 2000)},
        {"two-byte characters beyond it", times(e, 30000), times(e, 2000) + "…"},
        {"a four-byte character last", std::string(1999, 'a') + smile, std::string(1999, 'a') + smile},
        {"a four-byte character last, then more", std::string(1999, 'a') + smile + "b", std::string(1999, 'a') + smile + "…"},
    };
    for (const auto& k : cases) EXPECT_EQ(shown_cell_text(k.text), k.shown) << k.what;

    World w;
    // 3 << 20 is 3,145,728 bytes. The full node is checked here, so that the cut is known to
    // happen on the way to the page and not just in shown_cell_text.
    const std::string notes(3 << 20, 'x');
    auto host = w.show([&] { return cell_value_node(TableKind::Contacts, *find_column(TableKind::Contacts, "notes"), notes, wednesday()); });
    EXPECT_EQ(host->html(), R"(<div class="clamp">)" + std::string(2000, 'x') + R"(…</div>)");
}

// Clicking one column steps from unsorted to ascending to descending and back to unsorted. A click
// on another column forgets the old direction: from Sort{1, false}, clicking 2 gives Sort{2,
// true}.
TEST(GridHeader, NextSortCyclesAndAnotherColumnStartsAscending) {
    struct Case {
        std::optional<Sort> current;
        std::size_t clicked;
        std::optional<Sort> next;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 2, Sort{2, true}},
        {Sort{2, true}, 2, Sort{2, false}},
        {Sort{2, false}, 2, std::nullopt},
        {Sort{1, false}, 2, Sort{2, true}},
        {Sort{1, true}, 2, Sort{2, true}},
    };
    for (const auto& k : cases) EXPECT_EQ(next_sort(k.current, k.clicked), k.next);
}

TEST(GridHeader, CellShowsLabelTitleAndSortMark) {
    World w;
    const auto* name = find_column(TableKind::Contacts, "name");
    // The header sits at index 0 while the sort is on column 1, so it gets neither the mark nor
    // the th-label-marked class.
    auto plain = w.show([&] { return sheet_header_cell(TableKind::Contacts, *name, 0, Sort{1, true}, w.ui.sort); });
    EXPECT_EQ(plain->html(), R"(<th class="w-wide col-freeze" title="Sort by “Name”"><span class="th-label">Name</span></th>)");
    auto down = w.show([&] { return sheet_header_cell(TableKind::Contacts, *name, 0, Sort{0, false}, w.ui.sort); });
    // The label leaves the mark its room.
    EXPECT_EQ(down->html(), R"(<th class="w-wide col-freeze" title="Sort by “Name”"><span class="th-label th-label-marked">Name</span>)"
                            R"(<span class="sort-mark">▼</span></th>)");
    // Column 0 is shown descending, the last step of the cycle, so the click ends in no sort.
    down->click("th");
    EXPECT_EQ(w.ui.sort.peek(), std::nullopt);
}

// Two separate inputs are at work: the highlight follows the id passed as `here`, while a click
// writes to the `selected` signal. That is why each is checked on its own.
TEST(GridRows, OnlyTheSelectedLineIsOnAndAClickSelects) {
    Cockpit c;
    c.contacts = {line(1, {{"name", "Ann"}}), line(2, {{"name", "Bo"}})};
    World w(c);
    auto rows = [&](std::optional<RowId> here) {
        // `here` is captured by copy because the parameter is gone once rows() returns, while the
        // host may still call the lambda. The rest are locals of the test that outlive the hosts.
        return w.show([&, here] {
            const auto& doc = w.cockpit.peek();
            return tbody(platform::webui::each(doc.contacts, [&](const Row& r) {
                return sheet_grid_row(TableKind::Contacts, corvelo::model::columns(TableKind::Contacts), doc, wednesday(),
                                      here, w.ui.selected, r);
            }));
        });
    };
    auto host = rows(RowId{2});
    EXPECT_EQ(host->count("tr.row"), 2u);
    EXPECT_EQ(host->count("tr.row-on"), 1u);
    EXPECT_EQ(host->text("tr.row-on .row-open"), "Bo");
    // A line has one cell per schema column, even though these lines store just a name.
    EXPECT_EQ(host->count("tr:first-child > td"), corvelo::model::columns(TableKind::Contacts).size());
    // The clicked cell is one this line has no text for, so the click must work on the whole row
    // and not only on the name button.
    host->click("tr:first-child td.col-extra");
    EXPECT_EQ(w.ui.selected.peek(), RowId{1});
    host->click("tr:first-child .row-open");
    EXPECT_EQ(w.ui.selected.peek(), RowId{1});  // clicking again keeps it selected

    // The signal still holds id 1 from the clicks, yet no row may light up because `here` is
    // empty.
    auto elsewhere = rows(std::nullopt);  // the selected id belongs to another table
    EXPECT_EQ(elsewhere->count("tr.row-on"), 0u);
}

}  // namespace
