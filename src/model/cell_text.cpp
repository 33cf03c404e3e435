/*
 * Turns a stored cell into the text people see: link cells hold ids, so the column kind decides
 * whether a contact or media item is looked up or the text passes through unchanged.
 */
#include "src/model/cell_text.hpp"

#include "src/model/csv_media.hpp"
#include "src/model/lines.hpp"

namespace corvelo::model {

std::string cell_display_text(const Cockpit& cockpit, const ColumnDef& column, const Row& row) {
    const std::string_view text = cell(row, column.key);
    switch (column.kind) {
        case ColumnKind::Contact: {
            const Row* contact = contact_by_id_text(cockpit, text);
            return contact ? std::string(cell(*contact, keys::name)) : std::string();
        }
        case ColumnKind::Media:
            return media_cell_text(text);
        default:
            return std::string(text);
    }
}

}  // namespace corvelo::model
