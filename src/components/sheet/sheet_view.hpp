#pragma once
// The page of one table: its header with the search and the new-line button, the notice row, the
// filter chips with their counts and the CSV buttons, the lines as a grid and as cards (or the
// empty state), and beside them the editor of the selected line.
#include <optional>
#include <string>
#include <vector>

#include "platform/webui/session.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::sheet {

struct SheetProps {
    model::TableKind table = model::TableKind::Goals;
    bool operator==(const SheetProps&) const = default;
};

platform::webui::Node SheetView(platform::webui::Scope& cx, const SheetProps& p);

// The label of the table's new-line button ("+ Goal", ..., "+ Contact").
std::string new_line_label(model::TableKind table);

// One chip per choice of the filter column, with the number of the table's lines holding it
// (`counts`, in the order of the choices).
std::vector<platform::webui::Node> filter_chips(const model::ColumnDef& filter_column,
                                                const std::optional<std::string>& filter,
                                                platform::webui::Signal<std::optional<std::string>> filter_signal,
                                                const std::vector<std::uint64_t>& counts);

}  // namespace corvelo::components::sheet
