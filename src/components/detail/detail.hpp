#pragma once
// The editor panel of one line: a head with the line's title and a close button, one field
// editor per column, a contact's history, and Duplicate and Delete (asked in place).
//
// The sheet places it while Ui.selected holds a line of the open table. It closes when
// Ui.selected becomes none: its close button, Escape, the sheet's backdrop, a confirmed
// deletion, another page. A line that is not in the table draws nothing.
#include "platform/webui/session.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::components::detail {

struct DetailProps {
    model::RowId id = 0;
    model::TableKind table = model::TableKind::Goals;
    bool operator==(const DetailProps&) const = default;
};

// "Duplicate": copies the line right under itself and opens the copy; a line that has gone
// changes nothing, the selection included.
void duplicate_line(const Ui& ui, const platform::webui::Signal<model::Cockpit>& cockpit, model::TableKind table,
                    model::RowId id);

// Puts the focus in the first field of the panel of line `id` once the page shows it: a line
// just made is typed into at once.
void focus_first_field(platform::webui::Page& page, model::RowId id);

// Contexts: Ui and Signal<Cockpit> (Field, History and the pickers take theirs too).
platform::webui::Node Detail(platform::webui::Scope& cx, const DetailProps& p);

}  // namespace corvelo::components::detail
