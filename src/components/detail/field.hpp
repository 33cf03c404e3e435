#pragma once
// The editor of one cell of the line open in the panel, chosen by the column's kind: a text
// box, a text area, a date picker, a week box, choice buttons, a follow-up day with one quick
// button, or the contact and media pickers. Every input event and click writes the cell at
// once through set_cell; nothing is debounced, checked or refused.
#include <string>

#include "platform/webui/session.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::detail {

// The props of every cell editor. The column is compared field by field, its choices by
// text and tone.
struct FieldProps {
    model::ColumnDef column;
    std::string value;  // the cell exactly as stored; empty when the line has none
    model::RowId id = 0;
    model::TableKind table = model::TableKind::Goals;
    bool operator==(const FieldProps& o) const;
};

bool same_column(const model::ColumnDef& a, const model::ColumnDef& b);

// Contexts: Ui (today) and Signal<Cockpit> (written by the handlers, never read here).
platform::webui::Node Field(platform::webui::Scope& cx, const FieldProps& p);

}  // namespace corvelo::components::detail
