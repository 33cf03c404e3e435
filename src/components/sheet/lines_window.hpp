#pragma once
// The shown lines of a large table are not all in the page: only those in and near the scrolled
// view are drawn, between two spacers that stand for the others, so the scroll height and the
// scroll bar stay true. A channel from the page reports the scroll position, the view's height,
// which of the grid and the cards shows, and the heights of the drawn rows; measured heights
// replace the estimate for their lines.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/text/day.hpp"
#include "platform/webui/session.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::components::sheet {

// The scrolled view, measured from the top of the first line.
struct Viewport {
    double top = 0;
    double height = 900;
    bool cards = false;  // the cards show instead of the grid
    bool operator==(const Viewport&) const = default;
};

// The height of each line in one of the two forms: measured, or the estimate.
class LineHeights {
public:
    explicit LineHeights(double estimate) : estimate_(estimate) {}
    double of(model::RowId id) const {
        auto it = measured_.find(id);
        return it == measured_.end() ? estimate_ : it->second;
    }
    // Whether the height moved by more than half a pixel.
    bool set(model::RowId id, double h);

private:
    double estimate_;
    std::unordered_map<model::RowId, double> measured_;
};

// The drawn lines [first, last) and the heights the spacers stand for, in both forms.
struct LineWindow {
    std::size_t first = 0, last = 0;
    double rows_above = 0, rows_below = 0, cards_above = 0, cards_below = 0;
    bool operator==(const LineWindow&) const = default;
};

// The lines that meet the view widened by `margin` above and below, by the heights of the form
// that shows.
LineWindow window_of(std::span<const model::RowId> lines, const LineHeights& rows, const LineHeights& cards,
                     const Viewport& view, double margin);

// Where line `index` begins, in the form that shows.
double offset_of(std::span<const model::RowId> lines, const LineHeights& heights, std::size_t index);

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
