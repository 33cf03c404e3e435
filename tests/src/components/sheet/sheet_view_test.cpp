// A table page as a whole: header, notice, chips, lines or empty state, editor part.
#include <gtest/gtest.h>

#include "src/components/sheet/sheet_view.hpp"
#include "src/model/pipeline.hpp"
#include "tests/src/components/sheet/fixture.hpp"

namespace {

using namespace corvelo::components::sheet;
using namespace sheet_fixture;
using corvelo::components::Sort;

// Ids run from 1 to 5 and statuses[i - 1] gives each line its status, so Goals 2 and 3 are Done
// and Goal 5 has a blank one. Blank is no chip of its own: the status chips add up to 1 + 0 + 2 +
// 1 = 4 while All counts 5. Tests below rely on these exact ids and counts.
Cockpit five_goals() {
    Cockpit c;
    const char* statuses[] = {"To do", "Done", "Done", "Blocked", ""};
    for (RowId i = 1; i <= 5; ++i)
        c.goals.push_back(line(i, {{"goal", "Goal " + std::to_string(i)}, {"status", statuses[i - 1]}, {"week", "W09"}}));
    return c;
}

// Counts come back in chip order, so the first entry belongs to All and the others to the stages
// or statuses of the table.
std::vector<std::string> chip_counts(TestHost& h) { return texts(h, ".chip .chip-count"); }

TEST(SheetView, AnEmptyTableInvitesAFirstLine) {
    World w;
    auto h = w.sheet(TableKind::Contacts);
    EXPECT_EQ(h->text(".col-title"), "Contacts");
    EXPECT_EQ(h->text(".col-sub"), "Who am I talking to, and where do they stand?");
    EXPECT_EQ(h->text(".placeholder-title"), "This table is empty");
    EXPECT_EQ(h->text(".placeholder-sub"),
              "Who am I talking to, and where do they stand? Add a first line with the “+ Contact” button.");
    EXPECT_EQ(h->text(".btn-primary"), "+ Contact");
    EXPECT_EQ(h->text(".filters-label"), "Stage");
    EXPECT_EQ(chip_counts(*h), std::vector<std::string>(7, "0"));  // All and the six stages
    // The size is asserted before indexing, since buttons[1] on a shorter list would be undefined
    // behaviour and not a plain test failure. On an empty table the first tool stays usable and
    // the second is disabled.
    auto buttons = h->find_all(".filters-tools .btn-small");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_FALSE(buttons[0]->attr("disabled").has_value());
    EXPECT_TRUE(buttons[1]->attr("disabled").has_value());
    EXPECT_EQ(h->count(".grid-scroll"), 0u);
    EXPECT_EQ(h->count(".filters-shown"), 0u);
}

TEST(SheetView, EmptyStatesTellFilteringFromAnEmptyTable) {
    // Each case sets filter and search on a freshly rendered page. In the two expected texts an
    // empty string means the element must be absent, which the loop tests through the first
    // character: *k.shown is '\0', thus false, for "".
    struct Case {
        const char* what;
        Cockpit cockpit;
        std::optional<std::string> filter;
        const char* search;
        const char* placeholder;  // empty: lines are shown
        const char* shown;        // the "k of n" text, empty when absent
    };
    // Only an active filter or a search with something other than whitespace counts as filtering.
    // That is why a filter on an empty table reads "No line matches" with "0 of 0", while three
    // blanks still read "This table is empty" and show no "k of n" text at all.
    const std::vector<Case> cases = {
        {"a filter on an empty table", {}, "Done", "", "No line matches", "0 of 0"},
        {"only blanks on an empty table", {}, std::nullopt, "   ", "This table is empty", ""},
        {"only blanks on five lines", five_goals(), std::nullopt, " \t", "", ""},
        {"a filter nothing passes", five_goals(), "In progress", "", "No line matches", "0 of 5"},
        {"a search nothing passes", five_goals(), std::nullopt, "zzz", "No line matches", "0 of 5"},
        {"a filter that passes two", five_goals(), "Done", "", "", "2 of 5"},
    };
    for (const auto& k : cases) {
        World w(k.cockpit);
        auto h = w.sheet(TableKind::Goals);
        // The signals are set after the first render, so the page has to react to a change;
        // settle() must run before the DOM is read, or the old state would be compared.
        w.ui.filter.set(k.filter);
        w.ui.search.set(k.search);
        h->settle();
        if (*k.placeholder) EXPECT_EQ(h->text(".placeholder-title"), k.placeholder) << k.what;
        else EXPECT_EQ(h->count(".placeholder"), 0u) << k.what;
        if (*k.shown) EXPECT_EQ(h->text(".filters-shown"), k.shown) << k.what;
        else EXPECT_EQ(h->count(".filters-shown"), 0u) << k.what;
    }
}

TEST(SheetView, ShowAllClearsFilterAndSearchButKeepsSortAndSelection) {
    World w(five_goals());
    auto h = w.sheet(TableKind::Goals);
    w.ui.filter.set("Done");
    // Two lines are Done, so the filter alone would leave lines on the page. The search hides
    // these as well, which brings up the placeholder whose button is clicked below.
    w.ui.search.set("nothing like it");
    w.ui.sort.set(Sort{2, false});
    w.ui.selected.set(RowId{3});
    h->settle();
    h->click(".placeholder .btn");
    EXPECT_EQ(w.ui.filter.peek(), std::nullopt);
    EXPECT_EQ(w.ui.search.peek(), "");
    // The descending sort is checked twice, in the state and in the drawn order from Goal 5 to
    // Goal 1. Table order would start with Goal 1, so the second check shows that the kept sort is
    // still applied.
    EXPECT_EQ(w.ui.sort.peek(), (Sort{2, false}));
    EXPECT_EQ(w.ui.selected.peek(), RowId{3});
    EXPECT_EQ(texts(*h, "tbody tr.row .row-open"),
              (std::vector<std::string>{"Goal 5", "Goal 4", "Goal 3", "Goal 2", "Goal 1"}));
}

TEST(SheetView, ChipsFilterAndCountTheWholeTable) {
    World w(five_goals());
    auto h = w.sheet(TableKind::Goals);
    // A chip's text is its label directly followed by its count, so "Done2" means Done with two
    // lines.
    EXPECT_EQ(texts(*h, ".filters > .chip"),
              (std::vector<std::string>{"All5", "To do1", "In progress0", "Done2", "Blocked1"}));
    EXPECT_EQ(texts(*h, ".chip-on"), std::vector<std::string>{"All5"});
    // Chip n is child n + 1 of .filters, because one other element comes before the chips: All is
    // child 2 and Done, the fourth chip, is child 5.
    h->click(".filters > .chip:nth-child(5)");  // Done
    EXPECT_EQ(w.ui.filter.peek(), "Done");
    EXPECT_EQ(texts(*h, ".chip-on"), std::vector<std::string>{"Done2"});
    h->click(".filters > .chip:nth-child(5)");  // the active chip stays active
    EXPECT_EQ(w.ui.filter.peek(), "Done");
    EXPECT_EQ(texts(*h, "tbody .row-open"), (std::vector<std::string>{"Goal 2", "Goal 3"}));
    // Filter and search apply together: Done leaves Goals 2 and 3, and "goal 3" keeps one of them,
    // hence "1 of 5". The match ignores case, as the cell holds "Goal 3". The total stays at the
    // table's size, not at the two filtered lines.
    h->input("input.search", "goal 3");
    EXPECT_EQ(chip_counts(*h), (std::vector<std::string>{"5", "1", "0", "2", "1"}));  // counts ignore the search
    EXPECT_EQ(h->text(".filters-shown"), "1 of 5");
    // All drops the filter only; the search text survives, unlike with the placeholder's button,
    // which clears both.
    h->click(".filters > .chip:nth-child(2)");  // All
    EXPECT_EQ(w.ui.filter.peek(), std::nullopt);
    EXPECT_EQ(w.ui.search.peek(), "goal 3");
}

// A change of one line draws its row and card again and no other; a contact's rename draws
// the rows and cards that show contacts again, with the new name.
TEST(SheetView, AChangedLineRedrawsOnlyItsRowAndARenamedContactRedrawsTheLinesNamingContacts) {
    Cockpit c;
    c.contacts = {line(1, {{"name", "Ada"}}), line(2, {{"name", "Bo"}})};
    // Ids 10 to 15 are drawn in table order, so row index is id - 10. Odd ids name contact 1 (Ada)
    // and even ids contact 2 (Bo), which puts Ada on rows 1, 3 and 5.
    for (RowId i = 10; i < 16; ++i) c.actions.push_back(line(i, {{"action", "Call " + std::to_string(i)}, {"contact", i % 2 ? "1" : "2"}}));
    World w(c);
    auto h = w.sheet(TableKind::Actions);
    // Gives the number of component renders caused by one change. settle() belongs inside the
    // measured span, since the count would otherwise miss renders that are still pending.
    auto renders_of = [&](auto change) {
        const std::size_t before = h->session().renders();
        change();
        h->settle();
        return h->session().renders() - before;
    };
    const std::size_t one_line = renders_of([&] {
        corvelo::model::set_cell(*w.cockpit.write(), TableKind::Actions, 12, "action", "Call twelve");
    });
    // An index past the drawn rows gives false instead of reading out of bounds, so a missing row
    // shows up as a failed expectation.
    auto row_holds = [&](std::size_t i, const std::string& what) {
        const auto rows = texts(*h, "tbody tr.row");
        return i < rows.size() && rows[i].find(what) != std::string::npos;
    };
    EXPECT_TRUE(row_holds(2, "Call twelve"));
    // Both measurements include the same page-level renders, and subtracting one from the other
    // removes them. With six actions, the single edit costs that base + 2 (a row and a card) and
    // the rename costs base + 12, so the difference is 2 * (6 - 1) = 10. Lines naming the other
    // contact are redrawn too, because each of the six names some contact.
    const std::size_t contact_renamed = renders_of([&] {
        corvelo::model::set_cell(*w.cockpit.write(), TableKind::Contacts, 1, "name", "Ada Lovelace");
    });
    EXPECT_TRUE(row_holds(1, "Ada Lovelace") && row_holds(3, "Ada Lovelace") && !row_holds(0, "Ada"));
    // Beyond the page and its lines: one row and one card for a line, every row and card of an
    // action naming a contact for a rename.
    EXPECT_EQ(contact_renamed - one_line, 2 * (c.actions.size() - 1)) << one_line << " " << contact_renamed;
}

TEST(SheetView, HeaderClicksSortUpDownAndBackToTableOrder) {
    Cockpit c;
    // The mixed case is deliberate test data: ascending order must be a, b, C, whereas comparing
    // plain bytes would put "C" first. Table order b, C, a differs from both sorted orders, so the
    // three states can't be confused.
    c.contacts = {line(1, {{"name", "b"}}), line(2, {{"name", "C"}}), line(3, {{"name", "a"}})};
    World w(c);
    auto h = w.sheet(TableKind::Contacts);
    const std::string name_header = "thead th:first-child";
    auto order = [&] { return texts(*h, "tbody .row-open"); };
    h->click(name_header);
    EXPECT_EQ(h->text(name_header + " .sort-mark"), "▲");
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "C"}));
    h->click(name_header);
    EXPECT_EQ(h->text(name_header + " .sort-mark"), "▼");
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "b", "a"}));
    h->click("thead th:nth-child(4)");  // Stage: a click on another header starts it ascending
    EXPECT_EQ(h->count(name_header + " .sort-mark"), 0u);
    EXPECT_EQ(h->text("thead th:nth-child(4) .sort-mark"), "▲");
    // The sort is on Stage at this point, so the first of these clicks starts the name column
    // ascending, the second turns it to descending and the third removes the sort.
    h->click(name_header);
    h->click(name_header);
    h->click(name_header);
    EXPECT_EQ(h->count(".sort-mark"), 0u);
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "C", "a"}));
    // An index that is not a column of this table leaves table order.
    w.ui.sort.set(Sort{40, true});
    h->settle();
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "C", "a"}));
}

