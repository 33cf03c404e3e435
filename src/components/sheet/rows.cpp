/*
 * Picks the lines a sheet shows, puts them in order, and counts how many hold each choice of a
 * column. SearchTexts is refreshed for a cockpit and table, then serves sheet_rows_matching, whose
 * result sort_rows_by_column rearranges. Both caches rely on the cells' stamps to tell whether a
 * line changed, and SearchTexts::matches does not check the table or the contacts itself, so
 * refresh has to come first. The row pointers lead into the cockpit and hold only while its rows
 * stay in place.
 */
#include "src/components/sheet/rows.hpp"

#include <algorithm>
#include <functional>
#include <numeric>

#include "platform/text/unicode.hpp"
#include "src/model/cell_text.hpp"
#include "src/model/lines.hpp"

namespace corvelo::components::sheet {

namespace {

using model::ColumnKind;

bool has_kind(TableKind table, ColumnKind kind) {
    for (const auto& c : model::columns(table))
        if (c.kind == kind) return true;
    return false;
}

// The multiply follows the xor, so the order of the values counts: from h = 0, mixing 1 then 2
// ends elsewhere than 2 then 1.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001b3ULL; }

// The contacts' ids and cells, which the contact columns of other tables show: their stamps
// stand for the cells, so this reads no text.
std::uint64_t contacts_hash(const Cockpit& cockpit) {
    std::uint64_t h = 0x84222325cbf29ce4ULL;
    for (const auto& c : cockpit.contacts) h = mix(mix(h, c.id), c.cells.stamp());
    return h;
}

// Each column's text is searched alone, so a needle cannot match across the end of one cell and
// the start of the next.
bool contains_needle(const std::vector<std::string>& lowered, std::string_view needle) {
    for (const auto& t : lowered)
        if (t.find(needle) != std::string::npos) return true;
    return false;
}

// What a line sorts by in one column; two keys compare rank first, then text byte by byte.
struct SortKey {
    int rank = 0;
    std::string text;
};

// With three choices, the second gives rank 2 and text outside them rank 0, both with empty text,
// so lines of one choice tie. A follow-up day gets rank 0 and an empty one rank 1, which puts
// empty days last when ascending and first when descending.
SortKey sort_key(const Cockpit& cockpit, const ColumnDef& column, const Row& row) {
    std::string t = model::cell_display_text(cockpit, column, row);
    switch (column.kind) {
        case ColumnKind::Choice: {
            for (std::size_t i = 0; i < column.choices.size(); ++i)
                if (column.choices[i].text == t) return {static_cast<int>(i) + 1, {}};
            return {0, {}};
        }
        case ColumnKind::FollowUpDate:
            return t.empty() ? SortKey{1, {}} : SortKey{0, std::move(t)};
        default:
            return {0, platform::text::to_lower(t)};
    }
}

std::weak_ordering compare_keys(const SortKey& a, const SortKey& b) {
    if (a.rank != b.rank) return a.rank <=> b.rank;
    const int c = a.text.compare(b.text);
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

}  // namespace

// A search of spaces only becomes the empty needle, which passes every line.
std::string search_needle(std::string_view search) { return platform::text::to_lower(platform::text::trim(search)); }

std::vector<std::string> lowered_texts(const Cockpit& cockpit, TableKind table, const Row& row) {
    std::vector<std::string> out;
    const auto cols = model::columns(table);
    out.reserve(cols.size());
    for (const auto& c : cols) out.push_back(platform::text::to_lower(model::cell_display_text(cockpit, c, row)));
    return out;
}

bool row_matches_search(std::string_view needle, const Cockpit& cockpit, TableKind table, const Row& row) {
    if (needle.empty()) return true;
    // Works the texts out afresh at each call and stops at the first column that matches.
    for (const auto& c : model::columns(table))
        if (platform::text::to_lower(model::cell_display_text(cockpit, c, row)).find(needle) != std::string::npos)
            return true;
    return false;
}

// The size limit leaves room for some stale entries: with 10 lines the map may hold 84, and one
// more empties it. matches then fills it again line by line.
void SearchTexts::refresh(const Cockpit& cockpit, TableKind table, std::uint64_t media_stamp) {
    // Stays 0 for a table with neither contact nor media columns, so changes to those drop none of
    // its entries.
    std::uint64_t depends = 0;
    if (has_kind(table, ColumnKind::Contact)) depends = contacts_hash(cockpit);
    if (has_kind(table, ColumnKind::Media)) depends = mix(mix(depends, 0x9e3779b97f4a7c15ULL), media_stamp);
    // An entry holds the texts of one table's columns under a bare row id, so it cannot serve
    // another table.
    if (table_ != table || depends != depends_) entries_.clear();
    table_ = table;
    depends_ = depends;
    // Lines that went away leave their entries behind; drop them once they pile up.
    if (entries_.size() > 2 * cockpit.table(table).size() + 64) entries_.clear();
}

bool SearchTexts::matches(std::string_view needle, const Cockpit& cockpit, TableKind table, const Row& row) {
    if (needle.empty()) return true;
    const std::uint64_t stamp = row.cells.stamp();
    auto [it, added] = entries_.try_emplace(row.id);
    // `added` is tested by itself because a fresh entry has stamp 0 and would pass as current for
    // a line whose stamp is 0 too.
    if (added || it->second.cells_stamp != stamp) it->second = Entry{stamp, lowered_texts(cockpit, table, row)};
    return contains_needle(it->second.lowered, needle);
}

// Reads a cell only when the stamp at that position moved, then tallies the remembered choices.
// seen_ goes by position, not by id, so lines that shift after a removal are read again where the
// stamps differ. The returned reference is to counts_, which the next call overwrites.
const std::vector<std::uint64_t>& ChoiceCounts::count(const Cockpit& cockpit, TableKind table, const ColumnDef& column) {
    if (table_ != table || key_ != column.key) {
        seen_.clear();
        table_ = table;
        key_ = std::string(column.key);
    }
    const auto& rows = cockpit.table(table);
    seen_.resize(rows.size());
    // The extra last slot takes lines that hold none of the choices. With three choices such a
    // line counts in slot 3, which pop_back drops before the return.
    counts_.assign(column.choices.size() + 1, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Seen& seen = seen_[i];
        // Places added by resize have stamp 0, so 0 has to mean "not read yet"; otherwise such a
        // line could be counted as choice 0.
        if (seen.stamp != rows[i].cells.stamp() || seen.stamp == 0) {
            const std::string_view value = model::cell(rows[i], column.key);
            seen = {rows[i].cells.stamp(), column.choices.size()};
            for (std::size_t c = 0; c < column.choices.size(); ++c)
                if (column.choices[c].text == value) {
                    seen.choice = c;
                    break;
                }
        }
        ++counts_[seen.choice];
    }
    counts_.pop_back();
    return counts_;
}

std::vector<const Row*> sheet_rows_matching(const Cockpit& cockpit, TableKind table, std::string_view filter_key,
                                            const std::optional<std::string>& filter, std::string_view needle,
                                            SearchTexts* texts) {
    std::vector<const Row*> out;
    const auto& rows = cockpit.table(table);
    out.reserve(rows.size());
    for (const auto& row : rows) {
        // The filter runs first, so no texts are worked out for the lines it drops. It compares
        // the stored cell, while the search looks at the shown text.
        if (filter && model::cell(row, filter_key) != *filter) continue;
        const bool found = texts ? texts->matches(needle, cockpit, table, row)
                                 : row_matches_search(needle, cockpit, table, row);
        if (found) out.push_back(&row);
    }
    return out;
}

std::weak_ordering compare_rows_by_column(const Cockpit& cockpit, const ColumnDef& column, const Row& a, const Row& b) {
    return compare_keys(sort_key(cockpit, column, a), sort_key(cockpit, column, b));
}

void sort_rows_by_column(std::vector<const Row*>& rows, const Cockpit& cockpit, const ColumnDef& column,
                         bool ascending) {
    // Each line's key is worked out once, not at every comparison.
    std::vector<SortKey> keys;
    keys.reserve(rows.size());
    for (const Row* r : rows) keys.push_back(sort_key(cockpit, column, *r));
    // Indices are sorted instead of the rows because keys[i] belongs to rows[i]; `rows` has to
    // keep its order until `sorted` is filled.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Descending swaps the two keys instead of negating the result, so equal keys are never "less"
    // and keep their incoming order. Ranks 1, 2, 2 sorted descending give the indices 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return ascending ? compare_keys(keys[x], keys[y]) < 0 : compare_keys(keys[y], keys[x]) < 0;
    });
    std::vector<const Row*> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order) sorted.push_back(rows[i]);
    rows = std::move(sorted);
}

}  // namespace corvelo::components::sheet
