/*
 * Adds, edits, deletes, imports and exports lines of one cockpit table, chosen by the call's
 * arguments. The line tools settle the table, then the line, then the values, and return an error
 * text at the first that fails, before touching the document. That order must stay: after a
 * failure, cycle.cpp puts back the post log, media cells and surplus lines, but no other cell
 * edited here and no deleted line. Nothing here saves cockpit.json; run_call does that after a
 * success.
 */
#include <string>
#include <sys/stat.h>

#include <fmt/format.h>

#include "platform/os/error.hpp"
#include "platform/os/file.hpp"
#include "platform/os/messages.hpp"
#include "platform/text/utf8.hpp"
#include "src/mcp/args.hpp"
#include "src/mcp/deps.hpp"
#include "src/mcp/json_forms.hpp"
#include "src/mcp/tools.hpp"

namespace corvelo::mcp {

using nlohmann::json;
using namespace corvelo::model;

namespace {

// The pointer goes into the table itself, so use it at once and don't keep it across an added or
// deleted line. Callers dereference it unchecked, because their id has just come from find_line or
// add_row.
const Row* line_by_id(const Cockpit& cockpit, TableKind table, RowId id) {
    for (const Row& r : cockpit.table(table))
        if (r.id == id) return &r;
    return nullptr;
}

// The whole file, or why it could not be read: only a regular file, up to the import's limit.
Checked<std::string> read_whole_file(const std::string& path) {
    const platform::os::ReadLimit limit{kMaxImportBytes};
    auto bytes = platform::os::read_file(path, limit);
    if (!bytes) return std::unexpected(platform::os::file_error_text(bytes.error(), limit));
    return std::move(*bytes);
}

}  // namespace

ToolResult add_line(Cockpit& cockpit, const json& arguments, Day today) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());
    auto pairs = parse_cells(cockpit, *table, arguments, false);
    if (!pairs) return std::unexpected(pairs.error());
    // Contacts are matched by name elsewhere, so a new one needs a name that is not blank and not
    // taken. With no name pair, `name` stays empty and gets the same answer as a blank one.
    if (*table == TableKind::Contacts) {
        std::string name;
        for (const auto& [k, v] : *pairs)
            if (k == keys::name) {
                name = v;
                break;
            }
        if (platform::text::trim(name).empty())
            return std::unexpected(std::string("a contact needs a name: cells.name"));
        if (const Row* other = contact_by_name(cockpit, name))
            return std::unexpected(
                fmt::format("{} is already a contact, id {}: update_line it instead", name, other->id));
    }
    // Defaults go in with the new line and the given cells are set over them, so a given value
    // wins over its column's default. The reverse order would lose what the caller sent.
    Cells defaults;
    for (const ColumnDef& c : columns(*table))
        if (auto d = default_cell(c, today)) defaults.insert_or_assign(std::move(d->first), std::move(d->second));
    const RowId id = add_row(cockpit, *table, std::move(defaults));
    for (auto& [k, v] : *pairs) set_cell(cockpit, *table, id, k, std::move(v));
    return line_json(cockpit, *table, *line_by_id(cockpit, *table, id));
}

// Unlike add_line, this hands parse_cells the id of the line being changed. The answer is built
// after the cells are set, and save_one_line in cycle.cpp reads its "id" to find the line to print
// again.
ToolResult update_line(Cockpit& cockpit, const json& arguments) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());
    auto id = find_line(cockpit, *table, arguments);
    if (!id) return std::unexpected(id.error());
    auto pairs = parse_cells(cockpit, *table, arguments, true, *id);
    if (!pairs) return std::unexpected(pairs.error());
    for (auto& [k, v] : *pairs) set_cell(cockpit, *table, *id, k, std::move(v));
    return line_json_by_id(cockpit, *table, *id, false);
}

ToolResult delete_line(Cockpit& cockpit, const json& arguments) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());
    auto id = find_line(cockpit, *table, arguments);
    if (!id) return std::unexpected(id.error());
    // The title is copied out before delete_row, since the line it is made from is gone
    // afterwards.
    std::string was = line_title(*table, line_by_id(cockpit, *table, *id)->cells);
    delete_row(cockpit, *table, *id);
    return json{{"deleted", *id}, {"table", std::string(table_key(*table))}, {"was", std::move(was)}};
}

