/*
 * Calls the cockpit tools and compares their answers, their error texts and the cockpit they leave
 * behind. Tests go through run when one string is enough and use call_cockpit_tool directly when
 * they need fields or must tell success from refusal. The current day is passed in, so weeks and
 * due dates do not depend on the clock. The cockpit is built anew for each test, while the media
 * cache lives outside it and is emptied before each one. Expected JSON has its keys in
 * alphabetical order, because nlohmann::json dumps objects that way.
 */
#include "src/mcp/tools.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "appdeck/src/mcp/json_line.hpp"
#include "src/mcp/args.hpp"
#include "src/mcp/cycle.hpp"
#include "src/model/csv_export.hpp"
#include "src/model/csv_import.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"
#include "tests/src/mcp/fixture.hpp"
#include "tests/support/temp_env.hpp"

using nlohmann::json;
using namespace corvelo::mcp;
using namespace mcptest;
using corvelo::model::TableKind;

namespace {

// The answer as compact JSON, or the error text.
std::string run(Cockpit& c, std::string_view tool, const json& args, Day today = kWednesday) {
    // Success and refusal both come back as a plain string, so a single comparison can check
    // either. Nothing but the text tells them apart.
    auto r = call_cockpit_tool(c, tool, args, today);
    return r ? r->dump() : r.error();
}

// googletest builds a new object of this class for each test, so lines added or deleted in one
// test do not reach the next. Within a test the changes pile up, and later ids and counts rely on
// that.
class Tools : public ::testing::Test {
protected:
    // The cache is not part of the cockpit, so items set by an earlier test would otherwise still
    // be found here.
    void SetUp() override { corvelo::model::set_media_cache({}); }
    Cockpit c = small_cockpit();
};

// Tool names match exactly: a capital letter, a trailing space or an empty name is no tool, and
// the refusal repeats the name unchanged.
TEST_F(Tools, UnknownNamesAreRefusedAsSent) {
    for (const char* name : {"Overview", "overview ", "", "list"})
        EXPECT_EQ(run(c, name, json::object()), std::string("no tool ") + name);
}

TEST_F(Tools, OverviewCountsThisWeek) {
    // An argument the tool does not know is ignored, not refused. Further down, null serves as the
    // arguments too.
    json o = json::parse(run(c, "overview", json{{"ignored", 1}}));
    EXPECT_EQ(o["today"], "2025-03-05");
    EXPECT_EQ(o["week"], "W10");
    // Goals 10 and 11 belong to W10 and give one Done and one To do. Goal 12 is also Done but
    // belongs to W7, so it stays out. A status without goals is still listed, with 0.
    EXPECT_EQ(o["this_weeks_priorities"].dump(), R"({"Blocked":0,"Done":1,"In progress":0,"To do":1})");
    EXPECT_EQ(o["pipeline"].dump(),
              R"({"Client":1,"Contacted":1,"In conversation":0,"Lead":2,"Not now":0,"Proposal sent":0})");
    // Due by Sunday the 9th are contact 1 on the 4th, action 23 on the 5th and action 21 on the
    // 6th; contact 7 on the 20th is too late. Of the three, one lies before today and is overdue.
    EXPECT_EQ(o["follow_ups_due_by_sunday"], 3);
    EXPECT_EQ(o["follow_ups_overdue"], 1);
    EXPECT_EQ(o["this_weeks_content"].dump(), R"({"items":[],"more":0})");
    // A wrong count ends the test here, before the lines below index into the array. The order
    // matters as well: goals come first and contacts last.
    ASSERT_EQ(o["tables"].size(), 5u);
    const json& goals = o["tables"][0];
    EXPECT_EQ(goals["table"], "goals");
    EXPECT_EQ(goals["title"], "Weekly goals");
    EXPECT_EQ(goals["answers"], "What did I mean to do?");
    EXPECT_EQ(goals["lines"], 3);
    EXPECT_EQ(goals["filter_column"], "status");
    EXPECT_EQ(goals["columns"][0].dump(), R"({"choices":null,"key":"week","kind":"week, e.g. W46","label":"Week"})");
    EXPECT_EQ(goals["columns"][1].dump(), R"({"choices":["1","2","3"],"key":"priority","kind":"one of choices","label":"Priority"})");
    EXPECT_EQ(o["tables"][4]["filter_column"], "stage");

    // On a Sunday the week ends today.
    json sunday = json::parse(run(c, "overview", nullptr, 2025y / 3 / 9));
    // All three due dates have passed by the 9th and still count, while the 20th stays out.
    EXPECT_EQ(sunday["follow_ups_due_by_sunday"], 3);
}

TEST_F(Tools, OverviewContentOfTheWeek) {
    using appdeck::library::Item;
    using appdeck::library::MediaKind;
    using appdeck::library::MediaStatus;
    std::vector<Item> items;
    auto item = [](std::string id, std::string date) {
        Item it;
        it.id = std::move(id);
        it.app = "library";
        it.kind = MediaKind::Video;
        it.title = "T " + it.id;
        it.status = MediaStatus::Planned;
        it.date = std::move(date);
        return it;
    };
    // These two sit just outside the week: Monday the 10th is the day after it ends, and 23:00 on
    // Sunday the 2nd is an hour before it starts. Neither may show up in the totals below.
    items.push_back(item("next-monday", "2025-03-10"));
    items.push_back(item("last-sunday", "2025-03-02T23:00"));
    // i % 7 spreads 31 items over the 3rd to the 9th: w00 falls on the 3rd, w06 on the 9th and w07
    // on the 3rd again. The day stays a single digit, since 3 + 6 is 9, so the fixed 0 before it
    // holds.
    for (int i = 0; i < 31; ++i) items.push_back(item(fmt::format("w{:02}", i), fmt::format("2025-03-0{}T{:02}:00", 3 + i % 7, i)));
    corvelo::model::set_media_cache(items);
    json o = json::parse(run(c, "overview", nullptr));
    // The list stops at 30 items and the rest is only counted: 31 in the week give 30 items and
    // more 1.
    EXPECT_EQ(o["this_weeks_content"]["items"].size(), 30u);
    EXPECT_EQ(o["this_weeks_content"]["more"], 1);
    EXPECT_EQ(o["this_weeks_content"]["items"][0].dump(),
              R"({"date":"2025-03-03T00:00","media_id":"w00","status":"planned","title":"T w00","what":"Video"})");
    // Dropping w30 leaves exactly 30 in the week, so the list is still full but more falls to 0.
    items.pop_back();
    corvelo::model::set_media_cache(items);
    o = json::parse(run(c, "overview", nullptr));
    EXPECT_EQ(o["this_weeks_content"]["items"].size(), 30u);
    EXPECT_EQ(o["this_weeks_content"]["more"], 0);
}

// The filter is trimmed and compared without regard to case, and a blank one counts as none. A bad
// filter is reported before a misplaced contact. The contact may be a name or an id, so +1 means
// contact 1. Text search sees the contact's name as shown: ANN LEE finds action 20, whose own text
// lacks it, while the dangling id 99 finds nothing.
TEST_F(Tools, ListLinesFiltersAndLimits) {
    struct Case {
        json args;
        std::string expected;  // "matching/shown: ids" or the error
    };
    // A limit of 0 is raised to 1, so one line is shown. A string, a negative number or 1.0, which
    // JSON holds as floating point, counts as no limit given. Matching lines are counted before
    // the limit applies, hence 4/2 for a limit of 2.
    const Case cases[] = {
        {json{{"table", "actions"}}, "4/4: 20 21 22 23"},
        {json{{"table", "actions"}, {"limit", 0}}, "4/1: 20"},
        {json{{"table", "actions"}, {"limit", 2}}, "4/2: 20 21"},
        {json{{"table", "actions"}, {"limit", 500}}, "4/4: 20 21 22 23"},
        {json{{"table", "actions"}, {"limit", "1"}}, "4/4: 20 21 22 23"},
        {json{{"table", "actions"}, {"limit", 1.0}}, "4/4: 20 21 22 23"},
        {json{{"table", "actions"}, {"limit", -3}}, "4/4: 20 21 22 23"},
        {json{{"table", "goals"}, {"filter", " done "}}, "2/2: 10 12"},
        {json{{"table", "goals"}, {"filter", "  "}}, "3/3: 10 11 12"},
        {json{{"table", "goals"}, {"filter", "later"}, {"contact", "Ann Lee"}},
         "status is one of To do, In progress, Done, Blocked"},
        {json{{"table", "goals"}, {"filter", "done"}, {"contact", "Ann Lee"}}, "contact filters the actions table only"},
        {json{{"table", "actions"}, {"contact", "ANN LEE"}}, "2/2: 20 21"},
        {json{{"table", "actions"}, {"contact", "+1"}}, "2/2: 20 21"},
        {json{{"table", "actions"}, {"contact", "Zed"}}, "no contact Zed; add it with add_line table contacts first"},
        {json{{"table", "actions"}, {"text", "ANN LEE"}}, "2/2: 20 21"},
        {json{{"table", "actions"}, {"text", "ann"}, {"limit", 1}}, "2/1: 20"},
        {json{{"table", "actions"}, {"text", "99"}}, "0/0: "},
        {json{{"table", "contacts"}, {"filter", "lead"}, {"text", "7"}}, "1/1: 8"},
        {json{{"table", "deals"}}, "no table deals; the tables are goals, actions, signals, questions, contacts"},
    };
    for (const auto& k : cases) {
        auto r = call_cockpit_tool(c, "list_lines", k.args, kWednesday);
        std::string got;
        if (!r) {
            got = r.error();
        } else {
            std::vector<int> ids;
            // The ids keep the order of the answer, so the joined string checks the order as well
            // as the selection.
            for (const auto& l : (*r)["lines"]) ids.push_back(l["id"].get<int>());
            got = fmt::format("{}/{}: {}", (*r)["matching"].get<int>(), (*r)["shown"].get<int>(), fmt::join(ids, " "));
            // Parsing the table argument again is sound on this branch, because the tool has just
            // accepted the same argument.
            EXPECT_EQ((*r)["table"], corvelo::model::table_key(*parse_table_arg(k.args)));
        }
        EXPECT_EQ(got, k.expected) << k.args.dump();
    }
}

TEST_F(Tools, GetLineShowsNamesAndActions) {
    // A contact's actions come newest first: 21 of 3 March before 20 of 1 March. The blank
    // follow_up of action 21 is shown here with its spaces, whereas follow_ups answers null for
    // it.
    EXPECT_EQ(run(c, "get_line", json{{"table", "contacts"}, {"name", "ann lee"}}),
              R"({"actions":[{"action":"Call with Ann","contact":"Ann Lee","contact_id":1,"date":"2025-03-03",)"
              R"("follow_up":"   ","follow_up_on":"2025-03-06","id":21,"type":"Call"},{"action":"First message",)"
              R"("contact":"Ann Lee","contact_id":1,"date":"2025-03-01","id":20,"type":"Message sent"}],)"
              R"("follow_up":"2025-03-04","id":1,"name":"Ann Lee","next":"Call her","stage":"Lead"})");
    // A contact without actions gets an empty array, so the key is present either way.
    EXPECT_EQ(run(c, "get_line", json{{"table", "contacts"}, {"id", 2}}),
              R"({"actions":[],"id":2,"name":"Bo Chen","stage":"Client"})");
    // a contact cell naming a deleted contact shows neither the name nor the id
    EXPECT_EQ(run(c, "get_line", json{{"table", "actions"}, {"id", 22}}),
              R"({"action":"Gone contact","date":"2025-03-02","id":22,"type":"Other"})");
    EXPECT_EQ(run(c, "get_line", json{{"table", "goals"}, {"id", 5}}), "goals has no line 5");
    EXPECT_EQ(run(c, "get_line", json{{"table", "contacts"}}), "give the contact's id or name");

    // The media cell holds an item id that is looked up in the cache when the line is read. With
    // an empty cache the answer is a fixed text; once the item is cached, the same unchanged cell
    // gives an object.
    c.goals[0].cells["media"] = "gone-item";
    EXPECT_EQ(json::parse(run(c, "get_line", json{{"table", "goals"}, {"id", 10}}))["media"], "No longer in the library");
    appdeck::library::Item it;
    it.id = "gone-item";
    it.app = "quillora";
    it.kind = appdeck::library::MediaKind::Social;
    // For a social item the network goes into the wording, so linkedin gives "LinkedIn post".
    it.network = "linkedin";
    it.title = "Launch post";
    it.status = appdeck::library::MediaStatus::Published;
    it.date = "2025-03-04T09:00";
    it.url = "";
    corvelo::model::set_media_cache({it});
    EXPECT_EQ(json::parse(run(c, "get_line", json{{"table", "goals"}, {"id", 10}}))["media"].dump(),
              R"({"date":"2025-03-04T09:00","media_id":"gone-item","status":"published","title":"Launch post",)"
              R"("url":"","what":"LinkedIn post"})");
}

TEST_F(Tools, FollowUps) {
    // With 0 days the span ends today, yet the overdue line of the 4th stays in. Lines are sorted
    // by due date. The contact is null for a contact's own line and for action 23, which names
    // none.
    EXPECT_EQ(run(c, "follow_ups", json{{"days", 0}}),
              R"({"follow_ups":[{"contact":null,"due":"2025-03-04","id":1,"table":"contacts","title":"Ann Lee",)"
              R"("urgency":"Overdue","what":"Call her"},{"contact":null,"due":"2025-03-05","id":23,"table":"actions",)"
              R"("title":"Read a book","urgency":"Today","what":"Summarise"}],"through":"2025-03-05","today":"2025-03-05"})");
    // Without days the span runs to Sunday the 9th, which brings in action 21 of the 6th. Its
    // follow-up text is only spaces, so what is null.
    json week = json::parse(run(c, "follow_ups", json::object()));
    EXPECT_EQ(week["through"], "2025-03-09");
    ASSERT_EQ(week["follow_ups"].size(), 3u);
    EXPECT_EQ(week["follow_ups"][2].dump(),
              R"({"contact":"Ann Lee","due":"2025-03-06","id":21,"table":"actions","title":"Call with Ann",)"
              R"("urgency":"Later this week","what":null})");
    struct Case {
        json days;
        std::string through_or_error;
    };
    // A fraction, a string or null counts as days not given and leads to Sunday. Whole numbers are
    // used or refused, not clamped: 100 days are 26 left in March, 30 in April, 31 in May and 13
    // in June. The largest unsigned value would turn into -1 as a signed number and get the wrong
    // message, so it has its own case.
    const Case cases[] = {
        {3.5, "2025-03-09"},
        {"3", "2025-03-09"},
        {nullptr, "2025-03-09"},
        {100, "2025-06-13"},
        {-1, "days counts forward from today: 0 or more"},
        {json(std::uint64_t{18446744073709551615u}), "days 18446744073709551615 reaches past the year 9999"},
        {json(std::uint64_t{3000000}), "days 3000000 reaches past the year 9999"},
    };
    for (const auto& k : cases) {
        auto r = call_cockpit_tool(c, "follow_ups", json{{"days", k.days}}, kWednesday);
        EXPECT_EQ(r ? (*r)["through"].get<std::string>() : r.error(), k.through_or_error) << k.days.dump();
    }
}

TEST_F(Tools, AddLine) {
    const std::string contacts_cols = "name, next, follow_up, stage, about, source, link, email, notes";
    struct Case {
        json args;
        std::string expected;
    };
    // An unknown column is reported ahead of the missing name, and before its value 1 is judged.
    // Names are compared without regard to case, but the message keeps the spelling that was sent.
    const Case refusals[] = {
        {json{{"table", "contacts"}, {"cells", json::object()}}, "a contact needs a name: cells.name"},
        {json{{"table", "contacts"}, {"cells", {{"name", "  "}}}}, "a contact needs a name: cells.name"},
        {json{{"table", "contacts"}, {"cells", {{"name", "ann LEE"}}}},
         "ann LEE is already a contact, id 1: update_line it instead"},
        {json{{"table", "contacts"}, {"cells", {{"mood", 1}}}}, "contacts has no column mood; it has " + contacts_cols},
        {json{{"table", "contacts"}}, "cells is required: an object of column key to value"},
    };
    // A refusal must leave no trace in the cockpit, so its whole state is kept for comparison.
    const Cockpit before = c;
    for (const auto& k : refusals) EXPECT_EQ(run(c, "add_line", k.args), k.expected) << k.args.dump();
    EXPECT_EQ(c, before);

    // Without cells the goal gets priority 1, status To do and the current week. Its id is one
    // above the highest in the fixture.
    EXPECT_EQ(run(c, "add_line", json{{"table", "goals"}, {"cells", json::object()}}),
              R"({"id":41,"priority":"1","status":"To do","week":"W10"})");
    // A week sent as an empty string is a decision, so the default does not replace it: the cell
    // is stored empty and left out of the answer. The table is found by its title as well as by
    // its key, and the goal text is trimmed.
    EXPECT_EQ(run(c, "add_line", json{{"table", "Weekly goals"}, {"cells", {{"week", ""}, {"goal", " G "}}}}),
              R"({"goal":"G","id":42,"priority":"1","status":"To do"})");
    EXPECT_EQ(c.goals.back().cells.at("week"), "");

    // an action naming a contact moves the contact along; the answer shows the action only
    EXPECT_EQ(run(c, "add_line", json{{"table", "actions"}, {"cells", {{"action", "Call"}, {"contact", "cy"}, {"type", "call"}}}}),
              R"({"action":"Call","contact":"Cy","contact_id":7,"date":"2025-03-05","id":43,"type":"Call"})");
    // Contact 7 started as Contacted; an action of type Call is what moves it to In conversation.
    EXPECT_EQ(corvelo::model::find_row(c, TableKind::Contacts, 7)->cells.at("stage"), "In conversation");
}

TEST_F(Tools, UpdateAndDeleteLine) {
    // The column and the choice are matched without regard to case and stored as stage and
    // "Proposal sent". Unlike get_line, the answer carries no list of actions.
    EXPECT_EQ(run(c, "update_line", json{{"table", "contacts"}, {"name", "Ann Lee"}, {"cells", {{"Stage", "proposal SENT"}}}}),
              R"({"follow_up":"2025-03-04","id":1,"name":"Ann Lee","next":"Call her","stage":"Proposal sent"})");
    const Cockpit before = c;
    EXPECT_EQ(run(c, "update_line", json{{"table", "contacts"}, {"id", 1}, {"cells", {{"name", "BO CHEN"}}}}),
              "BO CHEN is already contact 2");
    // JSON objects are walked in key order, so name comes before stage. Storing cells one by one
    // would already have renamed the contact when the bad stage turned up; the comparison below
    // shows that an update applies whole or not at all.
    EXPECT_EQ(run(c, "update_line", json{{"table", "contacts"}, {"id", 1}, {"cells", {{"stage", ""}, {"name", "X"}}}}),
              "stage is one of Lead, Contacted, In conversation, Proposal sent, Client, Not now");
    EXPECT_EQ(run(c, "update_line", json{{"table", "goals"}, {"id", 10}}),
              "cells is required: an object of column key to value");
    EXPECT_EQ(c, before);
    // An empty object is a valid update that changes nothing, while missing cells are refused.
    EXPECT_EQ(run(c, "update_line", json{{"table", "goals"}, {"id", 10}, {"cells", json::object()}}),
              R"({"goal":"Ship the pilot","id":10,"priority":"1","status":"Done","week":"W10"})");
    EXPECT_EQ(c, before);

    EXPECT_EQ(run(c, "delete_line", json{{"table", "contacts"}, {"name", "ann lee"}}),
              R"({"deleted":1,"table":"contacts","was":"Ann Lee"})");
    // Deleting a contact keeps its actions and takes the contact cell out of them, as the id would
    // otherwise point to nobody.
    EXPECT_EQ(c.actions.size(), 4u);
    EXPECT_FALSE(c.actions[0].cells.contains("contact"));
    // This line is put straight into the table without a question cell, which is where the answer
    // takes its "was" from, so that comes out empty.
    c.questions.push_back(row(44, {{"why", "x"}}));
    EXPECT_EQ(run(c, "delete_line", json{{"table", "questions"}, {"id", 44}}),
              R"({"deleted":44,"table":"questions","was":""})");
    EXPECT_EQ(run(c, "delete_line", json{{"table", "questions"}, {"id", 44}}), "questions has no line 44");
}

// The table is judged first: goals with id 999 is refused for having no follow-up date, not for
// the missing line.
TEST_F(Tools, SetFollowUp) {
    struct Case {
        json args;
        std::string expected;  // "date|what" of contact 1, or the error
    };
    // A done of true wins over in_days and clears the date; false counts as not given. Whole
    // in_days count from the 5th: 7 gives the 12th and -2 the 3rd, while 7.5, 7.0 and "7" are
    // passed over. 12/03/2025 is read with the day first, and an empty date clears. The text in
    // what is trimmed, and a blank one leaves the old next step alone.
    const Case cases[] = {
        {json{{"table", "goals"}, {"id", 999}}, "goals has no follow-up date; contacts and actions do"},
        {json{{"table", "contacts"}, {"id", 999}, {"done", true}}, "contacts has no line 999"},
        {json{{"table", "contacts"}, {"id", 1}, {"done", true}, {"in_days", 3}}, "|Call her"},
        {json{{"table", "contacts"}, {"id", 1}, {"done", false}, {"in_days", 7}}, "2025-03-12|Call her"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", -2}, {"what", " Ring "}}, "2025-03-03|Ring"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", 0}, {"what", "   "}}, "2025-03-05|Call her"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", 7.5}}, "give date, in_days, or done: true"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", 7.0}}, "give date, in_days, or done: true"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", "7"}}, "give date, in_days, or done: true"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", 7.5}, {"date", "12/03/2025"}}, "2025-03-12|Call her"},
        {json{{"table", "contacts"}, {"id", 1}, {"date", ""}}, "|Call her"},
        {json{{"table", "contacts"}, {"id", 1}, {"date", "soon"}, {"what", "x"}},
         "soon is not a day: write it YYYY-MM-DD"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", json(std::int64_t{9223372036854775807})}},
         "in_days 9223372036854775807 reaches outside the years 1 to 9999"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", json(std::int64_t{-9223372036854775807 - 1})}},
         "in_days -9223372036854775808 reaches outside the years 1 to 9999"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", 3000000}},
         "in_days 3000000 reaches outside the years 1 to 9999"},
        {json{{"table", "contacts"}, {"id", 1}, {"in_days", json(std::uint64_t{9223372036854775808u})}},
         "give date, in_days, or done: true"},
    };
    // The last cases sit at the integer limits. The smallest signed value is written as a
    // subtraction because its digits without the sign do not fit a signed 64-bit literal.
    // 9223372036854775808 fits only unsigned and is treated as not given, not as out of range.
    for (const auto& k : cases) {
        // A new cockpit for each case keeps one case's date from reaching the next, and a refused
        // case can be compared with the fixture itself.
        Cockpit d = small_cockpit();
        auto r = call_cockpit_tool(d, "set_follow_up", k.args, kWednesday);
        std::string got;
        if (!r) {
            got = r.error();
            EXPECT_EQ(d, small_cockpit()) << k.args.dump();
        } else {
            const auto& cells = corvelo::model::find_row(d, TableKind::Contacts, 1)->cells;
            // at throws when the cell is absent, so "|Call her" also shows that a cleared date
            // remains as an empty cell.
            got = cells.at("follow_up") + "|" + cells.at("next");
            EXPECT_EQ((*r)["id"], 1);
        }
        EXPECT_EQ(got, k.expected) << k.args.dump();
    }
    // For an action both cells go through the cell rules: the latest action hands them on.
    EXPECT_EQ(run(c, "set_follow_up", json{{"table", "actions"}, {"id", 21}, {"in_days", 2}, {"what", "Send deck"}}),
              R"({"action":"Call with Ann","contact":"Ann Lee","contact_id":1,"date":"2025-03-03","follow_up":"Send deck",)"
              R"("follow_up_on":"2025-03-07","id":21,"type":"Call"})");
    // Action 21 of 3 March is Ann's latest, ahead of 20. Its follow_up_on becomes the contact's
    // follow_up, and its follow_up becomes the contact's next.
    const auto& ann = corvelo::model::find_row(c, TableKind::Contacts, 1)->cells;
    EXPECT_EQ(ann.at("follow_up"), "2025-03-07");
    EXPECT_EQ(ann.at("next"), "Send deck");
}

