#pragma once
// Line operations on the cockpit: ids, adding, duplicating and deleting lines, lookups, the
// default cells of a new line and the two ways a day is written. None of them reads the clock
// or the disk, fails or reports a message; today always comes from the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/day.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::model {

using platform::text::Day;

// An id written in a cell: an optional "+" then ASCII digits only (leading zeros allowed), at
// most 18446744073709551615. Anything else, white space included, reads as no id.
std::optional<RowId> parse_id_text(std::string_view text);

// The decimal text of an id: no sign, no leading zeros.
std::string id_text(RowId id);

// A cell's text; a missing cell reads as empty.
std::string_view cell(const Row& row, std::string_view key);

// The first line of the table with the id, or null.
Row* find_row(Cockpit& c, TableKind t, RowId id);
const Row* find_row(const Cockpit& c, TableKind t, RowId id);

// The largest id over the five tables; none when every table is empty.
std::optional<RowId> max_row_id(const Cockpit& c);

// The id a new line gets now: one more than the larger of the largest id and the id floor of
// this thread (below), 1 for an empty cockpit. When that is already 18446744073709551615, the
// smallest id above 0 that no line holds.
RowId next_row_id(const Cockpit& c);

// While one lives, new lines made on this thread get ids above `largest`: a writer passes the
// largest id it has seen or given (read, written or deleted), so that an id it once knew never
// comes back for another line when the line that held it was deleted. Floors nest; the
// largest one counts.
class IdFloor {
public:
    explicit IdFloor(RowId largest);
    ~IdFloor();
    IdFloor(const IdFloor&) = delete;
    IdFloor& operator=(const IdFloor&) = delete;

private:
    RowId before_;
};

// The floor of this thread now; 0 when none is set.
RowId id_floor();

// Appends a line with the cells and gives its id. Runs no cell rule.
RowId add_row(Cockpit& c, TableKind t, Cells cells);

struct DuplicateOutcome {
    bool found = false;
    RowId id = 0;  // the copy's id, or the id it would have had
    bool operator==(const DuplicateOutcome&) const = default;
};

// Copies the first line with the id right behind it. Runs no cell rule.
DuplicateOutcome duplicate_row(Cockpit& c, TableKind t, RowId id);

// Removes every line with the id; for a contact, also the `contact` cell of every action whose
// cell is exactly the id's decimal text.
void delete_row(Cockpit& c, TableKind t, RowId id);

// Lines whose cell under the key equals the value exactly (a missing cell counts as empty).
std::uint64_t count_rows_with(const Cockpit& c, TableKind t, std::string_view key, std::string_view value);

// The first contact whose trimmed, lower-cased name equals the trimmed, lower-cased text.
const Row* contact_by_name(const Cockpit& c, std::string_view name);
Row* contact_by_name(Cockpit& c, std::string_view name);

// The first contact with the id the text reads as.
const Row* contact_by_id_text(const Cockpit& c, std::string_view text);
Row* contact_by_id_text(Cockpit& c, std::string_view text);

// "W" and the two-digit ISO week number of the day ("W05", "W46").
std::string week_text(Day today);
// The same for a week number already known.
std::string week_number_text(unsigned week);

// The key and default text of a column for a new line, or none.
std::optional<std::pair<std::string, std::string>> default_cell(const ColumnDef& column, Day today);

// All default cells of a new line of the table, in one map.
Cells default_cells(TableKind t, Day today);

// "%Y-%m-%d".
std::string format_day(Day d);

// A text that is a whole "%Y-%m-%d" day shown as "%-d %b %Y"; any other text unchanged.
std::string display_day(std::string_view text);

}  // namespace corvelo::model
