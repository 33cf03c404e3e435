// Putting one writer's changes onto the document another writer saved in between.
#include "src/model/merge.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "src/model/lines.hpp"
#include "tests/src/model/fixture.hpp"

using namespace corvelo::model;
using fixture::row;

namespace {

// The largest id is 4, so a line added on either side gets 5. The cases about clashing ids rely on
// this. Each call builds a new document, so the sides share nothing.
Cockpit base_doc() {
    Cockpit c;
    c.goals = {row(1, {{"goal", "Ship"}, {"status", "To do"}})};
    c.actions = {row(2, {{"action", "Call Ines"}, {"type", "Call"}})};
    c.contacts = {row(3, {{"name", "Ines"}, {"stage", "Lead"}}), row(4, {{"name", "Paul"}, {"stage", "Lead"}})};
    c.posts.since = "2025-03-03";
    c.posts.logged = {"p0"};
    return c;
}

using Change = std::function<void(Cockpit&)>;

// Adds the cell or replaces its text, and does nothing when no line has the id. A mistyped id in a
// case would therefore pass unnoticed here.
void set(Cockpit& c, TableKind t, RowId id, const char* key, const char* value) {
    for (Row& r : c.table(t))
        if (r.id == id) r.cells.insert_or_assign(key, value);
}

}  // namespace