TEST(SheetView, GridAndCardsShowTheSameLinesWithTheTablesLeastWidth) {
    struct Case {
        TableKind table;
        const char* style;
    };
    // The lines have no cells, so the expected width can only come from the table's columns and
    // not from its content. It is written as a custom property in the table's inline style, and
    // blank lines must still get a row and a card each.
    for (const auto& k : std::vector<Case>{{TableKind::Contacts, "--grid-min: 1470px"}, {TableKind::Signals, "--grid-min: 962px"},
                                           {TableKind::Goals, "--grid-min: 1250px"}}) {
        Cockpit c;
        c.table(k.table) = {line(1, {}), line(2, {})};
        World w(c);
        auto h = w.sheet(k.table);
        EXPECT_EQ(h->attr("table.grid", "style"), k.style);
        EXPECT_EQ(h->count("tbody tr.row"), 2u);
        EXPECT_EQ(h->count(".cards > .card"), 2u);
        EXPECT_EQ(h->count("thead th"), corvelo::model::columns(k.table).size());
    }
}

TEST(SheetView, ASelectedLineHiddenBySearchKeepsTheEditorBeside) {
    World w(five_goals());
    auto h = w.sheet(TableKind::Goals);
    h->click("tbody tr.row:nth-child(3)");  // Goal 2 (after the spacer)
    EXPECT_EQ(w.ui.selected.peek(), RowId{2});
    EXPECT_EQ(h->text("tr.row-on .row-open"), "Goal 2");
    EXPECT_EQ(h->text(".card-on .card-title"), "Goal 2");
    EXPECT_EQ(h->count(".detail-backdrop"), 1u);
    // Goal 2 no longer matches and loses its highlighted row, yet the selection stands and the
    // editor stays open. Whether the editor shows thus depends on the line being in the table, not
    // on its being visible; otherwise typing a search would close a line that is being edited.
    h->input("input.search", "goal 4");
    EXPECT_EQ(h->count(".grid-scroll.grid-beside"), 1u);
    EXPECT_EQ(h->count("table.grid.grid-compact"), 1u);
    EXPECT_EQ(h->count(".row-on"), 0u);
    EXPECT_EQ(h->count(".detail-backdrop"), 1u);
    h->click(".detail-backdrop");
    EXPECT_EQ(w.ui.selected.peek(), std::nullopt);
    EXPECT_EQ(h->count(".detail-backdrop"), 0u);
    EXPECT_EQ(h->count(".grid-beside"), 0u);
    // An id of another table shows no editor.
    w.ui.selected.set(RowId{99});
    // The goals have ids 1 to 5, so 99 matches none of them. The grid must not switch to its
    // compact form either, as that would leave room for an editor that isn't there.
    h->settle();
    EXPECT_EQ(h->count(".detail-backdrop"), 0u);
    EXPECT_EQ(h->count(".grid-compact"), 0u);
}

