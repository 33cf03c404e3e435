/*
 * Checks the panel that shows one selected line: its head, its field editors and the buttons that
 * close, duplicate or delete it. Most tests build a small Cockpit, start a host on it, open a line
 * by table and id, act through the page, and then compare the page with the cockpit and with
 * ui_.selected, which names the line shown. Changes made straight to cockpit_ or ui_ need
 * host.settle() before the page is read.
 */
#include "src/components/detail/detail.hpp"

#include "fixture.hpp"

namespace detail_test {
namespace {

using testing::ElementsAre;

Cockpit goals_with(std::vector<Row> goals) {
    Cockpit c;
    c.goals = std::move(goals);
    return c;
}

TEST_F(Panel, TheTitleIsTheTrimmedTitleCellOrNewLine) {
    struct Case {
        const char* why;
        Cells cells;
        const char* title;
        const char* editor;
    };
    // A title of blanks counts as none, the no-break space U+00A0 included. Trimming is for the
    // head alone: the editor shows the cell as stored, so the last case keeps two blanks on either
    // side of its words.
    const std::vector<Case> cases = {
        {"no goal cell", {{"status", "To do"}}, "New line", ""},
        {"only blanks", {{"goal", " \t\u00a0 "}}, "New line", " \t\u00a0 "},
        {"blanks around words", {{"goal", "  Ship the beta  "}}, "Ship the beta", "  Ship the beta  "},
    };
    for (const auto& c : cases) {
        auto& host = start(goals_with({line(3, c.cells)}));
        open(TableKind::Goals, 3);
        EXPECT_EQ(host.text(".detail-col .col-title"), c.title) << c.why;
        EXPECT_EQ(host.text(".detail-col .col-sub"), "Weekly goals") << c.why;
        EXPECT_EQ(host.value(".detail-body > .field:nth-child(3) input"), c.editor) << c.why;
    }
}

TEST_F(Panel, EachTableShowsItsFieldEditorsAndOnlyContactsAHistory) {
    Cockpit c;
    // The id is 10 plus the table's index and so differs from table to table; a lookup in the
    // wrong table would find no row and leave the panel undrawn.
    for (TableKind t : model::kAllTables) c.table(t).push_back(line(10 + model::table_index(t), {}));
    auto& host = start(std::move(c));
    const std::vector<std::pair<TableKind, std::size_t>> fields = {
        {TableKind::Goals, 8}, {TableKind::Actions, 10}, {TableKind::Signals, 6}, {TableKind::Questions, 6}, {TableKind::Contacts, 9}};
    for (auto [t, n] : fields) {
        open(t, 10 + model::table_index(t));
        const bool contacts = t == TableKind::Contacts;
        auto blocks = host.find_all(".detail-body > .field");
        // Contacts have one block more than they have columns, 9 + 1 = 10, for the history. A
        // wrong count stops the test here, before blocks.back() is used, which needs a list that
        // is not empty.
        ASSERT_EQ(blocks.size(), n + (contacts ? 1 : 0)) << model::table_title(t);
        EXPECT_EQ(host.count(".history-add"), contacts ? 1u : 0u);
        if (contacts) {
            EXPECT_THAT(blocks.back()->text(), testing::StartsWith("What I did with them"));
        }
        EXPECT_EQ(host.text(".col-sub"), model::table_title(t));
    }
}

TEST_F(Panel, DeleteAsksInPlaceAndCancelChangesNothing) {
    auto& host = start(goals_with({line(1, {{"goal", "A"}})}));
    open(TableKind::Goals, 1);
    // The empty text is an element without words between the two buttons. The question replaces
    // all three, so Duplicate cannot be pressed while it is asked.
    EXPECT_THAT(texts(".detail-actions > *"), ElementsAre("Duplicate", "", "Delete"));
    press("Delete");
    EXPECT_THAT(texts(".detail-actions > *"), ElementsAre("Delete this line?", "Yes, delete", "Cancel"));
    EXPECT_EQ(host.attr(".detail-ask", "class"), "detail-ask");
    press("Cancel");
    EXPECT_THAT(texts(".detail-actions > *"), ElementsAre("Duplicate", "", "Delete"));
    // Asking and cancelling write nothing: the question is state of the panel and not part of the
    // document.
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(doc().goals.size(), 1u);
}

TEST_F(Panel, EscapeAndTheCloseButtonCloseWithoutDeletingAndDropTheQuestion) {
    for (bool by_escape : {true, false}) {
        // Each way of closing gets a fresh host, so nothing from the first round reaches the
        // second.
        auto& host = start(goals_with({line(1, {{"goal", "A"}})}));
        open(TableKind::Goals, 1);
        press("Delete");
        if (by_escape) press_escape();
        else host.click(".detail-close");
        EXPECT_EQ(ui_.selected.peek(), std::nullopt);
        EXPECT_EQ(host.count(".detail-col"), 0u);
        EXPECT_EQ(doc().goals.size(), 1u);
        // Opening the same line again shows whether the question outlived the panel. One
        // remembered by line id outside the panel would still be there.
        open(TableKind::Goals, 1);
        EXPECT_THAT(texts(".detail-actions > *"), ElementsAre("Duplicate", "", "Delete"));
    }
}

TEST_F(Panel, TheCloseButtonSaysHowToClose) {
    auto& host = start(goals_with({line(1, {})}));
    open(TableKind::Goals, 1);
    EXPECT_EQ(host.attr(".detail-close", "title"), "Close (Esc)");
    EXPECT_EQ(host.attr(".detail-close", "aria-label"), "Close");
    EXPECT_EQ(host.text(".detail-close"), "×");
}

TEST_F(Panel, TheQuestionStaysWithItsLineWhileThePanelStaysOpen) {
    auto& host = start(goals_with({line(1, {{"goal", "A"}}), line(2, {{"goal", "B"}})}));
    open(TableKind::Goals, 1);
    press("Delete");
    ui_.selected.set(2);  // a row picked in the grid: same page, same panel
    host.settle();
    EXPECT_EQ(host.text(".col-title"), "B");
    EXPECT_THAT(texts(".detail-actions > *"), ElementsAre("Duplicate", "", "Delete"));
    ui_.selected.set(1);
    host.settle();
    EXPECT_THAT(texts(".detail-actions > *"), ElementsAre("Delete this line?", "Yes, delete", "Cancel"));
}

TEST_F(Panel, DuplicateInsertsTheCopyUnderTheLineAndShowsIt) {
    Cockpit c = goals_with({line(5, {{"goal", "Ship"}, {"status", "Done"}}), line(6, {{"goal", "Other"}})});
    // A new id has to be free in the whole document and not just among the goals: contact 41 has
    // the highest, so the copy gets 42 and not 7.
    c.contacts.push_back(line(41, {{"name", "Ann"}}));
    auto& host = start(std::move(c));
    open(TableKind::Goals, 5);
    press("Duplicate");
    ASSERT_EQ(doc().goals.size(), 3u);
    EXPECT_EQ(doc().goals[1].id, 42u);
    EXPECT_EQ(doc().goals[1].cells, doc().goals[0].cells);
    EXPECT_EQ(ui_.selected.peek(), 42u);
    EXPECT_EQ(host.text(".col-title"), "Ship");
    EXPECT_EQ(writes(), 1u);
    // The copy's editors are new ones: the panel's field keys name the new line.
    host.input(".detail-body > .field:nth-child(3) input", "Ship again");
    EXPECT_EQ(cell_of(TableKind::Goals, 42, "goal"), "Ship again");
    EXPECT_EQ(cell_of(TableKind::Goals, 5, "goal"), "Ship");
}

TEST_F(Panel, DuplicateSelectsOnlyACopyItMade) {
    struct Case {
        TableKind table;
        model::RowId id;
        std::optional<model::RowId> selected;
    };
    const std::vector<Case> cases = {
        {TableKind::Goals, 5, 8},
        {TableKind::Goals, 6, 3},          // no such goal
        {TableKind::Contacts, 5, 3},       // a goal's id, asked of the contacts
    };
    for (const auto& c : cases) {
        start(goals_with({line(5, {{"goal", "A"}}), line(7, {})}));
        // No row has id 3, so finding it still selected means the call left the selection alone.
        // In the first case the copy gets 8, one above goal 7.
        ui_.selected.set(3);
        const Cockpit before = doc();
        components::detail::duplicate_line(ui_, cockpit_, c.table, c.id);
        EXPECT_EQ(ui_.selected.peek(), c.selected) << c.id;
        // The table grows by one row in the case that selects 8 and keeps its size in the other
        // two, so a refused copy leaves no row behind.
        EXPECT_EQ(doc().goals.size(), before.goals.size() + (c.selected == 8u ? 1 : 0));
    }
}

TEST_F(Panel, YesDeleteOnAContactClosesRemovesItAndUnlinksItsActions) {
    Cockpit c;
    c.contacts = {line(7, {{"name", "Ann"}}), line(8, {{"name", "Bob"}})};
    // One action for each contact, so the test sees both the link that must go and the one that
    // must stay.
    c.actions = {line(1, {{"action", "Call"}, {"contact", "7"}}), line(2, {{"action", "Mail"}, {"contact", "8"}})};
    auto& host = start(std::move(c));
    open(TableKind::Contacts, 7);
    press("Delete");
    press("Yes, delete");
    EXPECT_EQ(ui_.selected.peek(), std::nullopt);
    EXPECT_EQ(host.count(".detail-col"), 0u);
    ASSERT_EQ(doc().contacts.size(), 1u);
    EXPECT_EQ(doc().contacts[0].id, 8u);
    // The cell is removed and not set to empty text, which contains() would still report.
    EXPECT_FALSE(doc().actions[0].cells.contains("contact"));
    EXPECT_EQ(cell_of(TableKind::Actions, 2, "contact"), "8");
}

TEST_F(Panel, EditingTheTitleColumnRedrawsTheHeadAtOnce) {
    auto& host = start(goals_with({line(1, {{"goal", "Ship"}})}));
    open(TableKind::Goals, 1);
    // No settle is called between typing and reading, so the input event alone has to bring the
    // head up to date. Clearing the text brings back the title for an unnamed line.
    host.input(".detail-body > .field:nth-child(3) input", "Ship it");
    EXPECT_EQ(host.text(".col-title"), "Ship it");
    host.input(".detail-body > .field:nth-child(3) input", "");
    EXPECT_EQ(host.text(".col-title"), "New line");
}

TEST_F(Panel, ALineThatIsNotInTheTableDrawsNothing) {
    auto& host = start(goals_with({line(1, {})}));
    open(TableKind::Goals, 2);
    EXPECT_EQ(host.count(".detail-col"), 0u);
    open(TableKind::Actions, 1);  // the id is a goal's, not an action's
    EXPECT_EQ(host.count(".detail-col"), 0u);
}

TEST_F(Panel, ALineThatLeavesWhileOpenLeavesThePanelEmptyAndEscapeStillCloses) {
    auto& host = start(goals_with({line(1, {{"goal", "A"}})}));
    open(TableKind::Goals, 1);
    // The row goes without Delete being pressed in the panel. Nothing is left to draw, yet Escape
    // must still be handled, or the selection could not be cleared from the keyboard.
    cockpit_.write()->goals.clear();
    host.settle();
    EXPECT_EQ(host.count(".detail-col"), 0u);
    press_escape();
    EXPECT_EQ(ui_.selected.peek(), std::nullopt);
}

TEST_F(Panel, TypingInOneFieldRedrawsOnlyThatFieldAndTheHead) {
    auto& host = start(goals_with({line(1, {{"goal", "Ship"}, {"next", "Plan"}})}));
    open(TableKind::Goals, 1);
    // Read after open, because drawing the panel for the first time renders its editors too and
    // would swamp the count. Field 7 is the next step, not the title, and goals have no contact
    // field, which would add a render of its own.
    const std::size_t before = host.session().renders();
    host.input(".detail-body > .field:nth-child(7) textarea", "Plan it");
    // The panel and the one field: the seven other editors are skipped.
    EXPECT_EQ(host.session().renders() - before, 2u);
    EXPECT_EQ(cell_of(TableKind::Goals, 1, "next"), "Plan it");
}

}  // namespace
}  // namespace detail_test
