/*
 * Finds, numbers, adds, copies and deletes lines in the tables of a Cockpit the caller owns, and
 * builds the texts a new line starts with. Adding and duplicating both take their id from
 * next_row_id, which weighs the largest id in the tables against a per-thread floor that IdFloor
 * objects raise. Lookups give pointers and views into the document, so they hold until the table
 * or cell behind them changes.
 */
#include "src/model/lines.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "platform/text/unicode.hpp"

namespace corvelo::model {

std::optional<RowId> parse_id_text(std::string_view t) {
    // One sign is dropped, so "+007" reads as 7, while a lone "+" is empty afterwards and "++7"
    // stops at the second sign.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    RowId v = 0;
    for (char ch : t) {
        if (ch < '0' || ch > '9') return std::nullopt;
        RowId d = static_cast<RowId>(ch - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With v =
        // 1844674407370955161, a last digit 5 gives the limit 1844674407370955161 and passes; a 6
        // gives 1844674407370955160 and the text is refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::string id_text(RowId id) { return fmt::format("{}", id); }

std::string_view cell(const Row& row, std::string_view key) {
    auto it = row.cells.find(key);
    return it == row.cells.end() ? std::string_view{} : std::string_view(it->second);
}

Row* find_row(Cockpit& c, TableKind t, RowId id) {
    for (auto& r : c.table(t))
        if (r.id == id) return &r;
    return nullptr;
}

const Row* find_row(const Cockpit& c, TableKind t, RowId id) {
    // The cast lets both overloads share one search; the search writes nothing, and the result is
    // const again.
    return find_row(const_cast<Cockpit&>(c), t, id);
}

std::optional<RowId> max_row_id(const Cockpit& c) {
    std::optional<RowId> best;
    for (TableKind t : kAllTables)
        for (const auto& r : c.table(t))
            if (!best || r.id > *best) best = r.id;
    return best;
}

namespace {
thread_local RowId floor_now = 0;
}  // namespace

// Saves the old floor before raising it, for the destructor to put back. Inside a floor of 10, a
// nested 4 leaves 10 in force. Nested floors must end in reverse order, on the thread that made
// them, or a stale value is restored.
IdFloor::IdFloor(RowId largest) : before_(floor_now) { floor_now = std::max(floor_now, largest); }
IdFloor::~IdFloor() { floor_now = before_; }
RowId id_floor() { return floor_now; }

RowId next_row_id(const Cockpit& c) {
    auto top = max_row_id(c);
    // A floor counts even when the tables are empty: with no lines and a floor of 7, the new id is
    // 8.
    if (floor_now != 0 && (!top || *top < floor_now)) top = floor_now;
    if (!top) return 1;
    if (*top < UINT64_MAX) return *top + 1;
    // No id lies above the largest one: take the smallest id no line holds, so that an id is
    // never given to two lines. The lines cannot hold every 64-bit value, so one is free.
    std::vector<RowId> used;
    for (TableKind t : kAllTables)
        for (const auto& r : c.table(t)) used.push_back(r.id);
    // Sorted and without repeats, the ids can be walked for the first gap: 0, 1, 2, 4 moves the
    // candidate from 1 to 3, skipping 0, and stops at 4, so 3 is given.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    RowId candidate = 1;  // 0 is never handed out: callers may take it for "no line"
    for (RowId u : used) {
        if (u < candidate) continue;
        if (u != candidate) break;
        ++candidate;
    }
    return candidate;
}

RowId add_row(Cockpit& c, TableKind t, Cells cells) {
    RowId id = next_row_id(c);
    c.table(t).push_back(Row{id, std::move(cells)});
    return id;
}

DuplicateOutcome duplicate_row(Cockpit& c, TableKind t, RowId id) {
    // Taken before the search, because the outcome reports this id even when no line matches.
    RowId new_id = next_row_id(c);
    auto& list = c.table(t);
    auto it = std::find_if(list.begin(), list.end(), [&](const Row& r) { return r.id == id; });
    if (it == list.end()) return {false, new_id};
    // A separate copy, because the insert may move the list's storage and with it the cells being
    // copied.
    Row copy{new_id, it->cells};
    list.insert(it + 1, std::move(copy));
    return {true, new_id};
}

void delete_row(Cockpit& c, TableKind t, RowId id) {
    auto& list = c.table(t);
    std::erase_if(list, [&](const Row& r) { return r.id == id; });
    if (t != TableKind::Contacts) return;
    // Actions refer to a contact by id text, so the loop compares text and leaves other spellings
    // of the number alone.
    std::string text = id_text(id);
    for (auto& a : c.actions) {
        auto it = a.cells.find(keys::contact);
        if (it != a.cells.end() && it->second == text) a.cells.erase(it);
    }
}

std::uint64_t count_rows_with(const Cockpit& c, TableKind t, std::string_view key, std::string_view value) {
    std::uint64_t n = 0;
    for (const auto& r : c.table(t))
        if (cell(r, key) == value) ++n;
    return n;
}

namespace {
std::string name_form(std::string_view s) { return platform::text::to_lower(platform::text::trim(s)); }
}  // namespace

const Row* contact_by_name(const Cockpit& c, std::string_view name) {
    std::string wanted = name_form(name);
    // Without this, a blank text would match the first contact whose name cell is blank.
    if (wanted.empty()) return nullptr;
    for (const auto& r : c.contacts) {
        auto it = r.cells.find(keys::name);
        if (it == r.cells.end()) continue;
        if (name_form(it->second) == wanted) return &r;
    }
    return nullptr;
}

Row* contact_by_name(Cockpit& c, std::string_view name) {
    // The cast to const picks the other overload; without it this function would call itself
    // without end.
    return const_cast<Row*>(contact_by_name(static_cast<const Cockpit&>(c), name));
}

const Row* contact_by_id_text(const Cockpit& c, std::string_view text) {
    auto id = parse_id_text(text);
    if (!id) return nullptr;
    return find_row(c, TableKind::Contacts, *id);
}

Row* contact_by_id_text(Cockpit& c, std::string_view text) {
    return const_cast<Row*>(contact_by_id_text(static_cast<const Cockpit&>(c), text));
}

std::string week_number_text(unsigned week) { return fmt::format("W{:02}", week); }

std::string week_text(Day today) { return week_number_text(platform::text::iso_week(today)); }

std::optional<std::pair<std::string, std::string>> default_cell(const ColumnDef& col, Day today) {
    switch (col.kind) {
        case ColumnKind::Date: return std::pair{std::string(col.key), format_day(today)};
        case ColumnKind::Week: return std::pair{std::string(col.key), week_text(today)};
        case ColumnKind::Choice:
            if (col.choices.empty()) return std::nullopt;
            // The order of a column's choices matters: the first is what a new line starts with.
            return std::pair{std::string(col.key), std::string(col.choices.front().text)};
        default: return std::nullopt;
    }
}

Cells default_cells(TableKind t, Day today) {
    Cells cells;
    for (const auto& col : columns(t))
        if (auto d = default_cell(col, today)) cells.insert_or_assign(std::move(d->first), std::move(d->second));
    return cells;
}

std::string format_day(Day d) { return platform::text::format_day(d); }

std::string display_day(std::string_view text) {
    if (auto d = platform::text::parse_day(text)) return platform::text::display_day(*d);
    return std::string(text);
}

}  // namespace corvelo::model
