#pragma once
// Import CSV and Export CSV: the desktop's file dialogs, the CSV work of the cockpit, and one
// sentence in the notice row for the result.
#include <cstdint>
#include <string>

#include "platform/runtime/task.hpp"
#include "platform/text/day.hpp"
#include "platform/webui/session.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::sheet {

using CockpitSignal = platform::webui::Signal<model::Cockpit>;
using TextSignal = platform::webui::Signal<std::string>;
using OptionalTextSignal = platform::webui::Signal<std::optional<std::string>>;

// The file name the save dialog proposes for a table ("weekly-goals.csv", ..., "contacts.csv").
std::string export_file_name(model::TableKind table);

// Asks for a file, reads it on the blocking pool, imports it into the table and clears the
// filter and the search so the new lines show; the notice reports the outcome. A cancel changes
// nothing; a file that cannot be read changes nothing but the notice, and one that is not a
// regular file (a pipe, say) is refused without being opened for reading.
platform::runtime::Task<void> import_csv_dialog(CockpitSignal cockpit, TextSignal search, OptionalTextSignal filter,
                                                OptionalTextSignal notice, platform::text::Day today,
                                                model::TableKind table);

// Asks where to save `csv` (the table as it was at the click) and writes it there on the
// blocking pool, through a temporary file renamed over the old one; a pipe or a device in its
// place is refused at once.
platform::runtime::Task<void> export_csv_dialog(std::string csv, OptionalTextSignal notice, std::uint64_t lines,
                                                model::TableKind table);

}  // namespace corvelo::components::sheet
