/*
 * Turns lines, media items, column definitions and follow-ups into JSON and leaves the cockpit
 * unchanged. A line goes cell by cell through line_json, which looks up media items and takes
 * other text from cell_display_text; line_json_by_id finds the line first and can nest a contact's
 * actions, built by the same function. Table descriptions and follow-up lists are put together
 * from the forms of their single entries.
 */
#include "src/mcp/json_forms.hpp"

#include <string>

#include "src/mcp/deps.hpp"

namespace corvelo::mcp {

using nlohmann::json;
using namespace corvelo::model;

namespace {


// Blank text, white space alone included, becomes null; other text is returned untrimmed.
json text_or_null(const std::string& s) {
    if (platform::text::trim(s).empty()) return nullptr;
    return s;
}

}  // namespace

// A cell with nothing to show leaves no key, so a missing column means an empty cell or a contact
// that was not found.
json line_json(const Cockpit& cockpit, TableKind table, const Row& line) {
    json out = json::object();
    out["id"] = line.id;
    for (const ColumnDef& column : columns(table)) {
        if (column.kind == ColumnKind::Media) {
            const std::string_view ref = cell(line, column.key);
            if (ref.empty()) continue;
            // When the item is not found, control falls through to the display text, so a media
            // key holds either an object or a string.
            if (auto item = media_item_by_id(ref)) {
                out[std::string(column.key)] = media_item_json(*item);
                continue;
            }
        }
        std::string shown = cell_display_text(cockpit, column, line);
        if (!shown.empty()) out[std::string(column.key)] = std::move(shown);
        if (column.kind == ColumnKind::Contact)
            if (const Row* contact = contact_by_id_text(cockpit, cell(line, column.key)))
                out["contact_id"] = contact->id;
    }
    return out;
}

json line_json_by_id(const Cockpit& cockpit, TableKind table, RowId id, bool with_actions) {
    for (const Row& line : cockpit.table(table)) {
        if (line.id != id) continue;
        json out = line_json(cockpit, table, line);
        // A contact without actions gets an empty array; lines of other tables get no such key.
        if (with_actions && table == TableKind::Contacts) {
            json actions = json::array();
            for (const Row& action : actions_for_contact(cockpit, id))
                actions.push_back(line_json(cockpit, TableKind::Actions, action));
            out["actions"] = std::move(actions);
        }
        return out;
    }
    return nullptr;
}

json media_item_json(const appdeck::library::Item& item) {
    json out{{"media_id", item.id},
             {"title", item.title},
             {"what", media_kind_label(item)},
             {"status", std::string(appdeck::library::media_status_json(item.status))},
             {"date", item.date}};
    if (item.url) out["url"] = *item.url;
    return out;
}

json column_json(const ColumnDef& column) {
    // Stays null for columns that are not choices, which sets them apart from a choice column with
    // an empty list.
    json choices = nullptr;
    if (column.kind == ColumnKind::Choice) {
        choices = json::array();
        for (const ChoiceDef& c : column.choices) choices.push_back(std::string(c.text));
    }
    return json{{"key", std::string(column.key)},
                {"label", std::string(column.label)},
                {"kind", std::string(kind_text(column.kind))},
                {"choices", std::move(choices)}};
}

json table_overview_json(const Cockpit& cockpit, TableKind table) {
    json cols = json::array();
    for (const ColumnDef& c : columns(table)) cols.push_back(column_json(c));
    return json{{"table", std::string(table_key(table))},
                {"title", std::string(table_title(table))},
                {"answers", std::string(table_question(table))},
                {"lines", cockpit.table(table).size()},
                {"filter_column", std::string(filter_column(table))},
                {"columns", std::move(cols)}};
}

// Blank what and contact are written as null, unlike in line_json, which drops such keys.
json follow_up_entry_json(const FollowUp& entry) {
    return json{{"table", std::string(table_key(entry.table))},
                {"id", entry.id},
                {"due", entry.due},
                {"urgency", std::string(bucket_label(entry.urgency))},
                {"title", entry.title},
                {"what", text_or_null(entry.what)},
                {"contact", text_or_null(entry.contact)}};
}

// Starts as an array so that an empty list gives [] and not null.
json follow_ups_json(const std::vector<FollowUp>& entries) {
    json out = json::array();
    for (const FollowUp& f : entries) out.push_back(follow_up_entry_json(f));
    return out;
}

}  // namespace corvelo::mcp
