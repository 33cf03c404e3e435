#pragma once
// Which lines of a table a sheet shows and in which order: the filter chip's exact match, the
// search over the texts the lines show, and the column sort.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::sheet {

using model::Cockpit;
using model::ColumnDef;
using model::Row;
using model::RowId;
using model::TableKind;

// The search box's text as the search uses it: trimmed, then lower-cased.
std::string search_needle(std::string_view search);

// The shown text of every column of the line, lower-cased, in schema order.
std::vector<std::string> lowered_texts(const Cockpit& cockpit, TableKind table, const Row& row);

// Whether the line passes the search: an empty needle passes everything; otherwise some column's
// lower-cased shown text contains the needle.
bool row_matches_search(std::string_view needle, const Cockpit& cockpit, TableKind table, const Row& row);

// The lower-cased shown texts of a table's lines, kept between keystrokes. An entry is made again
// when its line's cells changed (their stamp moved); the whole table's entries go when the
// contacts (for tables that show contacts) or the media titles (for tables that show media)
// changed.
class SearchTexts {
public:
    // Drops entries that no longer hold for this cockpit. `media_stamp` changes when the media
    // library's items change.
    void refresh(const Cockpit& cockpit, TableKind table, std::uint64_t media_stamp);
    bool matches(std::string_view needle, const Cockpit& cockpit, TableKind table, const Row& row);
    // What the table's shown texts take from elsewhere (the contacts, the media library), as of
    // the last refresh: it moves when those may have changed.
    std::uint64_t others() const { return depends_; }

private:
    struct Entry {
        std::uint64_t cells_stamp = 0;
        std::vector<std::string> lowered;
    };
    std::optional<TableKind> table_;
    std::uint64_t depends_ = 0;
    std::unordered_map<RowId, Entry> entries_;
};

// How many of a table's lines hold each choice of a column (exactly its text), kept between
// renders: a line is read again only when its cells' stamp moved.
class ChoiceCounts {
public:
    const std::vector<std::uint64_t>& count(const Cockpit& cockpit, TableKind table, const ColumnDef& column);

private:
    struct Seen {
        std::uint64_t stamp = 0;
        std::size_t choice = 0;  // its place among the choices; their number for none
    };
    std::optional<TableKind> table_;
    std::string key_;
    std::vector<Seen> seen_;
    std::vector<std::uint64_t> counts_;
};

// The lines of the table that pass the filter (the filter column's cell equals the filter text
// exactly) and then the search, in table order. The needle is search_needle's. The lines stay in
// the cockpit; the result points at them. `texts`, when given, serves the search.
std::vector<const Row*> sheet_rows_matching(const Cockpit& cockpit, TableKind table, std::string_view filter_key,
                                            const std::optional<std::string>& filter, std::string_view needle,
                                            SearchTexts* texts = nullptr);

// The order of two lines in a column: choices by their place in the schema (no choice first),
// follow-up days as text with empty ones last, everything else lower-cased text.
std::weak_ordering compare_rows_by_column(const Cockpit& cockpit, const ColumnDef& column, const Row& a, const Row& b);

// A stable sort by the column; descending is the exact reverse, ties keep table order.
void sort_rows_by_column(std::vector<const Row*>& rows, const Cockpit& cockpit, const ColumnDef& column,
                         bool ascending);

}  // namespace corvelo::components::sheet
