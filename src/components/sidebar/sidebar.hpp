#pragma once
// The sidebar: one row per page in the order of the weekly routine, each with the number of
// lines of its table, and the number of follow-ups due by Sunday. Reads the open page, today
// and the cockpit from context; a click opens the row's page clean.
#include <functional>

#include "platform/webui/session.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::sidebar {

platform::webui::Node Sidebar(platform::webui::Scope& cx);

// The click handlers of a table's row and of the follow-ups row; the guide's step rows and its
// due button use the same ones.
std::function<void()> on_table_row(Ui ui, model::TableKind table);
std::function<void()> on_follow_ups_link(Ui ui);

}  // namespace corvelo::components::sidebar
