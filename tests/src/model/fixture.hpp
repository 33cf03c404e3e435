#pragma once
// Small builders for cockpit documents in tests.
#include "src/model/cockpit.hpp"
#include <memory>

#include "src/model/csv_import.hpp"
#include "src/model/lines.hpp"

namespace fixture {

using corvelo::model::Cells;
using corvelo::model::Cockpit;
using corvelo::model::Row;
using corvelo::model::RowId;
using corvelo::model::TableKind;

inline corvelo::model::Day day(int y, unsigned m, unsigned d) {
    return corvelo::model::Day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

inline Row row(RowId id, Cells cells = {}) { return Row{id, std::move(cells)}; }

// A missing row reads as "<no line>", so a failed lookup can't pass for an empty cell.
inline std::string cell_of(const Cockpit& c, TableKind t, RowId id, std::string_view key) {
    const Row* r = corvelo::model::find_row(c, t, id);
    return r ? std::string(corvelo::model::cell(*r, key)) : std::string("<no line>");
}

inline bool has_cell(const Cockpit& c, TableKind t, RowId id, std::string_view key) {
    const Row* r = corvelo::model::find_row(c, t, id);
    return r && r->cells.contains(key);
}

// The lines of a CSV text, read for an import operation; the text must have a heading line.
inline std::shared_ptr<const corvelo::model::CsvLines> csv_lines(TableKind t, std::string_view text) {
    return std::make_shared<const corvelo::model::CsvLines>(corvelo::model::read_csv_lines(t, text).value());
}

}  // namespace fixture
