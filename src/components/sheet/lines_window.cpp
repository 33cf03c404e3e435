#include "src/components/sheet/lines_window.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "src/components/sheet/cards.hpp"
#include "src/components/sheet/grid.hpp"

namespace corvelo::components::sheet {

using namespace platform::webui;
using platform::runtime::Task;

namespace {

constexpr double kRowEstimate = 44;
constexpr double kCardEstimate = 92;
// How far past the view lines are drawn, so a scroll of a few lines shows drawn ones at once.
constexpr double kMargin = 700;
// How many windows' drawn ids are kept to read height reports that arrive late.
constexpr std::size_t kKeptWindows = 8;

// The page side: after each scroll, resize or applied batch, one report per animation frame.
constexpr const char* kReportScript = R"JS(
let alive = true, asked = false, scrolled = false;
const report = () => {
  asked = false;
  if (!alive) return;
  const sc = document.querySelector('.grid-scroll');
  if (!sc) return;
  const cards = sc.querySelector(':scope > .cards');
  const inCards = !!cards && getComputedStyle(cards).display !== 'none';
  const body = inCards ? cards : sc.querySelector('tbody');
  if (!body) return;
  const first = body.firstElementChild;
  if (!first || !first.classList.contains('lines-spacer')) return;
  const sr = sc.getBoundingClientRect();
  const spacerTop = first.getBoundingClientRect().top - sr.top + sc.scrollTop;
  const heights = [];
  for (let n = first.nextElementSibling; n && !n.classList.contains('lines-spacer'); n = n.nextElementSibling) {
    const next = n.nextElementSibling;
    const r = n.getBoundingClientRect();
    heights.push(next ? next.getBoundingClientRect().top - r.top : r.height);
  }
  const head = inCards ? null : sc.querySelector('thead');
  const headHeight = head ? head.offsetHeight : 0;
  send({top: sc.scrollTop + headHeight - spacerTop, scrolled, view: sc.clientHeight - headHeight,
        cards: inCards, window: first.getAttribute('data-window'), heights});
  scrolled = false;
};
const ask = () => { if (!asked) { asked = true; requestAnimationFrame(report); } };
const onScroll = () => { scrolled = true; ask(); };
document.addEventListener('scroll', onScroll, true);
window.addEventListener('resize', ask);
if (window.__corvelo && window.__corvelo.onApplied) window.__corvelo.onApplied(ask);
ask();
return () => { alive = false; document.removeEventListener('scroll', onScroll, true); window.removeEventListener('resize', ask); };
)JS";

struct LinesState {
    Viewport view;
    LineHeights rows{kRowEstimate};
    LineHeights cards{kCardEstimate};
    std::optional<model::RowId> focused;
    std::shared_ptr<const ShownLines> shown;
    LineWindow drawn;
    std::uint64_t serial = 0;
    std::deque<std::pair<std::uint64_t, std::vector<model::RowId>>> windows;

    LineWindow window() const {
        static const ShownLines none;
        return window_of(shown ? shown->ids : none.ids, rows, cards, view, kMargin);
    }

    // Takes one report of the page; whether the drawn window has to change.
    bool take(const nlohmann::json& m) {
        if (!m.is_object()) return false;
        Viewport v = view;
        // The position moves only with a scroll: a report made for another reason may predate the
        // window that was just brought to the selected line.
        const auto scrolled = m.find("scrolled");
        if (auto it = m.find("top"); it != m.end() && it->is_number() && scrolled != m.end() && *scrolled == true)
            v.top = std::max(0.0, it->get<double>());
        if (auto it = m.find("view"); it != m.end() && it->is_number()) v.height = std::max(0.0, it->get<double>());
        if (auto it = m.find("cards"); it != m.end() && it->is_boolean()) v.cards = it->get<bool>();
        view = v;
        auto w = m.find("window");
        auto h = m.find("heights");
        if (w != m.end() && w->is_string() && h != m.end() && h->is_array()) {
            std::uint64_t serial_seen = 0;
            try {
                serial_seen = std::stoull(w->get<std::string>());
            } catch (...) {
            }
            for (const auto& [s, ids] : windows) {
                if (s != serial_seen || ids.size() != h->size()) continue;
                auto& heights = view.cards ? cards : rows;
                for (std::size_t i = 0; i < ids.size(); ++i)
                    if ((*h)[i].is_number() && (*h)[i].get<double>() > 0) heights.set(ids[i], (*h)[i].get<double>());
                break;
            }
        }
        return window() != drawn;
    }
};

Node grid_spacer(double height, std::size_t columns, const std::string& mark) {
    const auto px = fmt::format("height: {}px", std::lround(height));
    return tr({cls("lines-spacer"), attr("data-window", mark), style(px)},
              td({attr("colspan", std::to_string(columns)), style(px + "; padding: 0; border: 0")}));
}

Node card_spacer(double height, const std::string& mark) {
    return div({cls("lines-spacer"), attr("data-window", mark), style(fmt::format("height: {}px", std::lround(height)))});
}

struct GridRowProps {
    model::TableKind table = model::TableKind::Goals;
    model::Row row;
    bool on = false;
    platform::text::Day today;
    std::uint64_t others = 0;
    bool operator==(const GridRowProps&) const = default;
};

// A row draws again only when its props change: its line (compared by stamp), its selection,
// the day, or what it shows of other lines. So a keystroke redraws the one row it changed.
Node GridRow(Scope& cx, const GridRowProps& p) {
    auto& ui = use_context<Ui>(cx);
    const auto& cockpit = use_context<Signal<model::Cockpit>>(cx).peek();
    return sheet_grid_row(p.table, model::columns(p.table), cockpit, p.today,
                          p.on ? std::optional<model::RowId>(p.row.id) : std::nullopt, ui.selected, p.row);
}

}  // namespace