TEST(MergeChanges, EveryChangeOfOneSideIsKeptAndTheLaterWinsOnlyACellBothChanged) {
    struct Case {
        const char* what;
        Change theirs, mine, expected;  // each applied to the base document
        // Cases that leave this out expect that no line of mine got a new id.
        std::vector<Renumbered> renumbered = {};
    };
    const Case cases[] = {
        {"nothing of mine: theirs as it is",
         [](Cockpit& c) { set(c, TableKind::Goals, 1, "status", "Done"); }, [](Cockpit&) {},
         [](Cockpit& c) { set(c, TableKind::Goals, 1, "status", "Done"); }},
        {"different lines",
         [](Cockpit& c) { set(c, TableKind::Contacts, 4, "stage", "Client"); },
         [](Cockpit& c) { set(c, TableKind::Contacts, 3, "next", "Call"); },
         [](Cockpit& c) {
             set(c, TableKind::Contacts, 4, "stage", "Client");
             set(c, TableKind::Contacts, 3, "next", "Call");
         }},
        {"different cells of one line",
         [](Cockpit& c) { set(c, TableKind::Contacts, 3, "stage", "Client"); },
         [](Cockpit& c) { set(c, TableKind::Contacts, 3, "next", "Call"); },
         [](Cockpit& c) {
             set(c, TableKind::Contacts, 3, "stage", "Client");
             set(c, TableKind::Contacts, 3, "next", "Call");
         }},
        {"one cell both changed: mine",
         [](Cockpit& c) { set(c, TableKind::Goals, 1, "status", "Done"); },
         [](Cockpit& c) { set(c, TableKind::Goals, 1, "status", "Doing"); },
         [](Cockpit& c) { set(c, TableKind::Goals, 1, "status", "Doing"); }},
        {"a cell I removed goes, one they removed stays gone",
         [](Cockpit& c) { c.contacts[0].cells.erase("stage"); },
         [](Cockpit& c) { c.goals[0].cells.erase("status"); },
         [](Cockpit& c) {
             // Both removals survive, because the other side still has each cell as in the base
             // and so made no change to it.
             c.contacts[0].cells.erase("stage");
             c.goals[0].cells.erase("status");
         }},
        {"an emptied cell is a change, not a removal",
         [](Cockpit&) {}, [](Cockpit& c) { set(c, TableKind::Goals, 1, "goal", ""); },
         [](Cockpit& c) { set(c, TableKind::Goals, 1, "goal", ""); }},
        {"a line they deleted that I changed stays deleted",
         [](Cockpit& c) { delete_row(c, TableKind::Contacts, 4); },
         [](Cockpit& c) { set(c, TableKind::Contacts, 4, "next", "Call"); },
         [](Cockpit& c) { delete_row(c, TableKind::Contacts, 4); }},
        {"a line I deleted that they changed stays deleted",
         [](Cockpit& c) { set(c, TableKind::Contacts, 4, "next", "Call"); },
         [](Cockpit& c) { delete_row(c, TableKind::Contacts, 4); },
         [](Cockpit& c) { delete_row(c, TableKind::Contacts, 4); }},
        {"both added a line with the same id: mine takes the next free one, after the line it follows",
         [](Cockpit& c) { add_row(c, TableKind::Contacts, {{"name", "Theirs"}}); },
         [](Cockpit& c) { add_row(c, TableKind::Contacts, {{"name", "Mine"}}); },
         [](Cockpit& c) {
             // Both sides gave their new contact id 5. Theirs is already saved and keeps it, and
             // mine becomes 6. Mine followed contact 4 in my document, so it goes right after 4
             // and before their 5.
             c.contacts.push_back(row(6, {{"name", "Mine"}}));
             c.contacts.push_back(row(5, {{"name", "Theirs"}}));
         },
         {{TableKind::Contacts, 5, 6}}},
        {"ids are unique across the tables",
         [](Cockpit& c) { add_row(c, TableKind::Goals, {{"goal", "Theirs"}}); },
         [](Cockpit& c) { add_row(c, TableKind::Questions, {{"question", "Mine"}}); },
         [](Cockpit& c) {
             // The two new lines are in different tables and still clash on 5, since ids are
             // shared by the whole document. Again mine is the one to move.
             c.goals.push_back(row(5, {{"goal", "Theirs"}}));
             c.questions.push_back(row(6, {{"question", "Mine"}}));
         },
         {{TableKind::Questions, 5, 6}}},
        {"a line I duplicated stays right after its source",
         [](Cockpit& c) { add_row(c, TableKind::Contacts, {{"name", "Theirs"}}); },
         [](Cockpit& c) { duplicate_row(c, TableKind::Contacts, 3); },
         [](Cockpit& c) {
             // My copy of contact 3 stood directly behind it with id 5. It keeps that place with
             // id 6, so the order is 3, 6, 4, 5.
             c.contacts.insert(c.contacts.begin() + 1, row(6, {{"name", "Ines"}, {"stage", "Lead"}}));
             c.contacts.push_back(row(5, {{"name", "Theirs"}}));
         },
         {{TableKind::Contacts, 5, 6}}},
        {"the post log: my since, what either side logged",
         [](Cockpit& c) { c.posts.logged.insert("p1"); },
         [](Cockpit& c) {
             c.posts.since = "2025-03-10";
             c.posts.logged.insert("p2");
         },
         [](Cockpit& c) {
             // The since day is a single value, and mine is the one that changed. The logged posts
             // are a set and are joined: p0 from the base, p1 from theirs and p2 from mine.
             c.posts.since = "2025-03-10";
             c.posts.logged.insert({"p1", "p2"});
         }},
        {"a post both logged gets one action, theirs",
         [](Cockpit& c) {
             add_row(c, TableKind::Actions, {{"type", "Post"}, {"media", "p1"}});
             c.posts.logged.insert("p1");
         },
         [](Cockpit& c) {
             // Same media and same id 5 as on their side. My action is left out instead of being
             // added as 6, so the result has one action for p1 and nothing is reported as
             // renumbered.
             add_row(c, TableKind::Actions, {{"type", "Post"}, {"media", "p1"}});
             c.posts.logged.insert("p1");
         },
         [](Cockpit& c) {
             add_row(c, TableKind::Actions, {{"type", "Post"}, {"media", "p1"}});
             c.posts.logged.insert("p1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cockpit theirs = base_doc(), mine = base_doc(), expected = base_doc();
        // The expected document is also made by a change to the base, so a case states just what
        // differs and the untouched lines are checked too.
        c.theirs(theirs);
        c.mine(mine);
        c.expected(expected);
        // Order matters: the base comes first, then mine, which wins a cell both changed, then
        // theirs.
        Merged got = merge_changes(base_doc(), mine, theirs);
        EXPECT_EQ(got.document, expected);
        // An entry holds the table, the id the line had in my document and the id it has now, as
        // in contacts 5 to 6. This lets a caller follow a line it still knows by the old id.
        EXPECT_EQ(got.renumbered, c.renumbered);
    }
}

TEST(MergeChanges, ChangesToDifferentLinesGiveTheSameDocumentInEitherOrder) {
    // The two changes touch no common line, although both touch the contacts table, and neither
    // adds a line.
    const Change one = [](Cockpit& c) {
        set(c, TableKind::Actions, 2, "result", "Good");
        set(c, TableKind::Contacts, 3, "stage", "In conversation");
    };
    const Change two = [](Cockpit& c) {
        set(c, TableKind::Contacts, 4, "next", "Send the offer");
        delete_row(c, TableKind::Goals, 1);
    };
    Cockpit a = base_doc(), b = base_doc();
    one(a);
    two(b);
    // Swapping the sides is harmless only under those conditions. If both changed one cell, the
    // side passed as mine would win, and if both added a line, the side passed as theirs would
    // keep the id.
    EXPECT_EQ(merge_changes(base_doc(), a, b).document, merge_changes(base_doc(), b, a).document);
}
