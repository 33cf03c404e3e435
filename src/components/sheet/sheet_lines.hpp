#pragma once
// The scroll area of a table page: the shown lines as a grid and as cards, a window of them at
// a time (src/components/lines). The selected line stays drawn wherever the view is.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/text/day.hpp"
#include "platform/webui/session.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::components::sheet {

// The shown lines of one render of the sheet, in display order. `lines` point into the cockpit
// of that render and are read only while rendering; `ids` stay valid after the cockpit changed.
struct ShownLines {
    std::vector<const model::Row*> lines;
    std::vector<model::RowId> ids;
};

struct SheetLinesProps {
    model::TableKind table = model::TableKind::Goals;
    std::shared_ptr<const ShownLines> shown;
    std::optional<model::RowId> selected_here;  // the selected id, when it is a line of this table
    std::optional<Sort> sort;
    platform::text::Day today;
    std::uint64_t others = 0;  // SearchTexts::others
    bool operator==(const SheetLinesProps& o) const {
        return table == o.table && shown == o.shown && selected_here == o.selected_here && sort == o.sort &&
               today == o.today && others == o.others;
    }
};

// The scroll area with the grid and the cards of the shown lines.
platform::webui::Node SheetLines(platform::webui::Scope& cx, const SheetLinesProps& p);

// The sum of the table's column widths (116, 168, 170 by width class): the grid's least width.
int grid_min_width(model::TableKind table);

}  // namespace corvelo::components::sheet
