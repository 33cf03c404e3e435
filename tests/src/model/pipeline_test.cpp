/*
 * Checks what happens to a contact when one of its actions is edited through set_cell. An edit of
 * a trigger key runs a rule that finds the contact named by the action, may move its stage
 * forward, and may hand it the follow-up day and next step of its latest action. The tests write
 * some cells directly into the rows to prepare a state, since that runs no rule, and then make the
 * edit under test with set_cell. The remaining tests cover the order of a contact's history and
 * the stamps that tell whether cells changed.
 */
#include "src/model/pipeline.hpp"

#include <gtest/gtest.h>

#include "tests/src/model/fixture.hpp"

using namespace corvelo::model;
using namespace fixture;

namespace {

// Contact 3 with a stage, one described action 10 that names it.
Cockpit one_action(std::string stage, bool with_stage = true) {
    Cockpit c;
    Cells cc{{"name", "Claire"}};
    // Without the flag the cell is absent, which is a different state from a stage cell holding an
    // empty text.
    if (with_stage) cc["stage"] = std::move(stage);
    // Contact 4 is not named by the action, so a change there would mean the rule reached the
    // wrong line.
    c.contacts = {row(3, cc), row(4, {{"name", "Other"}, {"stage", "Lead"}})};
    c.actions = {row(10, {{"action", "Talked"}, {"contact", "3"}})};
    return c;
}

}  // namespace

TEST(Pipeline, StageMovesOnlyForward) {
    struct Case { std::string stage; bool with_stage; std::string type; std::string expect; };
    // A call or interview leads to In conversation, a sent message to Contacted, and a missing or
    // empty stage counts as lying before both. Stages outside the early steps, such as Not now,
    // and unknown spellings such as lead stay as they are. The type must match exactly too: call
    // in lower case moves nothing.
    const Case cases[] = {
        {"Lead", true, "Call", "In conversation"},
        {"Lead", true, "Interview", "In conversation"},
        {"Lead", true, "Message sent", "Contacted"},
        {"Contacted", true, "Call", "In conversation"},
        {"Contacted", true, "Message sent", "Contacted"},
        {"In conversation", true, "Message sent", "In conversation"},
        {"In conversation", true, "Call", "In conversation"},
        {"Proposal sent", true, "Call", "Proposal sent"},
        {"Client", true, "Message sent", "Client"},
        {"Not now", true, "Interview", "Not now"},
        {"lead", true, "Call", "lead"},
        {"", true, "Message sent", "Contacted"},
        {"", false, "Call", "In conversation"},
        {"Lead", true, "Other", "Lead"},
        {"Lead", true, "call", "Lead"},
        {"Lead", true, "", "Lead"},
    };
    for (const auto& k : cases) {
        Cockpit c = one_action(k.stage, k.with_stage);
        set_cell(c, TableKind::Actions, 10, "type", k.type);
        EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "stage"), k.expect) << k.stage << " / " << k.type;
        EXPECT_EQ(cell_of(c, TableKind::Contacts, 4, "stage"), "Lead");
    }
    // Never back: a call, then other.
    Cockpit c = one_action("Lead");
    set_cell(c, TableKind::Actions, 10, "type", "Call");
    set_cell(c, TableKind::Actions, 10, "type", "Other");
    // Taken alone this would ask for Contacted, but that lies before In conversation, so the stage
    // stays.
    set_cell(c, TableKind::Actions, 10, "type", "Message sent");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "stage"), "In conversation");
}

