/*
 * Turns the JSON arguments of a tool call into checked values: a table, a line's id, a day, a list
 * value or a set of cells. The small readers (arg, unsigned_whole, nonblank_text) treat a missing
 * or unexpected value as absent, and the rules above them turn that absence into a sentence for
 * the assistant. parse_cells is the largest rule: it matches each key to a column, then converts
 * the value by the column's kind. The cockpit is only read here, so a refused call leaves it as it
 * was.
 */
#include "src/mcp/args.hpp"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "appdeck/src/mcp/json_line.hpp"
#include "platform/json/print.hpp"
#include "src/mcp/deps.hpp"

namespace corvelo::mcp {

using nlohmann::json;
using namespace corvelo::model;

namespace {

// Folds only A to Z. Bytes above 127 are compared as they are, so an accented capital does not
// match its small form.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string joined_keys(std::span<const ColumnDef> cols) {
    std::string out;
    for (const auto& c : cols) {
        if (!out.empty()) out += ", ";
        out += c.key;
    }
    return out;
}

// An optional "+" then decimal digits, within 32 bits unsigned.
std::optional<std::uint32_t> week_number(std::string_view s) {
    // from_chars takes no leading plus sign, so it is removed first: "+12" reads as 12, and a lone
    // "+" gives none.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // 4294967296 is one past the 32-bit range, so it gives none, and parse_cells then keeps that
    // text as typed.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The id is tried first, so text that is both one contact's id and another's name finds the
// contact with that id.
const Row* find_contact(const Cockpit& cockpit, std::string_view text) {
    if (const Row* r = contact_by_id_text(cockpit, text)) return r;
    return contact_by_name(cockpit, text);
}

std::string not_a_day_text(std::string_view text) { return fmt::format("{} is not a day: write it YYYY-MM-DD", text); }

}  // namespace

// The pointer leads into the caller's arguments and is good only while they live unchanged.
const json* arg(const json& arguments, std::string_view key) {
    if (!arguments.is_object()) return nullptr;
    auto it = arguments.find(key);
    if (it == arguments.end() || it->is_null()) return nullptr;
    return &*it;
}

// A value stored as signed is accepted too when it is not negative. 7 passes; -1, 7.0 and the
// string "7" give none.
std::optional<std::uint64_t> unsigned_whole(const json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->type() == json::value_t::number_integer) {
        auto i = v->get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

std::optional<std::int64_t> signed_whole(const json* v) {
    if (!v) return std::nullopt;
    if (v->type() == json::value_t::number_integer) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        // Unsigned values above 9223372036854775807 have no signed form and give none instead of
        // wrapping to a negative number.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

std::optional<std::string> nonblank_text(const json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    std::string t(platform::text::trim(v->get_ref<const std::string&>()));
    if (t.empty()) return std::nullopt;
    return t;
}

namespace {
// A value as the assistant sent it, compact: a number beyond the range of a double, at any
// depth, keeps its own text.
std::string as_sent(const json& value) {
    // Such a number travels inside a binary value, so it must be recognised before the general
    // printing below.
    if (appdeck::mcp::is_raw_json(value)) {
        const auto& text = value.get_binary();
        return std::string(text.begin(), text.end());
    }
    // Arrays and objects are written out piece by piece, not printed whole, so that a raw number
    // nested inside them reaches the check above through the recursion.
    if (!value.is_structured()) return platform::json::to_compact(value);
    std::string out(1, value.is_array() ? '[' : '{');
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ',';
        if (value.is_object()) out += platform::json::to_compact(json(it.key())) + ':';
        out += as_sent(it.value());
    }
    out += value.is_array() ? ']' : '}';
    return out;
}
}  // namespace

Checked<std::string> required_text_arg(const json& arguments, std::string_view key) {
    if (auto t = nonblank_text(arg(arguments, key))) return std::move(*t);
    return std::unexpected(fmt::format("{} is required", key));
}

Checked<TableKind> parse_table_arg(const json& arguments) {
    auto text = required_text_arg(arguments, "table");
    if (!text) return std::unexpected(text.error());
    const std::string reduced = normalize_label(*text);
    // A table answers to its key or its title. The key is compared without being normalised, so a
    // new table's key must already be in the form normalize_label gives.
    for (TableKind t : kAllTables)
        if (table_key(t) == reduced || normalize_label(table_title(t)) == reduced) return t;
    std::string keys;
    for (TableKind t : kAllTables) {
        if (!keys.empty()) keys += ", ";
        keys += table_key(t);
    }
    return std::unexpected(fmt::format("no table {}; the tables are {}", *text, keys));
}

std::string no_contact_text(std::string_view name) {
    return fmt::format("no contact {}; add it with add_line table contacts first", name);
}

Checked<RowId> find_line(const Cockpit& cockpit, TableKind table, const json& arguments) {
    // An id decides alone: when no line has it, the name is not tried. An id that is not a whole
    // number, such as the string "12", counts as absent, so a contact is then looked up by name
    // and another table answers that the id is required.
    if (auto id = unsigned_whole(arg(arguments, "id"))) {
        for (const Row& r : cockpit.table(table))
            if (r.id == *id) return r.id;
        return std::unexpected(fmt::format("{} has no line {}", table_key(table), *id));
    }
    if (table != TableKind::Contacts) return std::unexpected(std::string("id is required"));
    auto name = nonblank_text(arg(arguments, "name"));
    if (!name) return std::unexpected(std::string("give the contact's id or name"));
    if (const Row* r = find_contact(cockpit, *name)) return r->id;
    return std::unexpected(no_contact_text(*name));
}

Checked<std::string> parse_day(std::string_view text) {
    const std::string trimmed(platform::text::trim(text));
    // Blank text is a valid answer, an empty day, and not an error; callers must tell it from a
    // date.
    if (trimmed.empty()) return std::string();
    if (auto d = parse_any_day(trimmed)) return platform::text::format_day(*d);
    return std::unexpected(not_a_day_text(text));
}

Checked<std::string> choice_value(const ColumnDef& column, std::string_view text) {
    if (column.kind != ColumnKind::Choice) return std::string(text);
    const std::string trimmed(platform::text::trim(text));
    // Gives back the schema's spelling, not the caller's: "lead" comes out as "Lead", so stored
    // cells can be compared exactly. Columns of another kind returned their text unchanged above.
    for (const ChoiceDef& c : column.choices)
        if (ascii_iequals(c.text, trimmed)) return std::string(c.text);
    std::string choices;
    for (const ChoiceDef& c : column.choices) {
        if (!choices.empty()) choices += ", ";
        choices += c.text;
    }
    return std::unexpected(fmt::format("{} is one of {}", column.key, choices));
}

std::string line_title(TableKind table, const Cells& cells) {
    auto it = cells.find(title_key(table));
    return it == cells.end() ? std::string() : it->second;
}

// Gives pairs of column key and text ready to store, even where the caller wrote the column's
// label. The first bad cell ends the call with its error, so no partial set comes back.
Checked<std::vector<CellPair>> parse_cells(const Cockpit& cockpit, TableKind table, const json& arguments,
                                           bool update, RowId line_id) {
    const json* cells = arg(arguments, "cells");
    if (!cells || !cells->is_object())
        return std::unexpected(std::string("cells is required: an object of column key to value"));
    const auto cols = columns(table);
    std::optional<std::vector<appdeck::library::Item>> items;  // taken at the first media cell
    std::vector<CellPair> pairs;
    pairs.reserve(cells->size());
    for (auto it = cells->begin(); it != cells->end(); ++it) {
        const std::string& key = it.key();
        const ColumnDef* column = nullptr;
        for (const ColumnDef& c : cols)
            if (c.key == key || ascii_iequals(c.label, key)) {
                column = &c;
                break;
            }
        if (!column)
            return std::unexpected(
                fmt::format("{} has no column {}; it has {}", table_key(table), key, joined_keys(cols)));

        const json& v = it.value();
        std::string value;
        // Null leaves the value empty, the same as an empty string, which is how a text, date,
        // contact or media cell is cleared.
        if (v.is_null()) {
        } else if (v.is_string()) {
            value = platform::text::trim(v.get_ref<const std::string&>());
        } else if (v.is_number()) {
            // A number is taken as its text, so 12 and "12" give the same cell.
            value = platform::json::to_compact(v);
        } else {
            // This catches true, false, lists and objects, and also numbers beyond a double, which
            // arrive as raw values and not as JSON numbers.
            return std::unexpected(fmt::format("{}: give text, not {}", key, as_sent(v)));
        }

        std::string cell;
        switch (column->kind) {
            case ColumnKind::Text:
            case ColumnKind::LongText: cell = std::move(value); break;
            case ColumnKind::Date:
            case ColumnKind::FollowUpDate:
                if (!value.empty()) {
                    auto d = parse_any_day(platform::text::trim(value));
                    if (!d) return std::unexpected(not_a_day_text(value));
                    cell = platform::text::format_day(*d);
                }
                break;
            case ColumnKind::Week:
                // A plain number is rewritten in the week format, so "7" and "+07" give the same
                // cell; other text is kept as it came.
                if (auto n = week_number(value)) cell = week_number_text(*n);
                else cell = std::move(value);
                break;
            case ColumnKind::Choice: {
                auto c = choice_value(*column, value);
                if (!c) return std::unexpected(c.error());
                cell = std::move(*c);
                break;
            }
            case ColumnKind::Contact:
                if (!value.empty()) {
                    const Row* contact = find_contact(cockpit, platform::text::trim(value));
                    if (!contact)
                        return std::unexpected(
                            no_contact_text(value));
                    // The cell holds the contact's id in decimal, whether a name or an id was
                    // given, so the link does not depend on the name staying the same.
                    cell = fmt::format("{}", contact->id);
                }
                break;
            case ColumnKind::Media:
                if (!value.empty()) {
                    // One snapshot serves the whole call: media cells are resolved against the
                    // same list, and a call without them does not take one.
                    if (!items) items = media_cache_snapshot();
                    auto found = resolve_media_ref(*items, value);
                    if (!found) return std::unexpected(found.error());
                    cell = (*found)->id;
                }
                break;
        }
        pairs.emplace_back(std::string(column->key), std::move(cell));
    }

    // Renaming a contact to a name another one holds is refused, since find_line looks contacts up
    // by name. The line's own id is let through, so sending its present name again is no clash.
    // When update is false this check is not made.
    if (update && table == TableKind::Contacts) {
        for (const CellPair& p : pairs) {
            if (p.first != keys::name) continue;
            if (!p.second.empty())
                if (const Row* other = contact_by_name(cockpit, p.second); other && other->id != line_id)
                    return std::unexpected(fmt::format("{} is already contact {}", p.second, other->id));
            break;
        }
    }
    return pairs;
}

}  // namespace corvelo::mcp