TEST(SheetView, NewLineClearsFilterAndSearchAndOpensTheNewLine) {
    World w(five_goals());
    auto h = w.sheet(TableKind::Goals);
    // Both settings would hide the new line: it starts with status "To do", not "Done", and has no
    // goal text for "goal" to match. Clearing them is what makes the new line visible, while sort
    // and notice don't stand in its way and stay.
    w.ui.filter.set("Done");
    w.ui.search.set("goal");
    w.ui.sort.set(Sort{0, true});
    w.ui.notice.set("kept");
    h->settle();
    const auto scripts_before = h->scripts().size();
    h->click(".col-head .btn-primary");
    EXPECT_EQ(w.ui.filter.peek(), std::nullopt);
    EXPECT_EQ(w.ui.search.peek(), "");
    EXPECT_EQ(w.ui.sort.peek(), (Sort{0, true}));
    EXPECT_EQ(w.ui.notice.peek(), "kept");
    const auto& goals = w.cockpit.peek().goals;
    ASSERT_EQ(goals.size(), 6u);
    EXPECT_EQ(goals.back().id, 6u);
    // The week is W10 although the existing lines all have W09, so it isn't copied from a
    // neighbour. The goal cell is left out entirely; the "To fill in" read from the row below is
    // display text, not stored data.
    EXPECT_EQ(goals.back().cells, (Cells{{"priority", "1"}, {"status", "To do"}, {"week", "W10"}}));
    EXPECT_EQ(w.ui.selected.peek(), RowId{6});
    EXPECT_EQ(h->attr("tr.row-on", "class"), "row row-on");
    EXPECT_EQ(h->text("tr.row-on .row-open"), "To fill in");
    // Earlier renders may already have sent scripts, so the count must have grown before back()
    // can be taken for the script of this click. It waits for an animation frame, when the new row
    // is in the page, and 'nearest' scrolls no further than needed.
    ASSERT_GT(h->scripts().size(), scripts_before);
    EXPECT_NE(h->scripts().back().find("requestAnimationFrame"), std::string::npos);
    EXPECT_NE(h->scripts().back().find(".row-on, .card-on"), std::string::npos);
    EXPECT_NE(h->scripts().back().find("block: 'nearest'"), std::string::npos);
}

