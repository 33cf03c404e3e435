/*
 * Checks the editors in the panel, one per column, from the control drawn to the cell stored.
 * Tests open a row, type or press through the host, and read the result back with cell_of or from
 * the documents recorded in writes_. The editors function and its helper below turn the drawn
 * panel into captions and kinds of control that can be compared as text. The rule that runs
 * through the tests is that text is stored as given, untrimmed and unchecked.
 */
#include "src/components/detail/field.hpp"

#include "fixture.hpp"

namespace detail_test {
namespace {

using testing::ElementsAre;

// The first element below `n` (itself included) that passes `pred`.
template <class Pred>
DomNode* below(DomNode* n, Pred pred) {
    // Text nodes are passed over before pred runs, so pred sees elements alone. The search goes
    // depth first with a parent before its children, which makes the result the first match in
    // document order, or null when there is none.
    if (!n->is_text && pred(*n)) return n;
    for (DomNode* c : n->children)
        if (DomNode* hit = below(c, pred)) return hit;
    return nullptr;
}

// One entry per editor of the panel: its caption and the kind of control it holds.
std::vector<std::string> editors(TestHost& host) {
    std::vector<std::string> out;
    for (DomNode* f : host.find_all(".detail-body > .field")) {
        // With no attribute named, the tag alone decides. With one named, an element that lacks it
        // does not match.
        auto has = [&](std::string_view tag, std::string_view attr = {}, std::string_view v = {}) {
            return below(f, [&](const DomNode& n) { return n.tag == tag && (attr.empty() || n.attr(attr) == v); }) != nullptr;
        };
        auto classed = [&](std::string_view c) { return below(f, [&](const DomNode& n) { return n.has_class(c); }); };
        std::string kind = "?";
        // The order of these tests matters, because the later ones are broader. A follow-up day
        // also holds a date input, so it is tried before the plain date, and a bare input comes
        // last since the date and week boxes would pass for text boxes. A question mark is left
        // for a block that fits none of them.
        if (classed("history-add")) kind = "history";
        else if (classed("field-row") && has("input", "type", "date")) kind = "follow-up day";
        else if (has("input", "type", "date")) kind = "date";
        else if (has("input", "placeholder", "W46")) kind = "week";
        else if (has("textarea")) kind = "text area";
        else if (DomNode* ch = classed("choices")) kind = std::to_string(ch->children.size()) + " choices";
        else if (has("select")) kind = "select";
        else if (has("input")) kind = "text box";
        // The caption is the block's first child; at() throws if a block has no children.
        out.push_back(f->children.at(0)->text() + ": " + kind);
    }
    return out;
}

// Goals and contacts together cover the kinds that editors can name except the plain date, which
// the actions have. The history has no column of its own and comes after the last one.
TEST_F(Panel, EachColumnGetsTheEditorOfItsKindInSchemaOrder) {
    Cockpit c;
    c.goals = {line(1, {})};
    c.contacts = {line(2, {})};
    auto& host = start(std::move(c));
    open(TableKind::Goals, 1);
    EXPECT_THAT(editors(host), ElementsAre("Week: week", "Priority: 3 choices", "Goal: text box", "Main action: text area",
                                           "Video or post: select", "Status: 4 choices", "Next step: text area",
                                           "Comment: text area"));
    open(TableKind::Contacts, 2);
    EXPECT_THAT(editors(host),
                ElementsAre("Name: text box", "Next step: text area", "Next follow-up: follow-up day", "Stage: 6 choices",
                            "Who they are: text box", "Where I found them: text box", "Profile or website: text box",
                            "Email: text box", "Notes: text area", "What I did with them: history"));
    // Text and text area roots are labels (a click on the caption focuses the control); the
    // kinds with buttons are divisions; a text area shows three rows; a text box has no type.
    EXPECT_EQ(host.get(".detail-body > .field:nth-child(1)").tag, "label");
    // The panel still shows contact 2 here, so the numbers mean its fields: 1 is the name, 2 the
    // next step, 3 the follow-up day and 4 the stage. EXPECT_FALSE on the optional says that there
    // is no type attribute at all, not that it is empty.
    EXPECT_FALSE(host.attr(".detail-body > .field:nth-child(1) input", "type"));
    EXPECT_EQ(host.attr(".detail-body > .field:nth-child(2) textarea", "rows"), "3");
    EXPECT_EQ(host.attr(".detail-body > .field:nth-child(3)", "class"), "field field-short");
    EXPECT_EQ(host.get(".detail-body > .field:nth-child(3)").tag, "div");
    EXPECT_EQ(host.get(".detail-body > .field:nth-child(4)").tag, "div");
}

TEST_F(Panel, EveryKeystrokeWritesTheWholeTextUntrimmed) {
    Cockpit c;
    c.contacts = {line(2, {})};
    auto& host = start(std::move(c));
    open(TableKind::Contacts, 2);
    // An input event carries the whole text of the box and not the added letter, so the four
    // events give four complete names.
    for (const char* typed : {"A", "An", "Ann", "Ann "}) host.input(".detail-body > .field:nth-child(1) input", typed);
    ASSERT_EQ(writes(), 4u);
    std::vector<std::string> names;
    // The loop starts at 1 because entry 0 comes before the first keystroke's write. The last name
    // keeps its blank in the cell, while the title checked below is trimmed.
    for (std::size_t i = 1; i < writes_->seen.size(); ++i) names.push_back(std::string(model::cell(writes_->seen[i].contacts[0], "name")));
    EXPECT_THAT(names, ElementsAre("A", "An", "Ann", "Ann "));
    EXPECT_EQ(host.text(".col-title"), "Ann");
}

TEST_F(Panel, TextEditorsStoreWhatTheyAreGivenAndShowTheStoredCell) {
    struct Case {
        TableKind table;
        const char* key;
        const char* selector;
        const char* typed;
    };
    // Nothing is tidied on the way in: 46 does not become W46, the line break and the trailing
    // blank stay, and an emptied day is stored as empty text.
    const std::vector<Case> cases = {
        {TableKind::Goals, "week", "input[placeholder=W46]", "46"},
        {TableKind::Goals, "action", ".detail-body > .field:nth-child(4) textarea", "line one\nline two "},
        {TableKind::Actions, "date", "input[type=date]", "2026-02-27"},
        {TableKind::Actions, "date", "input[type=date]", ""},
    };
    for (const auto& c : cases) {
        Cockpit doc;
        // Both tables have a row with id 1, so an edit sent to the wrong table would leave the
        // checked cell as it was.
        doc.goals = {line(1, {{"week", "W09"}})};
        doc.actions = {line(1, {{"date", "2026-03-01"}})};
        auto& host = start(std::move(doc));
        open(c.table, 1);
        host.input(c.selector, c.typed);
        EXPECT_EQ(cell_of(c.table, 1, c.key), c.typed) << c.key;
        // Tells a cell that holds empty text from one that was removed, which matters for the
        // emptied day. The local doc hides the fixture's method of that name, hence this->.
        EXPECT_TRUE(model::find_row(this->doc(), c.table, 1)->cells.contains(c.key));
        EXPECT_EQ(host.value(c.selector), c.typed);
    }
}

TEST_F(Panel, TheChoiceThatEqualsTheCellExactlyIsLitInItsTone) {
    struct Case {
        TableKind table;
        const char* key;
        const char* value;
        std::vector<std::string> classes;
    };
    const std::string off = "choice";
    // The match is exact: a lower-case done and a Lead with a blank before it light nothing, just
    // like an empty cell. The lit button gets choice-on and a tone that depends on the choice,
    // such as choice-good for Done and choice-warn for Proposal sent.
    const std::vector<Case> cases = {
        {TableKind::Goals, "status", "Done", {off, off, "choice choice-on choice-good", off}},
        {TableKind::Goals, "status", "done", {off, off, off, off}},
        {TableKind::Goals, "status", "Blocked", {off, off, off, "choice choice-on choice-bad"}},
        {TableKind::Goals, "status", "", {off, off, off, off}},
        {TableKind::Goals, "priority", "1", {"choice choice-on choice-neutral", off, off}},
        {TableKind::Contacts, "stage", "In conversation", {off, off, "choice choice-on choice-soft", off, off, off}},
        {TableKind::Contacts, "stage", "Proposal sent", {off, off, off, "choice choice-on choice-warn", off, off}},
        {TableKind::Contacts, "stage", " Lead", {off, off, off, off, off, off}},
    };
    for (const auto& c : cases) {
        Cockpit doc;
        doc.table(c.table).push_back(line(1, {{c.key, c.value}}));
        auto& host = start(std::move(doc));
        open(c.table, 1);
        const auto* column = model::find_column(c.table, c.key);
        // Turns the column's index into the position nth-child counts from 1: the status of a goal
        // is at index 5, so its field is number 6.
        std::size_t at = 0;
        for (std::size_t i = 0; i < model::columns(c.table).size(); ++i)
            if (model::columns(c.table)[i].key == c.key) at = i + 1;
        auto buttons = host.find_all(".detail-body > .field:nth-child(" + std::to_string(at) + ") .choices button");
        std::vector<std::string> classes, labels, expected_labels;
        for (DomNode* b : buttons) classes.push_back(b->attr("class").value_or(""));
        for (DomNode* b : buttons) labels.push_back(b->text());
        for (const auto& ch : column->choices) expected_labels.push_back(std::string(ch.text));
        EXPECT_EQ(classes, c.classes) << c.key << " = '" << c.value << "'";
        // The labels are compared with the schema's own choices, so a new choice needs no change
        // here, but the class lists in the cases need one more entry for it.
        EXPECT_EQ(labels, expected_labels);
    }
}

TEST_F(Panel, AChoiceClickWritesItsTextEvenWhenItIsAlreadyOn) {
    Cockpit doc;
    doc.goals = {line(1, {{"status", "To do"}})};
    start(std::move(doc));
    open(TableKind::Goals, 1);
    press("In progress");
    EXPECT_EQ(cell_of(TableKind::Goals, 1, "status"), "In progress");
    // The second press writes the same text once more and does not switch the choice off, so
    // pressing a lit choice is no way to empty the cell.
    press("In progress");
    EXPECT_EQ(cell_of(TableKind::Goals, 1, "status"), "In progress");
    EXPECT_EQ(writes(), 2u);
}

TEST_F(Panel, TheFollowUpDayHasOneQuickButtonForItsState) {
    Cockpit doc;
    doc.contacts = {line(2, {{"name", "Ann"}})};
    doc.actions = {line(3, {{"action", "Call"}, {"follow_up_on", "next week"}})};
    auto& host = start(std::move(doc));
    const std::string picker = ".detail-body > .field:nth-child(3) input[type=date]";
    // One selector serves both states, since the row holds a single button whose text depends on
    // the cell: In a week when it is empty, Clear when it holds something.
    const std::string quick = ".detail-body > .field:nth-child(3) .field-row button";
    open(TableKind::Contacts, 2);
    EXPECT_EQ(host.text(quick), "In a week");
    EXPECT_EQ(host.attr(quick, "title"), "Follow up a week from today");
    press("In a week");  // today is 2026-03-02
    EXPECT_EQ(cell_of(TableKind::Contacts, 2, "follow_up"), "2026-03-09");
    EXPECT_EQ(host.text(quick), "Clear");
    EXPECT_EQ(host.attr(quick, "title"), "Nothing to follow up any more");
    EXPECT_EQ(host.value(picker), "2026-03-09");
    press("Clear");
    EXPECT_EQ(cell_of(TableKind::Contacts, 2, "follow_up"), "");
    // Clear leaves an empty cell in place and does not remove it. The button goes by the text, so
    // it offers a week again just as it did when the cell was missing.
    EXPECT_TRUE(cockpit_.peek().contacts[0].cells.contains("follow_up"));
    EXPECT_EQ(host.text(quick), "In a week");
    EXPECT_EQ(host.value(picker), "");
    host.input(picker, "2026-04-01");
    EXPECT_EQ(host.text(quick), "Clear");
    host.input(picker, "");  // the picker cleared
    EXPECT_EQ(cell_of(TableKind::Contacts, 2, "follow_up"), "");
    EXPECT_EQ(host.text(quick), "In a week");

    // An action's follow-up column holding text that is not a day: Clear is offered.
    open(TableKind::Actions, 3);
    // This is the tenth field of an action. The button asks whether there is text and not whether
    // it is a valid day, so words such as next week can be cleared too.
    EXPECT_EQ(host.text(".detail-body > .field:nth-child(10) .field-row button"), "Clear");
    press("Clear");
    EXPECT_EQ(cell_of(TableKind::Actions, 3, "follow_up_on"), "");
}

TEST_F(Panel, InAWeekCountsFromTheDayThePanelLastRead) {
    Cockpit doc;
    doc.contacts = {line(2, {})};
    start(std::move(doc));
    open(TableKind::Contacts, 2);
    // The day changes after the panel was opened, so a date fixed at opening would give a wrong
    // answer. Seven days from 2026-12-30 also cross into the next year.
    ui_.today.set(day(2026, 12, 30));
    host_->settle();
    press("In a week");
    EXPECT_EQ(cell_of(TableKind::Contacts, 2, "follow_up"), "2027-01-06");
}

TEST_F(Panel, ContactAndMediaCellsShowOnlyTheirOwnEditors) {
    Cockpit doc;
    doc.actions = {line(1, {})};
    auto& host = start(std::move(doc));
    open(TableKind::Actions, 1);
    auto blocks = host.find_all(".detail-body > .field");
    ASSERT_EQ(blocks.size(), 10u);
    // These indexes count from 0, so 3 is the field that nth-child(4) selects. In both fields the
    // caption is a span and the control comes first in the row; for the contact that control is a
    // button.
    for (auto [at, control] : {std::pair{3u, "button"}, std::pair{4u, "select"}}) {  // contact, media
        DomNode* f = blocks[at];
        EXPECT_EQ(f->tag, "div");
        EXPECT_EQ(f->children[0]->tag, "span");
        EXPECT_EQ(f->children[1]->attr("class"), "field-row");
        EXPECT_EQ(f->children[1]->children[0]->tag, control);
    }
    EXPECT_EQ(blocks[3]->children[0]->text(), "Contact");
    EXPECT_EQ(blocks[4]->children[0]->text(), "Video or post");
}

TEST_F(Panel, AnEditOfALineThatHasGoneChangesNothing) {
    Cockpit doc;
    doc.goals = {line(1, {{"goal", "A"}})};
    auto& host = start(std::move(doc));
    open(TableKind::Goals, 1);
    // Batches are held before the row is removed, so the page keeps its old input and there is
    // still something to type into. Without the hold, settle would take the field off the page
    // first.
    host.hold_batches(true);
    cockpit_.write()->goals.clear();
    host.settle();
    host.input(".detail-body > .field:nth-child(3) input", "B");  // the page still shows it
    host.release_batches();
    // Settling again after the release lets the late edit run its course. It names a goal that is
    // gone, and must not bring the row back.
    host.settle();
    EXPECT_TRUE(cockpit_.peek().goals.empty());
}

}  // namespace
}  // namespace detail_test