TEST_F(Tools, ANumberBeyondTheRangeOfADoubleIsRefusedAsSent) {
    const Cockpit before = c;
    // None of these fits a double, so an ordinary conversion would lose the digits. The refusal
    // can quote them as sent only if parse_line keeps the number's text.
    for (const std::string number : {"1e400", "-1E+400", "123e999"}) {
        // The arguments as the server reads them off the wire.
        auto line = appdeck::mcp::parse_line(R"({"table":"goals","cells":{"goal":)" + number + "}}");
        ASSERT_TRUE(line) << number;
        EXPECT_EQ(run(c, "add_line", line->value), "goal: give text, not " + number);
    }
    auto nested = appdeck::mcp::parse_line(R"({"table":"goals","cells":{"goal":[1, {"b": 1e400, "a": "x"}]}})");
    ASSERT_TRUE(nested);
    // A nested value is quoted as compact JSON with sorted keys: a comes before b although it was
    // sent after it, and 1e400 stays without quotes.
    EXPECT_EQ(run(c, "add_line", nested->value), R"(goal: give text, not [1,{"a":"x","b":1e400}])");
    EXPECT_EQ(c, before);
    // 1e300 does fit, so it is accepted and stored as text in the form the JSON library prints,
    // 1e+300. It comes after the comparison above because it adds a line.
    auto within = appdeck::mcp::parse_line(R"({"table":"goals","cells":{"goal":1e300}})");
    ASSERT_TRUE(within);
    EXPECT_EQ(json::parse(run(c, "add_line", within->value))["goal"], "1e+300");
}