TEST(SheetView, APageOpenedOnALineScrollsToItAfterTheFirstRender) {
    World w(five_goals());
    // The line is selected before the page exists, so there is no later change of selection to
    // trigger the scroll; the first render has to ask for it.
    w.ui.open_line(Page::Goals, 4);
    auto h = w.sheet(TableKind::Goals);
    EXPECT_EQ(h->text("tr.row-on .row-open"), "Goal 4");
    ASSERT_FALSE(h->scripts().empty());
    EXPECT_NE(h->scripts().back().find(".row-on, .card-on"), std::string::npos);
    // Nothing selected: no script.
    World none(five_goals());
    auto quiet = none.sheet(TableKind::Goals);
    EXPECT_TRUE(quiet->scripts().empty());
}

TEST(SheetView, NoticeRowAndItsDismissal) {
    World w(five_goals());
    auto h = w.sheet(TableKind::Goals);
    EXPECT_EQ(h->count(".notice"), 0u);
    w.ui.notice.set("3 lines added.");
    // The filter is set only to show that closing the notice leaves the rest of the page state
    // alone.
    w.ui.filter.set("Done");
    h->settle();
    EXPECT_EQ(h->text(".notice > span"), "3 lines added.");
    EXPECT_EQ(h->attr(".notice-close", "aria-label"), "Dismiss");
    EXPECT_EQ(h->text(".notice-close"), "×");
    h->click(".notice-close");
    EXPECT_EQ(w.ui.notice.peek(), std::nullopt);
    EXPECT_EQ(w.ui.filter.peek(), "Done");
    EXPECT_EQ(h->count(".notice"), 0u);
}

