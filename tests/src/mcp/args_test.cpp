/*
 * Checks how the JSON arguments of a tool call become tables, line ids, days and cells, and the
 * exact wording of the error when they cannot. The larger tests are lists of cases in which one
 * text holds either the expected value or the expected error, so a wrong success and a wrong
 * failure both show as a difference in text. The ids and names come from small_cockpit in the
 * shared fixture. The media test also fills a cache that outlives it, and so empties it at the
 * end.
 */
#include "src/mcp/args.hpp"

#include <gtest/gtest.h>

#include "tests/src/mcp/fixture.hpp"

using nlohmann::json;
using namespace corvelo::mcp;
using namespace mcptest;
using corvelo::model::TableKind;

namespace {

std::string outcome(const auto& r) {
    if (r) return "ok";
    return r.error();
}

TEST(ToolArgs, RequiredTextAndTable) {
    struct Case {
        json args;
        std::string expected;  // table key or error
    };
    // A table is found by its key or its longer title, with outer spaces and case ignored and a
    // hyphen taken for a space: Weekly-Goals gives goals. A near miss such as signal is refused,
    // not guessed. Blank text, a number, null and arguments that are not an object all get the
    // same error as a missing table.
    const Case cases[] = {
        {json{{"table", "contacts"}}, "contacts"},
        {json{{"table", "  CONTACTS "}}, "contacts"},
        {json{{"table", " Weak Signals "}}, "signals"},
        {json{{"table", "Weekly-Goals"}}, "goals"},
        {json{{"table", "field progress"}}, "actions"},
        {json{{"table", "signal"}}, "no table signal; the tables are goals, actions, signals, questions, contacts"},
        {json{{"table", " deals "}}, "no table deals; the tables are goals, actions, signals, questions, contacts"},
        {json{{"table", "   "}}, "table is required"},
        {json{{"table", 3}}, "table is required"},
        {json{{"table", nullptr}}, "table is required"},
        {json::object(), "table is required"},
        {nullptr, "table is required"},
        {json::array({"contacts"}), "table is required"},
    };
    for (const auto& c : cases) {
        auto r = parse_table_arg(c.args);
        EXPECT_EQ(r ? std::string(corvelo::model::table_key(*r)) : r.error(), c.expected) << c.args.dump();
    }
    // Only the ends are trimmed; the space inside the path stays.
    EXPECT_EQ(required_text_arg(json{{"path", " /tmp/a b.csv "}}, "path").value(), "/tmp/a b.csv");
    EXPECT_EQ(required_text_arg(json{{"path", ""}}, "path").error(), "path is required");
}

TEST(ToolArgs, FindLine) {
    const auto c = small_cockpit();
    struct Case {
        TableKind table;
        json args;
        std::string expected;  // id or error
    };
    // An id has to be a whole, non-negative JSON number, so the text 11, -5 and 11.0 all count as
    // no id. Only contacts can also be found by name, and a name that reads as a number is tried
    // as an id first: +7 and 007 both give 7. A usable id beats the name even if no such line
    // exists, while an id of the wrong type is passed over, so the text 2 with Ann Lee gives
    // contact 1.
    const Case cases[] = {
        {TableKind::Goals, json{{"id", 11}}, "11"},
        {TableKind::Goals, json{{"id", 5}}, "goals has no line 5"},
        {TableKind::Goals, json{{"id", "11"}}, "id is required"},
        {TableKind::Goals, json{{"id", -5}}, "id is required"},
        {TableKind::Goals, json{{"id", 11.0}}, "id is required"},
        {TableKind::Goals, json{{"name", "Ann Lee"}}, "id is required"},
        {TableKind::Contacts, json{{"name", "7"}}, "7"},
        {TableKind::Contacts, json{{"name", "+7"}}, "7"},
        {TableKind::Contacts, json{{"name", "007"}}, "7"},
        {TableKind::Contacts, json{{"name", "  ann LEE "}}, "1"},
        {TableKind::Contacts, json{{"name", "Zed"}}, "no contact Zed; add it with add_line table contacts first"},
        {TableKind::Contacts, json{{"name", "   "}}, "give the contact's id or name"},
        {TableKind::Contacts, json{{"name", 7}}, "give the contact's id or name"},
        {TableKind::Contacts, json{{"id", 2}, {"name", "Ann Lee"}}, "2"},
        {TableKind::Contacts, json{{"id", 3}, {"name", "Ann Lee"}}, "contacts has no line 3"},
        {TableKind::Contacts, json{{"id", "2"}, {"name", "Ann Lee"}}, "1"},
    };
    for (const auto& k : cases) {
        auto r = find_line(c, k.table, k.args);
        EXPECT_EQ(r ? std::to_string(*r) : r.error(), k.expected) << k.args.dump();
    }
    // A contact whose name is another contact's id: the id wins, and the name still finds
    // the named one when no contact has that id.
    auto only_named = c;
    // Takes out contact 7, so the text 7 matches no id any more and falls through to contact 8,
    // which bears it as a name.
    only_named.contacts.erase(only_named.contacts.begin() + 2);
    EXPECT_EQ(find_line(only_named, TableKind::Contacts, json{{"name", "7"}}).value(), 8u);
}

TEST(ToolArgs, ParseDayAndChoice) {
    // A blank day is a valid value, the empty text, which lets a date be cleared.
    EXPECT_EQ(parse_day("  ").value(), "");
    EXPECT_EQ(parse_day(" 2025-03-05 ").value(), "2025-03-05");
    EXPECT_EQ(parse_day("5 Jan 2025").value(), "2025-01-05");
    // April has 30 days, so the date is refused. The message quotes the input untrimmed, hence the
    // doubled space after it.
    EXPECT_EQ(parse_day(" 31/04/2025 ").error(), " 31/04/2025  is not a day: write it YYYY-MM-DD");

    const auto& status = *corvelo::model::find_column(TableKind::Goals, "status");
    // Case and outer spaces are ignored and the answer is the listed spelling, so the stored cells
    // stay uniform. Part of a choice, such as Don, is not enough.
    EXPECT_EQ(choice_value(status, " done ").value(), "Done");
    EXPECT_EQ(choice_value(status, "in PROGRESS").value(), "In progress");
    EXPECT_EQ(choice_value(status, "").error(), "status is one of To do, In progress, Done, Blocked");
    EXPECT_EQ(choice_value(status, "Don").error(), "status is one of To do, In progress, Done, Blocked");
    const auto& goal = *corvelo::model::find_column(TableKind::Goals, "goal");
    // A column without choices hands the text back untouched, spaces included. The trimming seen
    // in the cell cases further down therefore happens in parse_cells.
    EXPECT_EQ(choice_value(goal, " as is ").value(), " as is ");
}

TEST(ToolArgs, ParseCells) {
    const auto c = small_cockpit();
    struct Case {
        TableKind table;
        json cells;
        std::string expected;  // pairs "key=value;" or the error
        // True when an existing line is changed; id then names that line, so that a contact can
        // keep its own name in another case without clashing with itself.
        bool update = false;
        corvelo::model::RowId id = 0;
    };
    // A week given as a plain number gets a W and at least two digits: 7 and +7 give W07, 123
    // gives W123. 4294967296 is 2^32, one more than 32 unsigned bits can hold, and stays as typed,
    // as do W7 and -7. Columns go by their exact key or by their title in any case, so next STEP
    // is found and NEXT is not. Null acts like empty text: it clears a goal, but a status refuses
    // it.
    const Case cases[] = {
        {TableKind::Goals, json{{"week", 7}}, "week=W07;"},
        {TableKind::Goals, json{{"week", "+7"}}, "week=W07;"},
        {TableKind::Goals, json{{"week", "123"}}, "week=W123;"},
        {TableKind::Goals, json{{"week", "W7"}}, "week=W7;"},
        {TableKind::Goals, json{{"week", "-7"}}, "week=-7;"},
        {TableKind::Goals, json{{"week", "4294967296"}}, "week=4294967296;"},
        {TableKind::Goals, json{{"priority", 2}}, "priority=2;"},
        {TableKind::Goals, json{{"status", "done"}}, "status=Done;"},
        {TableKind::Goals, json{{"Status", "blocked"}, {"next STEP", " x "}}, "status=Blocked;next=x;"},
        {TableKind::Goals, json{{"status", ""}}, "status is one of To do, In progress, Done, Blocked"},
        {TableKind::Goals, json{{"status", nullptr}}, "status is one of To do, In progress, Done, Blocked"},
        {TableKind::Goals, json{{"goal", nullptr}}, "goal=;"},
        {TableKind::Goals, json{{"goal", "  Ship  "}}, "goal=Ship;"},
        {TableKind::Goals, json{{"goal", json::array({1, "a"})}}, R"(goal: give text, not [1,"a"])"},
        {TableKind::Goals, json{{"goal", true}}, "goal: give text, not true"},
        {TableKind::Goals, json{{"comment", 2.5}, {"next", 2.0}}, "comment=2.5;next=2.0;"},
        {TableKind::Goals, json{{"NEXT", "x"}},
         "goals has no column NEXT; it has week, priority, goal, action, media, status, next, comment"},
        {TableKind::Signals, json{{"mood", "x"}},
         "signals has no column mood; it has date, signal, source, meaning, importance, action"},
        // the column is looked up before the value's type
        {TableKind::Signals, json{{"mood", true}},
         "signals has no column mood; it has date, signal, source, meaning, importance, action"},
        {TableKind::Actions, json{{"date", "5 Jan 2025"}}, "date=2025-01-05;"},
        {TableKind::Actions, json{{"date", "soon"}}, "soon is not a day: write it YYYY-MM-DD"},
        {TableKind::Actions, json{{"date", ""}}, "date=;"},
        {TableKind::Actions, json{{"follow_up_on", "12/03/2025"}}, "follow_up_on=2025-03-12;"},
        {TableKind::Actions, json{{"contact", "ann lee"}}, "contact=1;"},
        {TableKind::Actions, json{{"contact", 7}}, "contact=7;"},
        {TableKind::Actions, json{{"contact", "007"}}, "contact=7;"},
        {TableKind::Actions, json{{"contact", "Zed"}}, "no contact Zed; add it with add_line table contacts first"},
        {TableKind::Actions, json{{"contact", ""}}, "contact=;"},
        {TableKind::Actions, json{{"media", ""}}, "media=;"},
        {TableKind::Contacts, json{{"Name", "A"}, {"name", "B"}}, "name=A;name=B;"},
        // renaming: another contact's name is refused, its own in other case is not
        {TableKind::Contacts, json{{"name", "  BO chen "}}, "BO chen is already contact 2", true, 1},
        {TableKind::Contacts, json{{"name", "ANN LEE"}}, "name=ANN LEE;", true, 1},
        {TableKind::Contacts, json{{"name", ""}}, "name=;", true, 1},
        {TableKind::Contacts, json{{"name", "bo chen"}}, "name=bo chen;", false, 0},
        // only the first name pair is compared
        {TableKind::Contacts, json{{"Name", "Cy2"}, {"name", "bo chen"}}, "name=Cy2;name=bo chen;", true, 1},
        {TableKind::Contacts, json{{"Name", "bo chen"}, {"name", "Cy2"}}, "bo chen is already contact 2", true, 1},
        {TableKind::Goals, json::object(), ""},
    };
    for (const auto& k : cases) {
        // nlohmann::json keeps the keys of an object sorted, with capitals first, so Name comes
        // before name however a case is written. That decides which of the two is the first name
        // pair, the one compared with other contacts.
        auto r = parse_cells(c, k.table, json{{"cells", k.cells}}, k.update, k.id);
        std::string got;
        if (!r) got = r.error();
        else
            for (const auto& [key, v] : *r) got += key + "=" + v + ";";
        // The pairs are joined in the order returned, so the order and any repeated key are
        // checked along with the values.
        EXPECT_EQ(got, k.expected) << k.cells.dump();
    }
    // An empty object is accepted and gives no pairs, as the last case above shows; an empty array
    // is refused like the other types.
    for (const json& bad : {json(nullptr), json("x"), json::array(), json(3), json(true)})
        EXPECT_EQ(parse_cells(c, TableKind::Goals, json{{"cells", bad}}, false).error(),
                  "cells is required: an object of column key to value");
    EXPECT_EQ(parse_cells(c, TableKind::Goals, json::object(), false).error(),
              "cells is required: an object of column key to value");
}

TEST(ToolArgs, LineTitleIsTheTitleColumnsText) {
    EXPECT_EQ(line_title(TableKind::Contacts, Cells{{"name", "Ann"}, {"next", "x"}}), "Ann");
    // Without text in the title column the title is empty; no other cell takes its place.
    EXPECT_EQ(line_title(TableKind::Goals, Cells{{"action", "x"}}), "");
}

}  // namespace