TEST_F(Tools, ImportAndExportCsv) {
    testsupport::TempDir dir;
    const std::string missing = (dir / "none.csv").string();
    EXPECT_EQ(run(c, "import_csv", json{{"table", "contacts"}, {"path", missing}}),
              "Couldn't read " + missing + ": No such file or directory (os error 2)");
    EXPECT_EQ(run(c, "import_csv", json{{"table", "contacts"}}), "path is required");
    const std::string pipe = (dir / "pipe.csv").string();
    // Opening a pipe for reading normally blocks until a writer appears, so a wrong import would
    // hang here instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // read without waiting for a writer
    std::filesystem::create_directories(dir / "folder");
    {
        // A sparse file just above the limit: refused from its size, not read.
        std::ofstream(dir / "huge.csv").close();
        std::filesystem::resize_file(dir / "huge.csv", corvelo::model::kMaxImportBytes + 1);
    }
    const std::string not_regular = "it is not a regular file (a pipe, a device or a socket)";
    // /dev/zero never ends, so it has to be refused for its kind, not after reading. The numbers
    // in the messages are the Linux error codes: 2 for a missing file, 21 for a directory.
    const std::pair<std::string, std::string> unreadable[] = {
        {pipe, not_regular},
        {"/dev/zero", not_regular},
        {(dir / "folder").string(), "Is a directory (os error 21)"},
        {(dir / "huge.csv").string(), "it is larger than 256 MiB"},
    };
    for (const auto& [path, why] : unreadable)
        EXPECT_EQ(run(c, "import_csv", json{{"table", "contacts"}, {"path", path}}), "Couldn't read " + path + ": " + why);

    const std::string out = (dir / "contacts.csv").string();
    // The path is trimmed before use, and the answer gives the trimmed one.
    EXPECT_EQ(run(c, "export_csv", json{{"table", "contacts"}, {"path", "  " + out + " "}}),
              R"({"lines":4,"path":")" + out + R"(","table":"contacts"})");
    // The text is kept because the file is soon overwritten with goals. It serves to show that
    // refused exports left the file alone, and later as the input of an import.
    const std::string exported = testsupport::read_file(out);
    EXPECT_EQ(exported, corvelo::model::export_table_csv(c, TableKind::Contacts));
    EXPECT_EQ(run(c, "export_csv", json{{"table", "goals"}, {"path", out}}),
              out + " already exists. Ask the user, then call again with overwrite: true.");
    // The string "true" is not the boolean, so it does not count as consent.
    EXPECT_EQ(run(c, "export_csv", json{{"table", "goals"}, {"path", out}, {"overwrite", "true"}}),
              out + " already exists. Ask the user, then call again with overwrite: true.");
    EXPECT_EQ(testsupport::read_file(out), exported);
    EXPECT_EQ(run(c, "export_csv", json{{"table", "goals"}, {"path", out}, {"overwrite", true}}),
              R"({"lines":3,"path":")" + out + R"(","table":"goals"})");
    EXPECT_EQ(testsupport::read_file(out), corvelo::model::export_table_csv(c, TableKind::Goals));
    const std::string nowhere = (dir / "no-folder" / "x.csv").string();
    EXPECT_EQ(run(c, "export_csv", json{{"table", "goals"}, {"path", nowhere}}),
              "Couldn't write " + nowhere + ": No such file or directory (os error 2)");
    // A link to nothing yet is something there: writing through it needs the user's yes.
    std::filesystem::create_symlink(dir / "elsewhere.csv", dir / "link.csv");
    EXPECT_EQ(run(c, "export_csv", json{{"table", "goals"}, {"path", (dir / "link.csv").string()}}),
              (dir / "link.csv").string() + " already exists. Ask the user, then call again with overwrite: true.");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.csv"));
    // With the user's yes: the link stays and the file it names is made; a private file stays
    // private; what is no regular file is refused without being opened.
    EXPECT_EQ(run(c, "export_csv", json{{"table", "goals"}, {"path", (dir / "link.csv").string()}, {"overwrite", true}}),
              R"({"lines":3,"path":")" + (dir / "link.csv").string() + R"(","table":"goals"})");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
    EXPECT_EQ(testsupport::read_file(dir / "elsewhere.csv"), corvelo::model::export_table_csv(c, TableKind::Goals));
    // With owner-only rights set first, an export that put a new file with default rights in its
    // place would show up in the permissions below.
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    EXPECT_EQ(run(c, "export_csv", json{{"table", "contacts"}, {"path", out}, {"overwrite", true}}),
              R"({"lines":4,"path":")" + out + R"(","table":"contacts"})");
    EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // With overwrite given, the question about an existing file no longer stops the call, so the
    // refusal comes from the kind of file.
    for (const std::string& path : {pipe, std::string("/dev/stdout"), (dir / "folder").string()})
        EXPECT_EQ(run(c, "export_csv", json{{"table", "goals"}, {"path", path}, {"overwrite", true}}),
                  "Couldn't write " + path + ": " +
                      (path == (dir / "folder").string() ? "Is a directory (os error 21)" : not_regular));
    // A cockpit without lines still exports, with a count of 0. It is used again below as the
    // target of an import.
    Cockpit empty;
    const std::string empty_out = (dir / "empty.csv").string();
    EXPECT_EQ(run(empty, "export_csv", json{{"table", "signals"}, {"path", empty_out}}),
              R"({"lines":0,"path":")" + empty_out + R"(","table":"signals"})");

    // Importing the contacts back: every record names an existing contact.
    testsupport::write_file(dir / "again.csv", exported);
    const Cockpit before = c;
    // Records are matched to contacts by name, so all four are skipped and none is updated or
    // doubled.
    EXPECT_EQ(run(c, "import_csv", json{{"table", "contacts"}, {"path", (dir / "again.csv").string()}}),
              R"({"added":0,"lines_now":4,"skipped_existing_contacts":4,"table":"contacts"})");
    EXPECT_EQ(c, before);
    // Into an empty cockpit they all come in, with invalid UTF-8 replaced.
    testsupport::write_file(dir / "bad.csv", "Name,Notes\nZo\xff\xfe,ok\n");
    EXPECT_EQ(run(empty, "import_csv", json{{"table", "contacts"}, {"path", (dir / "bad.csv").string()}}),
              R"({"added":1,"lines_now":1,"skipped_existing_contacts":0,"table":"contacts"})");
    // Both invalid bytes get their own replacement character, U+FFFD, which is EF BF BD in UTF-8,
    // so it appears twice.
    EXPECT_EQ(empty.contacts[0].cells.at("name"), "Zo\xEF\xBF\xBD\xEF\xBF\xBD");
    testsupport::write_file(dir / "other.csv", "Signal observed,Importance\nx,High\n");
    // These headings belong to signals. As none of them fits a contacts column, the whole file is
    // refused and no blank contact is added.
    auto r = call_cockpit_tool(c, "import_csv", json{{"table", "contacts"}, {"path", (dir / "other.csv").string()}}, kWednesday);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "None of this file's columns match Contacts. Its first line should name them, for example: "
                         "Name, Next step, Next follow-up.");
    EXPECT_EQ(c, before);
}

}  // namespace
