/*
 * Pins the tool list that cockpit_tool_list hands out: the names and their order, the arguments
 * and annotations of each tool, the schemas of single properties, and the full text of one
 * descriptor. Every test builds the list afresh and keeps it in a local, since tool_named returns
 * a reference into it. Looking tools up by name confines the dependence on order to the first
 * test.
 */
#include "src/mcp/catalogue.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Throwing on an unknown name makes a missing tool fail the test with that name, where a fallback
// value would fail later on a missing key.
const json& tool_named(const json& list, const std::string& name) {
    for (const auto& t : list)
        if (t["name"] == name) return t;
    throw std::runtime_error("no tool " + name);
}

TEST(CockpitToolList, TenToolsInFixedOrderAndStable) {
    const json list = corvelo::mcp::cockpit_tool_list();
    std::vector<std::string> names;
    for (const auto& t : list) names.push_back(t["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"overview", "list_lines", "get_line", "add_line", "update_line",
                                               "delete_line", "follow_ups", "set_follow_up", "import_csv",
                                               "export_csv"}));
    // A second call must give an equal list, so building it may not consume or alter anything the
    // next call needs.
    EXPECT_EQ(list, corvelo::mcp::cockpit_tool_list());
}

TEST(CockpitToolList, RequiredAndAnnotationsPerTool) {
    const json list = corvelo::mcp::cockpit_tool_list();
    struct Case {
        const char* name;
        json required;  // null: no "required" key
        json annotations;  // null: no "annotations" key
    };
    const json ro = {{"readOnlyHint", true}};
    const Case cases[] = {
        {"overview", nullptr, ro},
        {"list_lines", json::array({"table"}), ro},
        {"get_line", json::array({"table"}), ro},
        {"add_line", json::array({"table", "cells"}), nullptr},
        {"update_line", json::array({"table", "cells"}), nullptr},
        {"delete_line", json::array({"table"}), json{{"destructiveHint", true}}},
        {"follow_ups", nullptr, ro},
        {"set_follow_up", json::array({"table"}), nullptr},
        {"import_csv", json::array({"table", "path"}), nullptr},
        {"export_csv", json::array({"table", "path"}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json& t = tool_named(list, c.name);
        const json& s = t["inputSchema"];
        EXPECT_EQ(s["type"], "object");
        EXPECT_TRUE(s["properties"].is_object());
        // The argument object stays open: a key the schema doesn't name is not ruled out here, and
        // overview is indeed called with an extra one in the tool tests.
        EXPECT_FALSE(s.contains("additionalProperties"));
        if (c.required.is_null()) {
            EXPECT_FALSE(s.contains("required"));
        } else {
            EXPECT_EQ(s["required"], c.required);
        }
        if (c.annotations.is_null()) {
            EXPECT_FALSE(t.contains("annotations"));
        } else {
            EXPECT_EQ(t["annotations"], c.annotations);
        }
        EXPECT_TRUE(t["description"].is_string());
        // Three keys are name, description and inputSchema, annotations being the fourth, so a
        // stray key in a descriptor fails here.
        EXPECT_EQ(t.size(), c.annotations.is_null() ? 3u : 4u);
        // every required property is described
        if (s.contains("required")) {
            for (const auto& r : s["required"]) EXPECT_TRUE(s["properties"].contains(r));
        }
    }
}

TEST(CockpitToolList, PropertySchemas) {
    const json list = corvelo::mcp::cockpit_tool_list();
    EXPECT_EQ(tool_named(list, "overview")["inputSchema"]["properties"], json::object());

    const json shared_table = tool_named(list, "list_lines")["inputSchema"]["properties"]["table"];
    // Arrays compare in order, and this order is also the one the refusal of an unknown table
    // lists.
    EXPECT_EQ(shared_table["enum"], json::array({"goals", "actions", "signals", "questions", "contacts"}));
    for (const char* name : {"get_line", "add_line", "update_line", "delete_line", "import_csv", "export_csv"})
        EXPECT_EQ(tool_named(list, name)["inputSchema"]["properties"]["table"], shared_table) << name;

    // Equality with the whole object means this table property has no description, unlike the
    // shared one, and leaves out the tables without a follow-up date.
    const json follow_table = tool_named(list, "set_follow_up")["inputSchema"]["properties"]["table"];
    EXPECT_EQ(follow_table, (json{{"type", "string"}, {"enum", json::array({"contacts", "actions"})}}));

    const json limit = tool_named(list, "list_lines")["inputSchema"]["properties"]["limit"];
    // Objects keep their keys sorted, so dump gives one fixed text to compare.
    EXPECT_EQ(limit.dump(), R"({"description":"Default 50.","maximum":200,"minimum":1,"type":"integer"})");
    const json days = tool_named(list, "follow_ups")["inputSchema"]["properties"]["days"];
    // The schema gives the lower end alone; how far ahead is possible depends on today, and
    // follow_ups refuses a count that passes the year 9999.
    EXPECT_EQ(days["minimum"], 0);
    EXPECT_FALSE(days.contains("maximum"));
    // in_days has no lower end either: a negative count sets a day in the past.
    const json in_days = tool_named(list, "set_follow_up")["inputSchema"]["properties"]["in_days"];
    EXPECT_FALSE(in_days.contains("minimum"));
    EXPECT_FALSE(in_days.contains("maximum"));

    const json cells = tool_named(list, "update_line")["inputSchema"]["properties"]["cells"];
    EXPECT_EQ(cells["additionalProperties"].dump(), R"({"type":["string","number","null"]})");
    EXPECT_EQ(cells, tool_named(list, "add_line")["inputSchema"]["properties"]["cells"]);
}

TEST(CockpitToolList, ExactWireTextOfOneDescriptor) {
    const json list = corvelo::mcp::cockpit_tool_list();
    EXPECT_EQ(tool_named(list, "get_line").dump(),
              R"({"annotations":{"readOnlyHint":true},"description":"One line. For a contact, also every action )"
              R"(done with them, the latest first.","inputSchema":{"properties":{"id":{"description":"The line's )"
              R"(id, from list_lines.","type":"integer"},"name":{"description":"Contacts only: the contact's name, )"
              R"(instead of id.","type":"string"},"table":{"description":"goals (Weekly goals), actions (Field )"
              R"(progress), signals (Weak signals), questions (Open questions) or contacts.","enum":["goals",)"
              R"("actions","signals","questions","contacts"],"type":"string"}},"required":["table"],"type":"object"},)"
              R"("name":"get_line"})");
}

}  // namespace