TEST(Pipeline, RuleNeedsDescriptionContactAndTriggerKey) {
    Cockpit c = one_action("Lead");
    // A description made of blanks counts as empty, and the no-break space U+00A0 is one of those
    // blanks, so the call does not move the stage.
    c.actions[0].cells["action"] = " \u00A0 ";
    set_cell(c, TableKind::Actions, 10, "type", "Call");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "stage"), "Lead");

    // A contact cell written another way still finds the contact.
    c = one_action("Lead");
    c.actions[0].cells["contact"] = "+3";
    set_cell(c, TableKind::Actions, 10, "type", "Call");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "stage"), "In conversation");

    // Moving the action to another contact leaves the first as it was.
    c = one_action("Lead");
    // Written past set_cell, so no rule runs yet. The stage moves when the contact cell is set
    // below, which shows that contact is a trigger key as well.
    c.actions[0].cells["type"] = "Call";
    set_cell(c, TableKind::Actions, 10, "contact", "4");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "stage"), "Lead");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 4, "stage"), "In conversation");
    set_cell(c, TableKind::Actions, 10, "contact", "");
    EXPECT_EQ(cell_of(c, TableKind::Actions, 10, "contact"), "");
    // cell_of gives an empty text for an absent cell too, so a separate look is needed to see that
    // clearing a cell keeps it.
    EXPECT_TRUE(has_cell(c, TableKind::Actions, 10, "contact"));

    // Non-trigger keys and other tables touch nothing else.
    for (std::string key : {"media", "target", "result", "learned", "Type", "other"}) {
        Cockpit d = one_action("Lead");
        // With a call and a follow-up day in place, a run of the rule would change contact 3.
        // Equality with the copy therefore shows that the rule did not run. Type and other are not
        // column keys, yet their cells are stored.
        d.actions[0].cells["type"] = "Call";
        d.actions[0].cells["follow_up_on"] = "2025-03-10";
        Cockpit before = d;
        set_cell(d, TableKind::Actions, 10, key, "v");
        before.actions[0].cells[key] = "v";
        EXPECT_EQ(d, before) << key;
    }
    Cockpit e = one_action("Lead");
    e.goals = {row(1)};
    Cockpit before = e;
    // An edit that names an unknown line is dropped whole: no line is created and no contact is
    // touched.
    set_cell(e, TableKind::Goals, 2, "goal", "x");  // no such line
    set_cell(e, TableKind::Actions, 99, "type", "Call");
    EXPECT_EQ(e, before);
    set_cell(e, TableKind::Contacts, 3, "stage", "Client");
    // The link works one way: editing a contact's stage writes nothing back to its actions.
    EXPECT_EQ(e.actions, before.actions);
}

// Mind the key names, which shift between the tables: follow_up_on of an action goes to follow_up
// of the contact, and follow_up of an action goes to next of the contact. Both are taken when the
// edited action is the latest one by date.
TEST(Pipeline, LatestActionHandsFollowUpAndNextStep) {
    auto make = [] {
        Cockpit c;
        c.contacts = {row(3, {{"name", "Claire"}, {"stage", "Client"}, {"follow_up", "old"}, {"next", "keep"}})};
        c.actions = {row(10, {{"action", "first"}, {"contact", "3"}, {"date", "2025-03-01"}}),
                     row(11, {{"action", "second"}, {"contact", "3"}, {"date", "2025-03-05"}})};
        return c;
    };
    Cockpit c = make();
    // Action 10 is from March 1 and action 11 from March 5, so 10 is not the latest and its day
    // stays with it.
    set_cell(c, TableKind::Actions, 10, "follow_up_on", "2025-03-09");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "follow_up"), "old");
    set_cell(c, TableKind::Actions, 11, "follow_up_on", "2025-03-10");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "follow_up"), "2025-03-10");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "next"), "keep");  // empty follow_up: next untouched
    // The older one becomes the latest by its new date, in the same call.
    set_cell(c, TableKind::Actions, 10, "date", "2025-03-06");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "follow_up"), "2025-03-09");
    // An empty follow-up day leaves the contact alone.
    set_cell(c, TableKind::Actions, 10, "follow_up_on", "");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "follow_up"), "2025-03-09");

    // Equal dates: either one counts as the latest.
    c = make();
    c.actions[0].cells["date"] = "2025-03-05";
    // The text is handed on as it is, without a check that it is a date.
    set_cell(c, TableKind::Actions, 10, "follow_up_on", "x-day");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "follow_up"), "x-day");

    // Trimmed next step with the follow-up day.
    c = make();
    c.actions[1].cells["follow_up"] = "  call back \n";
    c.actions[1].cells["follow_up_on"] = "2025-03-10";
    // The cell already holds this text, yet the rule still runs and hands over both values. The
    // blanks and the line end are cut for the contact's next step.
    set_cell(c, TableKind::Actions, 11, "follow_up", "  call back \n");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "follow_up"), "2025-03-10");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "next"), "call back");
}

