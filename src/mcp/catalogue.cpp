/*
 * Describes the ten tools to the assistant as JSON: a name, a description, an input schema and
 * sometimes a hint for each. Small helpers make the properties that several tools share, schema
 * and tool wrap them, and build puts the list together once for cockpit_tool_list to hand out.
 * Nothing here runs a tool or checks an argument; the names and types must agree with the code
 * that does, such as the rules in args.cpp.
 */
#include "src/mcp/catalogue.hpp"

#include <string>

#include "src/model/schema.hpp"

namespace corvelo::mcp {

namespace {

using nlohmann::json;

json string_prop(const char* description) { return json{{"type", "string"}, {"description", description}}; }

// The allowed values come from kAllTables, so a new table joins them by itself, but the
// description is written by hand and must be extended with it.
json table_prop() {
    json keys = json::array();
    for (auto t : model::kAllTables) keys.push_back(std::string(model::table_key(t)));
    return json{{"type", "string"},
                {"enum", keys},
                {"description",
                 "goals (Weekly goals), actions (Field progress), signals (Weak signals), questions (Open "
                 "questions) or contacts."}};
}

json id_prop() { return json{{"type", "integer"}, {"description", "The line's id, from list_lines."}}; }

json name_prop() { return string_prop("Contacts only: the contact's name, instead of id."); }

// The three types listed are the ones parse_cells accepts as values; it refuses booleans, lists
// and objects. Keys are left open because the columns differ from table to table.
json cells_prop() {
    return json{{"type", "object"},
                {"additionalProperties", json{{"type", json::array({"string", "number", "null"})}}},
                {"description",
                 "Column key to value, as overview lists the columns. A contact column takes a name or id; "
                 "media a media library id or title; a date YYYY-MM-DD; an empty value clears a cell."}};
}

// Without a required list the member is left out altogether, which in JSON Schema makes every
// property optional; a null there would not be a valid schema.
json schema(json properties, json required = nullptr) {
    json s{{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.is_null()) s["required"] = std::move(required);
    return s;
}

// The hint is the name of one annotation, set to true. A tool given none has no annotations member
// at all.
json tool(const char* name, const char* description, json input_schema, const char* hint = nullptr) {
    json t{{"name", name}, {"description", description}, {"inputSchema", std::move(input_schema)}};
    if (hint) t["annotations"] = json{{hint, true}};
    return t;
}

json build() {
    json tools = json::array();
    // The explicit empty object makes properties come out as {}, saying that the tool takes no
    // arguments.
    tools.push_back(tool("overview",
                         "This week at a glance: the priorities by status, the contacts at each stage, how many "
                         "follow-ups are due, this week's videos and posts from the shared media library, and "
                         "every table with its columns and the values each list takes. Call it first.",
                         schema(json::object()), "readOnlyHint"));
    // Only the table is required; the filter, contact and text narrow the result. The bounds on
    // limit are told to the client here, but this schema does not enforce them.
    tools.push_back(tool(
        "list_lines", "The lines of a table, in the order they were added.",
        schema(json{{"table", table_prop()},
                    {"filter", string_prop("A value of the table's filter column (overview's filter_column): a "
                                           "stage for contacts, a status for goals, a type for actions.")},
                    {"contact", string_prop("Actions only: those with this contact, by name or id.")},
                    {"text", string_prop("Only lines with this text in any column.")},
                    {"limit", json{{"type", "integer"}, {"minimum", 1}, {"maximum", 200}, {"description", "Default 50."}}}},
               json::array({"table"})),
        "readOnlyHint"));
    // Either id or name can point at a contact, so neither is listed as required. find_line in
    // args.cpp holds the actual rule: an id for any table, or a name for contacts only.
    tools.push_back(tool("get_line", "One line. For a contact, also every action done with them, the latest first.",
                         schema(json{{"table", table_prop()}, {"id", id_prop()}, {"name", name_prop()}},
                                json::array({"table"})),
                         "readOnlyHint"));
    // Both arguments are required because parse_cells refuses a call without a cells object,
    // though that object may be empty.
    tools.push_back(tool("add_line",
                         "Adds a line to a table. Cells left out get a new line's defaults: today's date or week, "
                         "the first value of each list (Lead for a contact's stage). To log what was done with "
                         "someone, add to actions with cells.contact.",
                         schema(json{{"table", table_prop()}, {"cells", cells_prop()}}, json::array({"table", "cells"}))));
    // A cell left out stays as it is, while one sent as null or empty text asks for clearing; the
    // two must not be confused when the description is reworded.
    tools.push_back(tool("update_line",
                         "Changes some cells of a line; the others stay. Moving a contact along the pipeline is "
                         "cells.stage.",
                         schema(json{{"table", table_prop()}, {"id", id_prop()}, {"name", name_prop()}, {"cells", cells_prop()}},
                                json::array({"table", "cells"}))));
    // The hint lets a client treat this tool with more care, and the wording repeats the server
    // instructions, which also ask for the user's word first.
    tools.push_back(tool("delete_line",
                         "Deletes a line for good. A deleted contact's actions stay, tied to no one. Ask the user "
                         "first.",
                         schema(json{{"table", table_prop()}, {"id", id_prop()}, {"name", name_prop()}},
                                json::array({"table"})),
                         "destructiveHint"));
    // With no required list a call may be empty, which selects the default of everything due by
    // Sunday. A days value of 0 is allowed and means due by today.
    tools.push_back(tool("follow_ups",
                         "Contacts and actions whose follow-up date has come round, the oldest first: by default "
                         "everything due by Sunday, late ones included.",
                         schema(json{{"days", json{{"type", "integer"},
                                                   {"minimum", 0},
                                                   {"description", "Due within this many days from today, instead of by Sunday."}}}}),
                         "readOnlyHint"));
    // The table list is narrower than table_prop gives: only contacts and actions are offered.
    // date, in_days and done are three ways to say one thing, yet only the table is required, so
    // the schema alone does not make the caller pick one.
    tools.push_back(tool(
        "set_follow_up",
        "Sets when to follow up a contact or an action: a date, a number of days from today, or done (clears it).",
        schema(json{{"table", json{{"type", "string"}, {"enum", json::array({"contacts", "actions"})}}},
                    {"id", id_prop()},
                    {"name", name_prop()},
                    {"date", string_prop("YYYY-MM-DD.")},
                    {"in_days", json{{"type", "integer"}, {"description", "Days from today, e.g. 7."}}},
                    {"done", json{{"type", "boolean"}, {"description", "Followed up: clear the date."}}},
                    {"what", string_prop("What to do then: a contact's next step, an action's follow-up.")}},
               json::array({"table"}))));
    tools.push_back(tool("import_csv",
                         "Adds the lines of a CSV file to a table, matching its headings to the columns; LinkedIn's "
                         "Connections.csv works as it is. Contacts already there by name are left out.",
                         schema(json{{"table", table_prop()}, {"path", string_prop("Absolute path of the CSV file.")}},
                                json::array({"table", "path"}))));
    // overwrite is optional, so a call that leaves it out has not claimed the user's consent to
    // replace a file.
    tools.push_back(tool(
        "export_csv", "Saves every line of a table as a CSV file, one column per column, contacts by name.",
        schema(json{{"table", table_prop()},
                    {"path", string_prop("Absolute path to write, ending in .csv.")},
                    {"overwrite", json{{"type", "boolean"},
                                       {"description", "Write over an existing file. Only once the user said so."}}}},
               json::array({"table", "path"}))));
    return tools;
}

}  // namespace

json cockpit_tool_list() {
    // Built once: the catalogue never changes while the process runs.
    static const json tools = build();
    // Returned by value, so a caller may change its copy without touching the stored list.
    return tools;
}

}  // namespace corvelo::mcp
