#pragma once
// Writing one cell, with the contact pipeline: an action that names a contact moves the
// contact's stage forward and, when it is the contact's latest action, hands it its follow-up
// day and next step.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/model/cockpit.hpp"

namespace corvelo::model {

// Writes the cell of the first line with the id (an empty value stays as an empty cell); for
// the trigger keys of an action, the contact rule runs on the changed document.
void set_cell(Cockpit& c, TableKind t, RowId id, std::string_view key, std::string value);

// The actions whose `contact` cell is exactly the text, in list order.
std::vector<std::reference_wrapper<const Row>> actions_with_contact(const std::vector<Row>& actions,
                                                                    std::string_view text);

// The actions done with the contact, latest `date` text first (stable; undated last).
std::vector<std::reference_wrapper<const Row>> actions_for_contact(const Cockpit& c, RowId contact_id);

}  // namespace corvelo::model
