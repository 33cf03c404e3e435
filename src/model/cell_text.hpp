#pragma once
// The text under which a cell is shown: a contact by its name, a media item by its title.
#include <string>

#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::model {

// Contact cells give the linked contact's name (empty when the cell names no contact), media
// cells the item's title or "No longer in the library" (empty for an empty cell), every other
// cell its stored text.
std::string cell_display_text(const Cockpit& cockpit, const ColumnDef& column, const Row& row);

}  // namespace corvelo::model