TEST(Pipeline, UndatedActionsAndOtherIdForms) {
    Cockpit c;
    c.contacts = {row(3, {{"name", "Claire"}})};
    c.actions = {row(10, {{"action", "a"}, {"contact", "3"}}), row(11, {{"action", "b"}, {"contact", "3"}, {"date", "2025-03-01"}})};
    // An action without a date ranks behind a dated one, so action 10 is not the latest and the
    // contact gets no day.
    set_cell(c, TableKind::Actions, 10, "follow_up_on", "2025-04-01");
    EXPECT_EQ(cell_of(c, TableKind::Contacts, 3, "follow_up"), "");

    Cockpit d;
    d.contacts = {row(3, {{"name", "Claire"}})};
    d.actions = {row(10, {{"action", "a"}, {"contact", "3"}}), row(11, {{"action", "b"}, {"contact", "3"}})};
    // With no dates at all the two actions tie, and each of them counts as the latest when it is
    // edited.
    set_cell(d, TableKind::Actions, 10, "follow_up_on", "2025-04-01");
    EXPECT_EQ(cell_of(d, TableKind::Contacts, 3, "follow_up"), "2025-04-01");
    set_cell(d, TableKind::Actions, 11, "follow_up_on", "2025-04-02");
    EXPECT_EQ(cell_of(d, TableKind::Contacts, 3, "follow_up"), "2025-04-02");

    // "+3" is not part of the history: alone, it is never the latest.
    Cockpit e;
    e.contacts = {row(3, {{"name", "Claire"}})};
    // The two lookups differ: finding the contact reads +3 as the number 3, while the history
    // compares the cell with the text 3.
    e.actions = {row(10, {{"action", "a"}, {"contact", "+3"}, {"date", "2025-03-01"}})};
    set_cell(e, TableKind::Actions, 10, "follow_up_on", "2025-04-01");
    EXPECT_FALSE(has_cell(e, TableKind::Contacts, 3, "follow_up"));
}

TEST(Pipeline, ActionsForContactLatestFirst) {
    Cockpit c;
    c.contacts = {row(3)};
    c.actions = {row(1, {{"contact", "3"}}), row(2, {{"contact", "3"}, {"date", "2025-03-01"}}),
                 row(3, {{"contact", "3"}, {"date", "2025-03-05"}}), row(4, {{"contact", "03"}, {"date", "2025-03-09"}}),
                 row(5, {{"contact", "3"}, {"date", "2025-03-05"}}), row(6, {{"date", "2025-03-07"}})};
    std::vector<RowId> got;
    for (const Row& r : actions_for_contact(c, 3)) got.push_back(r.id);
    // Actions 3 and 5 share March 5 and keep their table order, 2 is older, and 1 has no date and
    // goes last. Action 4 is left out because 03 is not the text 3, and 6 names no contact.
    EXPECT_EQ(got, (std::vector<RowId>{3, 5, 2, 1}));
    EXPECT_TRUE(actions_for_contact(c, 99).empty());
}

// Typing in a latest action runs the rule at every keystroke: the contact's day and step are
// written again with the texts they hold, which leaves the contact unchanged, stamp included.
// A cell written with new text, or an empty cell where there was none, is a change.
TEST(Pipeline, WritingTheTextACellHoldsChangesNothing) {
    Cockpit c = one_action("Lead");
    set_cell(c, TableKind::Actions, 10, "follow_up_on", "2025-03-12");
    set_cell(c, TableKind::Actions, 10, "follow_up", "Send the deck");
    ASSERT_EQ(cell(c.contacts[0], "follow_up"), "2025-03-12");
    ASSERT_EQ(cell(c.contacts[0], "next"), "Send the deck");
    const Cockpit before = c;
    // Taken before the edit: the stamp changes when the cells change, so an equal stamp later
    // means that nothing was written as new.
    const auto contact_stamp = c.contacts[0].cells.stamp();
    // The description is a trigger key, so the rule runs and writes the same day and step to the
    // contact again.
    set_cell(c, TableKind::Actions, 10, "action", "Talked more");
    EXPECT_EQ(c.contacts[0].cells.stamp(), contact_stamp);
    EXPECT_EQ(c.contacts, before.contacts);
    EXPECT_NE(c.actions[0].cells.stamp(), before.actions[0].cells.stamp());

    const auto action_stamp = c.actions[0].cells.stamp();
    set_cell(c, TableKind::Actions, 10, "action", "Talked more");
    EXPECT_EQ(c.actions[0].cells.stamp(), action_stamp);
    // An empty text is still new where no cell existed. notes is not a column of actions, and the
    // cell is kept all the same.
    set_cell(c, TableKind::Actions, 10, "notes", "");
    EXPECT_EQ(cell(c.actions[0], "notes"), "");
    EXPECT_TRUE(c.actions[0].cells.contains("notes"));
}
