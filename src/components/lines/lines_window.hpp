#pragma once
// A long list is not all in the page: only the lines in and near the scrolled view are drawn,
// between spacers that stand for the others, so the scroll height and the scroll bar stay true.
// A channel from the page reports the scroll position, the view's height, which form of the
// list shows (a list may be in the page in several forms at once, a grid and cards, of which
// the stylesheet shows one), where each run of lines begins and ends, the heights of the drawn
// lines and which of them holds the keyboard focus; measured heights replace the estimate for
// their lines.
//
// The lines may fall into runs, groups with a heading of their own: each run is drawn in its
// own container, spacer first and last, and the space between runs (a heading, a margin) is
// measured as well.
//
// Some lines stay in the page wherever the view is: the one that holds the focus, and those the
// caller keeps (the selected one). Each is drawn on its own between spacers, so the focus is
// never dropped and the keys that scroll the list keep working through all of it.
//
// Lines measure otherwise than their estimate, so a batch that draws a new window moves what
// is shown: after each batch the page puts the first line in the view back where it stood, and
// a view held at the end of the list (scrolled down to it, or by the End key) back at the end,
// until a scroll up lets go.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/webui/session.hpp"

namespace corvelo::components::lines {

using LineId = std::uint64_t;

// The scrolled view, from the top of the scroll area's content.
struct Viewport {
    double top = 0;
    double height = 900;
    std::size_t form = 0;  // the form that shows
    bool operator==(const Viewport&) const = default;
};

// The height of each line in one form: measured, or the estimate.
class LineHeights {
public:
    explicit LineHeights(double estimate) : estimate_(estimate) {}
    double of(LineId id) const {
        auto it = measured_.find(id);
        return it == measured_.end() ? estimate_ : it->second;
    }
    // Whether the height moved by more than half a pixel.
    bool set(LineId id, double h);

private:
    double estimate_;
    std::unordered_map<LineId, double> measured_;
};

// The lines of one render in page order, and the index at which each run after the first
// begins (none: one run).
struct LineList {
    std::span<const LineId> ids;
    std::span<const std::size_t> run_starts;
};

// What the window is made from: each form's line heights, and the space before each run in each
// form (a missing one is 0).
struct Measures {
    std::vector<LineHeights> forms;
    std::vector<std::vector<double>> gaps;
    double gap(std::size_t form, std::size_t run) const {
        return form < gaps.size() && run < gaps[form].size() ? gaps[form][run] : 0;
    }
};

// One stretch of a run: lines [first, last) of the list, drawn, or a spacer that stands for them
// with its height in each form.
struct Stretch {
    std::size_t first = 0, last = 0;
    bool drawn = false;
    std::vector<double> heights;
    bool operator==(const Stretch&) const = default;
};

// Each run as its stretches, with a spacer first and last (of height 0 when nothing is left
// out there), and the ids of the drawn lines in page order.
struct LineWindow {
    std::vector<std::vector<Stretch>> runs;
    std::vector<LineId> drawn;
    bool operator==(const LineWindow&) const = default;
};

// The lines that meet the view widened by `margin` above and below, by the heights of the form
// that shows, and the lines at `kept` (indices into the list) wherever they are.
LineWindow window_of(LineList list, const Measures& m, const Viewport& view, double margin,
                     std::span<const std::size_t> kept = {});

// Where line `index` begins in `form`.
double offset_of(LineList list, const Measures& m, std::size_t form, std::size_t index);

// What the first spacer of each run carries: the window drawn (its heights are read against
// it), and the list it was drawn from (a line is put back in place only within one list).
struct RunMark {
    std::string window, list;
};

// How a windowed list is found in the page.
struct LinesConfig {
    std::string scroll;               // the scroll area
    std::vector<std::string> forms;   // each form's container within it; "" is the area itself
    std::string head;                 // a head that stays at the top of the view, or ""
    std::vector<double> estimates;    // a line's height in each form before it is measured
    double margin = 700;              // how far past the view lines are drawn
};

// The state of one windowed list while its component lives.
class Lines {
public:
    explicit Lines(LinesConfig config);

    // The window for this render. `bring`: a line brought into the window when it is another
    // than last time (the selection, so that it can be scrolled to); `keep`: lines drawn
    // wherever the view is.
    const LineWindow& layout(LineList list, std::optional<LineId> bring, std::span<const LineId> keep);
    // The mark of the window last laid out, which the first spacer of each run carries.
    const RunMark& mark() const { return mark_; }

    // Takes one report of the page; whether the drawn window has to change.
    bool take(const nlohmann::json& report);
    // The page's reporter.
    std::string script() const;

    const Viewport& view() const { return view_; }
    std::optional<LineId> focused() const { return focused_; }

private:
    LineWindow compute() const;

    LinesConfig config_;
    Viewport view_;
    Measures measures_;
    std::vector<LineId> ids_;
    std::vector<std::size_t> run_starts_;
    std::vector<LineId> keep_;
    std::optional<LineId> brought_;
    std::optional<LineId> focused_;
    LineWindow drawn_;
    bool dirty_ = true;  // drawn_ is to be worked out again
    RunMark mark_;
    std::uint64_t serial_ = 0;
    std::uint64_t list_serial_ = 0;
    struct Drawn {
        std::uint64_t serial;
        std::vector<LineId> ids;
        std::size_t runs;
    };
    std::deque<Drawn> windows_;  // a few windows back, to read reports that arrive late
};

// The state of a windowed list, with the page's reporter running: the component renders again
// when a report moves the window.
Lines& use_lines(platform::webui::Scope& cx, const LinesConfig& config);

// The spacers: in a table body, a row with one cell across every column; elsewhere a block.
// `mark` on the first spacer of a run only.
platform::webui::Node row_spacer(double height, std::size_t columns, const RunMark* mark);
platform::webui::Node block_spacer(double height, const RunMark* mark);

// A run's stretches as nodes: each spacer by `spacer(height, mark)` with the run's mark on the
// first, each drawn line by `line(index)`.
template <class Spacer, class Line>
std::vector<platform::webui::Node> draw_run(const std::vector<Stretch>& run, std::size_t form, const RunMark& mark,
                                            Spacer spacer, Line line) {
    std::vector<platform::webui::Node> out;
    bool first = true;
    for (const Stretch& s : run) {
        if (s.drawn) {
            for (std::size_t i = s.first; i < s.last; ++i) out.push_back(line(i));
        } else {
            out.push_back(spacer(form < s.heights.size() ? s.heights[form] : 0.0, first ? &mark : nullptr));
        }
        first = false;
    }
    return out;
}

}  // namespace corvelo::components::lines