#include "src/model/media_cache.hpp"

namespace {

TEST(ToolArgs, MediaCellsNameCachedItems) {
    appdeck::library::Item a;
    a.id = "q-1";
    a.app = "quillora";
    a.kind = appdeck::library::MediaKind::Blog;
    // The spaces and capitals are there on purpose: launch POST has to find this item all the
    // same.
    a.title = " Launch Post ";
    a.date = "2025-03-04";
    appdeck::library::Item b = a;
    b.id = "q-2";
    // The second item's title is the first one's id, so the text q-1 fits both of them.
    b.title = "q-1";
    corvelo::model::set_media_cache({a, b});
    const auto c = small_cockpit();
    auto media = [&](const json& v) {
        auto r = parse_cells(c, TableKind::Actions, json{{"cells", {{"media", v}}}}, false);
        // On success only the value of the first pair is returned, which is enough because each
        // call passes the media cell alone.
        return r ? (*r)[0].second : r.error();
    };
    EXPECT_EQ(media(" q-2 "), "q-2");
    EXPECT_EQ(media("q-1"), "q-1");  // an id wins over another item's title
    EXPECT_EQ(media("launch POST"), "q-1");
    EXPECT_EQ(media("Nope"), "nothing in the media library is called Nope; give the item's id (overview lists "
                             "this week's, Quillora's or Sheenly's list_media all of them)");
    // The cache outlives this test, so it is emptied to keep these items out of later ones.
    corvelo::model::set_media_cache({});
}

}  // namespace