// ---- a large table: only the lines near the view are drawn ----

Cockpit many_contacts(RowId n) {
    Cockpit c;
    // Name and id carry the same number, and table order follows it, so the number read from a
    // drawn row also tells its position in the table.
    for (RowId i = 1; i <= n; ++i) c.contacts.push_back(line(i, {{"name", "Contact " + std::to_string(i)}, {"stage", "Lead"}}));
    return c;
}

// Reads the number after the first colon of the inline style: "height: 880px" gives " 880px", and
// std::stod skips the blank and stops at "px". The last match is used, so the plain spacer
// selector gives the lower spacer and adding :first-child gives the upper one. The selector must
// match something, and a missing style makes std::stod throw.
double spacer_height(TestHost& h, std::string_view selector) {
    auto style = h.find_all(selector).back()->attr("style").value_or("");
    return std::stod(style.substr(style.find(':') + 1));
}

TEST(SheetWindow, OnlyLinesNearTheViewAreDrawnBetweenSpacers) {
    World w(many_contacts(3000));
    auto h = w.sheet(TableKind::Contacts);
    // The bounds are loose on purpose of the window's exact size: a screenful must be there, but
    // far fewer than the 3000 lines. Cards follow the same window as rows.
    const auto drawn = h->count("tbody tr.row");
    EXPECT_GT(drawn, 10u);
    EXPECT_LT(drawn, 100u);
    EXPECT_EQ(h->count(".cards > .card"), drawn);
    EXPECT_EQ(h->text("tbody tr.row:nth-child(2) .row-open"), "Contact 1");
    EXPECT_EQ(spacer_height(*h, "tbody > tr.lines-spacer:first-child"), 0);
    EXPECT_GT(spacer_height(*h, "tbody > tr.lines-spacer"), 2000 * 40.0);

    // The page reports a scroll far down: the window moves there.
    ASSERT_FALSE(h->channels().empty());
    const auto ch = h->channels().back().id;
    h->send(ch, {{"top", 44.0 * 2000}, {"scrolled", true}, {"view", 600}, {"form", 0}});
    h->settle();
    const auto first = texts(*h, "tbody tr.row .row-open").front();
    // substr(8) cuts off "Contact ", leaving the line's number. The tolerance of 30 allows for
    // extra lines drawn above the visible part.
    EXPECT_LT(std::abs(std::stoi(first.substr(8)) - 2000), 30) << first;
    // Upper spacer, drawn rows and lower spacer must add up to 44 * 3000 = 132000 px. If they
    // didn't, the scroll bar would change its length as the window moves.
    EXPECT_NEAR(spacer_height(*h, "tbody > tr.lines-spacer:first-child") +
                    spacer_height(*h, "tbody > tr.lines-spacer") + 44.0 * h->count("tbody tr.row"),
                44.0 * 3000, 1.0);

    // Measured heights replace the estimate for the lines they belong to: the spacers and the
    // drawn rows still add up to the whole table's height.
    const auto mark = h->attr("tbody > tr.lines-spacer:first-child", "data-window").value();
    // Names are taken before the report is sent, because the new heights can shift the window. The
    // mark read just above goes back with the heights and ties them to the lines drawn at that
    // moment.
    const auto measured = texts(*h, "tbody tr.row .row-open");
    h->send(ch, {{"top", 44.0 * 2000}, {"scrolled", true}, {"view", 600}, {"form", 0}, {"window", mark},
                 {"heights", std::vector<double>(measured.size(), 60.0)}});
    h->settle();
    // A row drawn now counts 60 px if it was measured and 44 px if not; measured lines that have
    // left the window are inside a spacer at 60. Each measured line adds 16 px to the estimate, so
    // 30 of them would make 132000 + 480 = 132480 px.
    double total = spacer_height(*h, "tbody > tr.lines-spacer:first-child") + spacer_height(*h, "tbody > tr.lines-spacer");
    for (const auto& t : texts(*h, "tbody tr.row .row-open"))
        total += std::find(measured.begin(), measured.end(), t) != measured.end() ? 60.0 : 44.0;
    EXPECT_NEAR(total, 44.0 * 3000 + 16.0 * measured.size(), 1.0);

    // A report that was not made for a scroll leaves the position as it is.
    h->send(ch, {{"top", 0.0}, {"scrolled", false}, {"view", 600}, {"form", 0}});
    // Had the top of 0 been taken over, the upper spacer would have shrunk to nothing; it must
    // still cover more than 1900 lines.
    h->settle();
    EXPECT_GT(spacer_height(*h, "tbody > tr.lines-spacer:first-child"), 44.0 * 1900);

    // Selecting a line far away brings it into the window before it is scrolled to.
    w.ui.selected.set(RowId{5});
    h->settle();
    EXPECT_EQ(h->text("tr.row-on .row-open"), "Contact 5");
    EXPECT_EQ(h->text(".card-on .card-title"), "Contact 5");

    // Scrolled far down, a search that leaves a few lines shows them before the page has
    // clamped its scroll position.
    h->send(ch, {{"top", 44.0 * 2500}, {"scrolled", true}, {"view", 600}, {"form", 0}});
    // The remembered position is now 110000 px, but the search leaves one line of about 44 px. No
    // further report is sent before the check, so the page itself must bring the window back into
    // the shortened list, or it would draw no line.
    h->settle();
    h->input("input.search", "contact 2999");
    EXPECT_EQ(texts(*h, "tbody tr.row .row-open"), std::vector<std::string>{"Contact 2999"});
}

TEST(SheetWindow, APageLoadedAgainGetsItsScrollReportsBack) {
    World w(many_contacts(3000));
    auto h = w.sheet(TableKind::Contacts);
    const auto before = h->channels().size();
    // A reload loses the script running in the page, and with it the source of scroll reports. One
    // more channel must therefore be open afterwards, and the report below goes through this new
    // one to show that it really moves the window.
    h->reload();
    h->settle();
    ASSERT_EQ(h->channels().size(), before + 1) << "the reporting script is put back";
    h->send(h->channels().back().id, {{"top", 44.0 * 2000}, {"scrolled", true}, {"view", 600}, {"form", 0}});
    h->settle();
    const auto first = texts(*h, "tbody tr.row .row-open").front();
    EXPECT_LT(std::abs(std::stoi(first.substr(8)) - 2000), 30) << first;
}

}  // namespace
