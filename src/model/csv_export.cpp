#include "src/model/csv_export.hpp"

#include "platform/csv/csv.hpp"
#include "src/model/cell_text.hpp"

namespace corvelo::model {

std::string export_table_csv(const Cockpit& cockpit, TableKind table) {
    const auto cols = columns(table);
    platform::csv::Writer w;
    w.reserve(64 * (cockpit.table(table).size() + 1));
    for (const auto& col : cols) w.field(col.label);
    w.end_record();
    for (const auto& row : cockpit.table(table)) {
        for (const auto& col : cols) w.field(cell_display_text(cockpit, col, row));
        w.end_record();
    }
    return "\xEF\xBB\xBF" + w.take();
}

}  // namespace corvelo::model