// Sets or clears the date of one contact or action and optionally its note. The first usable
// argument decides: done: true, then in_days, then date. So done: true together with in_days: 3
// still clears the date.
ToolResult set_follow_up(Cockpit& cockpit, const json& arguments, Day today) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());
    // keys::follow_up plays opposite parts in the two tables: for actions it is the note and
    // follow_up_on the date, while for contacts it is the date itself and the note is `next`.
    std::string_view date_key, what_key;
    if (*table == TableKind::Actions) date_key = keys::follow_up_on, what_key = keys::follow_up;
    else if (*table == TableKind::Contacts) date_key = keys::follow_up, what_key = keys::next;
    else return std::unexpected(fmt::format("{} has no follow-up date; contacts and actions do", table_key(*table)));
    auto id = find_line(cockpit, *table, arguments);
    if (!id) return std::unexpected(id.error());

    std::string date;
    const json* done = arg(arguments, "done");
    const json* in_days = arg(arguments, "in_days");
    const json* date_arg = arg(arguments, "date");
    // The empty branch is meant: `date` stays empty, and writing that below is what clears the
    // follow-up. done: false falls through to the other arguments.
    if (done && done->is_boolean() && done->get<bool>()) {
    } else if (auto n = signed_whole(in_days)) {
        // Counts from today, and a negative number goes back: on 2024-05-30, in_days 3 gives 2
        // June and -1 gives 29 May.
        auto d = days_after(today, *n);
        if (!d) return std::unexpected(fmt::format("in_days {} reaches outside the years 1 to 9999", *n));
        date = platform::text::format_day(*d);
    } else if (date_arg && date_arg->is_string()) {
        auto d = parse_day(date_arg->get_ref<const std::string&>());
        if (!d) return std::unexpected(d.error());
        date = std::move(*d);
    } else {
        return std::unexpected(std::string("give date, in_days, or done: true"));
    }

    set_cell(cockpit, *table, *id, date_key, std::move(date));
    // A missing or blank `what` leaves the old note in place, also when the date is cleared.
    if (auto what = nonblank_text(arg(arguments, "what"))) set_cell(cockpit, *table, *id, what_key, std::move(*what));
    return line_json(cockpit, *table, *line_by_id(cockpit, *table, *id));
}

ToolResult import_csv(Cockpit& cockpit, const json& arguments, Day today) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());
    auto path = required_text_arg(arguments, "path");
    if (!path) return std::unexpected(path.error());
    auto bytes = read_whole_file(*path);
    if (!bytes) return std::unexpected(platform::os::couldnt_read_text(*path, bytes.error()));
    // Bytes that are not valid UTF-8 are dealt with here, before the CSV is parsed, so cells and
    // the JSON answer are built from valid text.
    std::string text = platform::text::to_valid_utf8(*bytes);
    std::string().swap(*bytes);  // a large file is held twice at most
    auto outcome = import_rows_from_csv(cockpit, *table, text, today);
    if (!outcome) return std::unexpected(outcome.error());
    // lines_now is counted after the import, so it takes in the lines that were there before as
    // well as those added.
    return json{{"added", outcome->added},
                {"lines_now", cockpit.table(*table).size()},
                {"skipped_existing_contacts", outcome->skipped_existing_contacts},
                {"table", std::string(table_key(*table))}};
}

ToolResult export_csv(const Cockpit& cockpit, const json& arguments) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());
    auto path = required_text_arg(arguments, "path");
    if (!path) return std::unexpected(path.error());
    struct stat st {};
    // lstat: a link counts as there even when what it points at is not.
    if (::lstat(path->c_str(), &st) == 0) {
        // Only the JSON boolean true allows replacing; the text "true" or the number 1 is refused
        // like a missing argument.
        const json* overwrite = arg(arguments, "overwrite");
        if (!(overwrite && overwrite->is_boolean() && overwrite->get<bool>()))
            return std::unexpected(
                fmt::format("{} already exists. Ask the user, then call again with overwrite: true.", *path));
    }
    const std::string text = export_table_csv(cockpit, *table);
    // Never opened when it is no regular file: a pipe would hold the server, and /dev/stdout
    // would put the text into the protocol stream.
    if (auto wrote = platform::os::write_file_atomically(*path, text); !wrote)
        return std::unexpected(platform::os::couldnt_write_text(*path, platform::os::file_error_text(wrote.error())));
    return json{{"lines", cockpit.table(*table).size()},
                {"path", *path},
                {"table", std::string(table_key(*table))}};
}

}  // namespace corvelo::mcp
