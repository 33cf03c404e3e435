#pragma once
// One table as CSV text a spreadsheet opens directly.
#include <string>

#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::model {

// A byte-order mark, the column labels, then one record per line of shown cell texts; comma
// separated, quoted only where a field needs it, "\n" after every record.
std::string export_table_csv(const Cockpit& cockpit, TableKind table);

}  // namespace corvelo::model