bool LineHeights::set(model::RowId id, double h) {
    auto [it, added] = measured_.try_emplace(id, h);
    if (added) return std::abs(h - estimate_) > 0.5;
    const bool moved = std::abs(it->second - h) > 0.5;
    it->second = h;
    return moved;
}

LineWindow window_of(std::span<const model::RowId> lines, const LineHeights& rows, const LineHeights& cards,
                     const Viewport& view, double margin) {
    const LineHeights& active = view.cards ? cards : rows;
    // A view past the end (the list just got shorter, and the page has not clamped its scroll
    // position yet) shows the last lines, as the page will.
    double total = 0;
    for (auto id : lines) total += active.of(id);
    const double top = std::clamp(view.top, 0.0, std::max(0.0, total - view.height));
    const double from = top - margin, to = top + view.height + margin;
    LineWindow w;
    double at = 0;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const double h = active.of(lines[i]);
        if (at + h > from) break;
        at += h;
        w.rows_above += rows.of(lines[i]);
        w.cards_above += cards.of(lines[i]);
    }
    w.first = i;
    for (; i < lines.size() && at < to; ++i) at += active.of(lines[i]);
    w.last = i;
    for (; i < lines.size(); ++i) {
        w.rows_below += rows.of(lines[i]);
        w.cards_below += cards.of(lines[i]);
    }
    return w;
}

double offset_of(std::span<const model::RowId> lines, const LineHeights& heights, std::size_t index) {
    double at = 0;
    for (std::size_t i = 0; i < index && i < lines.size(); ++i) at += heights.of(lines[i]);
    return at;
}

int grid_min_width(model::TableKind table) {
    int sum = 0;
    for (const auto& c : model::columns(table))
        sum += c.width == model::ColumnWidth::Narrow ? 116 : c.width == model::ColumnWidth::Medium ? 168 : 170;
    return sum;
}

Node SheetLines(Scope& cx, const SheetLinesProps& p) {
    auto& ui = use_context<Ui>(cx);
    auto state = use_once(cx, [] { return std::make_shared<LinesState>(); });
    auto tick = use_signal(cx, 0);
    platform::webui::Page* page = &cx.page();
    use_task(cx, [state, tick, page]() -> Task<void> {
        for (;;) {
            Channel channel = page->open(kReportScript);
            for (;;) {
                auto m = co_await channel.recv();
                // A page loaded again lost the reporting script: it is put back.
                if (!m && m.error() == platform::webui::PAGE_RELOADED) break;
                if (!m) co_return;
                if (state->take(*m)) tick.set(0);
            }
        }
    });
    tick.read();

    LinesState& st = *state;
    st.shown = p.shown;
    const auto& lines = p.shown->lines;
    // A newly selected line is brought into the window first, so that it can be scrolled to.
    if (p.selected_here != st.focused) {
        st.focused = p.selected_here;
        if (p.selected_here) {
            auto it = std::find_if(lines.begin(), lines.end(), [&](const model::Row* r) { return r->id == *p.selected_here; });
            const auto index = static_cast<std::size_t>(it - lines.begin());
            const LineWindow w = st.window();
            if (it != lines.end() && (index < w.first || index >= w.last))
                st.view.top = std::max(0.0, offset_of(p.shown->ids, st.view.cards ? st.cards : st.rows, index) - st.view.height / 3);
        }
    }
    const LineWindow w = st.window();
    st.drawn = w;
    // The same lines drawn again keep their mark, so a keystroke changes no spacer in the page.
    std::vector<model::RowId> ids;
    for (std::size_t i = w.first; i < w.last; ++i) ids.push_back(lines[i]->id);
    if (st.windows.empty() || st.windows.back().second != ids) {
        st.windows.emplace_back(++st.serial, std::move(ids));
        if (st.windows.size() > kKeptWindows) st.windows.pop_front();
    }
    const std::uint64_t serial = st.windows.back().first;

    const auto table_kind = p.table;
    const auto columns = model::columns(table_kind);
    const bool beside = p.selected_here.has_value();
    const std::span<const model::Row* const> drawn(lines.data() + w.first, w.last - w.first);
    const std::string mark = std::to_string(serial);
    std::size_t index = 0;
    return div({cls(beside ? "grid-scroll grid-beside" : "grid-scroll")},
               table({cls(beside ? "grid grid-compact" : "grid"),
                      style(fmt::format("--grid-min: {}px", grid_min_width(table_kind)))},
                     thead(tr(each(columns, [&](const model::ColumnDef& c) {
                         return sheet_header_cell(table_kind, c, index++, p.sort, ui.sort);
                     }))),
                     tbody(grid_spacer(w.rows_above, columns.size(), mark),
                           each(drawn, [&](const model::Row* r) {
                               return keyed(r->id, component(GridRow, GridRowProps{table_kind, *r, p.selected_here == r->id, p.today, p.others}));
                           }),
                           grid_spacer(w.rows_below, columns.size(), {}))),
               div({cls("cards")}, card_spacer(w.cards_above, mark), sheet_cards(drawn, table_kind, p.selected_here, p.others),
                   card_spacer(w.cards_below, {})));
}

}  // namespace corvelo::components::sheet
