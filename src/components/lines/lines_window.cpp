#include "src/components/lines/lines_window.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace corvelo::components::lines {

using namespace platform::webui;
using platform::runtime::Task;

namespace {

// How many windows' drawn ids are kept to read height reports that arrive late.
constexpr std::size_t kKeptWindows = 8;

// The page side: after each scroll, resize, focus change or applied batch, one report per
// animation frame. CONFIG is the list's LinesConfig.
constexpr const char* kReportScript = R"JS(
const cfg = CONFIG;
let alive = true, asked = false, scrolled = false, pinned = false, lastTop = 0, applied = false;
// The first drawn line in the view and where it stood in the content: when a batch moved it
// there (spacers whose lines were measured), the view follows it, within the same list only (a
// search, a filter or a sort starts from the scroll position as it is).
let anchor = null, anchorAt = 0, anchorList = null;
// A scroll the keys or the wheel started glides on for a while, and setting the position would
// stop it: the line is not put back until the glide is over.
let glideUntil = 0;
const gliding = () => performance.now() < glideUntil;
const SCROLL_KEYS = ['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' '];
const area = () => document.querySelector(cfg.scroll);
const shownForm = (sc) => {
  for (let i = 0; i < cfg.forms.length; ++i) {
    const f = cfg.forms[i] ? sc.querySelector(cfg.forms[i]) : sc;
    if (f && f.getClientRects().length) return [i, f];
  }
  return null;
};
const atEnd = (sc) => sc.scrollTop > 0 && sc.scrollTop + sc.clientHeight >= sc.scrollHeight - 1;
const report = () => {
  asked = false;
  if (!alive) return;
  const sc = area();
  if (!sc) return;
  const found = shownForm(sc);
  if (!found) return;
  const [form, body] = found;
  const spacers = body.querySelectorAll('.lines-spacer');
  if (!spacers.length || !spacers[0].hasAttribute('data-window')) return;
  // After a batch, before this frame is painted: the view back at the end, or the anchor back
  // in its place (read here, where the page lays out anyway, not at once after the batch).
  if (applied) {
    applied = false;
    if (pinned) hold(sc);
    else if (anchor && anchor.isConnected && !gliding() && anchorList === spacers[0].getAttribute('data-list')) {
      const moved = anchor.getBoundingClientRect().top - sc.getBoundingClientRect().top + sc.scrollTop - anchorAt;
      if (Math.abs(moved) >= 1) sc.scrollTop += moved;
    }
  }
  const sr = sc.getBoundingClientRect();
  const base = sr.top - sc.scrollTop;
  const head = cfg.head ? sc.querySelector(cfg.head) : null;
  const headHeight = head && head.getClientRects().length ? head.offsetHeight : 0;
  const active = document.activeElement;
  anchor = null;
  anchorList = spacers[0].getAttribute('data-list');
  const heights = [], runs = [];
  let focus = null;
  for (const sp of spacers) {
    const r = sp.getBoundingClientRect();
    if (sp.hasAttribute('data-window') || !runs.length) runs.push([r.top - base, r.bottom - base]);
    else runs[runs.length - 1][1] = r.bottom - base;
    for (let n = sp.nextElementSibling; n && !n.classList.contains('lines-spacer'); n = n.nextElementSibling) {
      const next = n.nextElementSibling;
      const nr = n.getBoundingClientRect();
      if (focus === null && active && n.contains(active)) focus = heights.length;
      if (!anchor && sc.scrollTop > 0 && nr.bottom > sr.top + headHeight && nr.top < sr.bottom) {
        anchor = n;
        anchorAt = nr.top - sr.top + sc.scrollTop;
      }
      heights.push(next ? next.getBoundingClientRect().top - nr.top : nr.height);
    }
  }
  hold(sc);
  send({top: sc.scrollTop + headHeight, scrolled, view: sc.clientHeight - headHeight, form,
        window: spacers[0].getAttribute('data-window'), heights, runs, focus});
  scrolled = false;
};
const ask = () => { if (!asked) { asked = true; requestAnimationFrame(report); } };
// Held at the end: by a scroll down to it, or by the End key in the list (whose smooth scroll
// aims at an end that moves as the lines there are measured). A scroll up lets go.
const hold = (sc) => { if (pinned && sc.scrollTop + sc.clientHeight < sc.scrollHeight - 1) sc.scrollTop = sc.scrollHeight; };
const onScroll = (e) => {
  scrolled = true;
  const sc = area();
  if (sc && e.target === sc) {
    if (sc.scrollTop < lastTop) pinned = false;
    else if (atEnd(sc)) pinned = true;
    lastTop = sc.scrollTop;
    if (gliding()) glideUntil = Math.max(glideUntil, performance.now() + 150);
  }
  ask();
};
// The keys, the wheel and the scroll bar decide before their scroll arrives, so that a batch
// coming in between does not take the view back to the end.
const onKey = (e) => {
  const sc = area();
  if (!sc || e.altKey || e.shiftKey || !sc.contains(e.target)) return;
  if (SCROLL_KEYS.includes(e.key)) glideUntil = performance.now() + 500;
  if (e.key === 'End') pinned = true;
  else if (e.key === 'ArrowUp' || e.key === 'PageUp' || e.key === 'Home') pinned = false;
};
const onWheel = (e) => {
  glideUntil = performance.now() + 500;
  if (e.deltaY < 0) pinned = false;
};
const onPress = (e) => { const sc = area(); if (sc && e.target === sc) pinned = false; };
const onApplied = () => {
  if (!alive) return;
  applied = true;
  ask();
};
document.addEventListener('scroll', onScroll, true);
document.addEventListener('focusin', ask, true);
document.addEventListener('keydown', onKey, true);
document.addEventListener('wheel', onWheel, {capture: true, passive: true});
document.addEventListener('mousedown', onPress, true);
window.addEventListener('resize', ask);
if (window.__corvelo && window.__corvelo.onApplied) window.__corvelo.onApplied(onApplied);
ask();
return () => {
  alive = false;
  document.removeEventListener('scroll', onScroll, true);
  document.removeEventListener('focusin', ask, true);
  document.removeEventListener('keydown', onKey, true);
  document.removeEventListener('wheel', onWheel, {capture: true});
  document.removeEventListener('mousedown', onPress, true);
  window.removeEventListener('resize', ask);
};
)JS";

// A count or an index the page sent, or none.
std::optional<std::size_t> index_in(const nlohmann::json& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return std::nullopt;
    return static_cast<std::size_t>(it->get<std::int64_t>());
}

double number_or(const nlohmann::json& m, const char* key, double otherwise) {
    auto it = m.find(key);
    return it != m.end() && it->is_number() ? it->get<double>() : otherwise;
}

}  // namespace

bool LineHeights::set(LineId id, double h) {
    auto [it, added] = measured_.try_emplace(id, h);
    if (added) return std::abs(h - estimate_) > 0.5;
    const bool moved = std::abs(it->second - h) > 0.5;
    it->second = h;
    return moved;
}

namespace {

// Each run as [begin, end) of the list.
std::vector<std::pair<std::size_t, std::size_t>> run_bounds(LineList list) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t begin = 0;
    for (std::size_t s : list.run_starts) {
        s = std::clamp(s, begin, list.ids.size());
        out.emplace_back(begin, s);
        begin = s;
    }
    out.emplace_back(begin, list.ids.size());
    return out;
}

}  // namespace

LineWindow window_of(LineList list, const Measures& m, const Viewport& view, double margin,
                     std::span<const std::size_t> kept) {
    const std::size_t n = list.ids.size();
    const std::size_t form = std::min(view.form, m.forms.size() - 1);
    const LineHeights& active = m.forms.at(form);
    const auto bounds = run_bounds(list);

    // A view past the end (the list just got shorter, and the page has not clamped its scroll
    // position yet) shows the last lines, as the page will.
    double total = 0;
    for (std::size_t r = 0; r < bounds.size(); ++r) {
        total += m.gap(form, r);
        for (std::size_t i = bounds[r].first; i < bounds[r].second; ++i) total += active.of(list.ids[i]);
    }
    const double top = std::clamp(view.top, 0.0, std::max(0.0, total - view.height));
    const double from = top - margin, to = top + view.height + margin;

    // Which lines are drawn: those meeting the widened view, and the kept ones.
    std::vector<bool> drawn(n, false);
    double at = 0;
    for (std::size_t r = 0; r < bounds.size() && at < to; ++r) {
        at += m.gap(form, r);
        for (std::size_t i = bounds[r].first; i < bounds[r].second && at < to; ++i) {
            const double h = active.of(list.ids[i]);
            if (at + h > from) drawn[i] = true;
            at += h;
        }
    }
    for (std::size_t k : kept)
        if (k < n) drawn[k] = true;

    LineWindow w;
    for (const auto& [begin, end] : bounds) {
        std::vector<Stretch> run;
        auto spacer = [&](std::size_t a, std::size_t b) {
            Stretch s{a, b, false, std::vector<double>(m.forms.size(), 0.0)};
            for (std::size_t j = a; j < b; ++j)
                for (std::size_t f = 0; f < m.forms.size(); ++f) s.heights[f] += m.forms[f].of(list.ids[j]);
            run.push_back(std::move(s));
        };
        std::size_t j = begin;
        for (;;) {
            const std::size_t a = j;
            while (j < end && !drawn[j]) ++j;
            spacer(a, j);
            if (j == end) break;
            const std::size_t d = j;
            while (j < end && drawn[j]) w.drawn.push_back(list.ids[j++]);
            run.push_back(Stretch{d, j, true, {}});
        }
        w.runs.push_back(std::move(run));
    }
    return w;
}

double offset_of(LineList list, const Measures& m, std::size_t form, std::size_t index) {
    double at = 0;
    const auto bounds = run_bounds(list);
    for (std::size_t r = 0; r < bounds.size(); ++r) {
        at += m.gap(form, r);
        for (std::size_t i = bounds[r].first; i < bounds[r].second; ++i) {
            if (i == index) return at;
            at += m.forms.at(form).of(list.ids[i]);
        }
    }
    return at;
}

Lines::Lines(LinesConfig config) : config_(std::move(config)) {
    for (double e : config_.estimates) measures_.forms.emplace_back(e);
    if (measures_.forms.empty()) measures_.forms.emplace_back(40);
}

LineWindow Lines::compute() const {
    std::vector<std::size_t> kept;
    auto keep = [&](LineId id) {
        auto it = std::find(ids_.begin(), ids_.end(), id);
        if (it != ids_.end()) kept.push_back(static_cast<std::size_t>(it - ids_.begin()));
    };
    for (LineId id : keep_) keep(id);
    if (focused_) keep(*focused_);
    return window_of(LineList{ids_, run_starts_}, measures_, view_, config_.margin, kept);
}

const LineWindow& Lines::layout(LineList list, std::optional<LineId> bring, std::span<const LineId> keep) {
    // A keystroke that changes no line's place draws the same window: it is not worked out again.
    if (!std::equal(ids_.begin(), ids_.end(), list.ids.begin(), list.ids.end()) ||
        !std::equal(run_starts_.begin(), run_starts_.end(), list.run_starts.begin(), list.run_starts.end())) {
        ++list_serial_;
        ids_.assign(list.ids.begin(), list.ids.end());
        run_starts_.assign(list.run_starts.begin(), list.run_starts.end());
        dirty_ = true;
    }
    if (!std::equal(keep_.begin(), keep_.end(), keep.begin(), keep.end())) {
        keep_.assign(keep.begin(), keep.end());
        dirty_ = true;
    }
    // A newly brought line comes into the window first, so that it can be scrolled to.
    if (bring != brought_) {
        brought_ = bring;
        if (bring) {
            auto it = std::find(ids_.begin(), ids_.end(), *bring);
            if (it != ids_.end()) {
                const auto index = static_cast<std::size_t>(it - ids_.begin());
                const LineList now{ids_, run_starts_};
                const double at = offset_of(now, measures_, view_.form, index);
                const double h = measures_.forms.at(std::min(view_.form, measures_.forms.size() - 1)).of(*bring);
                if (at + h <= view_.top - config_.margin || at >= view_.top + view_.height + config_.margin) {
                    view_.top = std::max(0.0, at - view_.height / 3);
                    dirty_ = true;
                }
            }
        }
    }
    if (dirty_) {
        drawn_ = compute();
        dirty_ = false;
    }
    // The same lines drawn again keep their mark, so a keystroke changes no spacer in the page.
    if (windows_.empty() || windows_.back().ids != drawn_.drawn || windows_.back().runs != drawn_.runs.size()) {
        windows_.push_back(Drawn{++serial_, drawn_.drawn, drawn_.runs.size()});
        if (windows_.size() > kKeptWindows) windows_.pop_front();
    }
    mark_ = RunMark{std::to_string(windows_.back().serial), std::to_string(list_serial_)};
    return drawn_;
}

bool Lines::take(const nlohmann::json& m) {
    if (!m.is_object()) return false;
    const Viewport before = view_;
    const std::optional<LineId> focused_before = focused_;
    bool measured = false;
    // The position moves only with a scroll: a report made for another reason may predate the
    // window that was just brought to the selected line.
    const auto scrolled = m.find("scrolled");
    if (scrolled != m.end() && *scrolled == true) view_.top = std::max(0.0, number_or(m, "top", view_.top));
    view_.height = std::max(0.0, number_or(m, "view", view_.height));
    if (auto form = index_in(m, "form"); form && *form < measures_.forms.size()) view_.form = *form;

    auto w = m.find("window");
    auto h = m.find("heights");
    if (w != m.end() && w->is_string() && h != m.end() && h->is_array()) {
        std::uint64_t serial_seen = 0;
        try {
            serial_seen = std::stoull(w->get<std::string>());
        } catch (...) {
        }
        for (const auto& d : windows_) {
            if (d.serial != serial_seen || d.ids.size() != h->size()) continue;
            auto& heights = measures_.forms[view_.form];
            for (std::size_t i = 0; i < d.ids.size(); ++i)
                if ((*h)[i].is_number() && (*h)[i].get<double>() > 0)
                    measured = heights.set(d.ids[i], (*h)[i].get<double>()) || measured;
            // The space before each run: from the top, then from the end of the run before.
            auto r = m.find("runs");
            if (r != m.end() && r->is_array() && r->size() == d.runs) {
                auto& gaps = measures_.gaps;
                if (gaps.size() < measures_.forms.size()) gaps.resize(measures_.forms.size());
                std::vector<double> g(d.runs, 0.0);
                double end = 0;
                for (std::size_t k = 0; k < d.runs; ++k) {
                    const auto& run = (*r)[k];
                    if (!run.is_array() || run.size() != 2 || !run[0].is_number() || !run[1].is_number()) break;
                    g[k] = std::max(0.0, run[0].get<double>() - end);
                    end = run[1].get<double>();
                }
                auto& kept = gaps[view_.form];
                const bool same = kept.size() == g.size() &&
                                  std::equal(kept.begin(), kept.end(), g.begin(), [](double a, double b) { return std::abs(a - b) <= 0.5; });
                if (!same) {
                    kept = std::move(g);
                    measured = true;
                }
            }
            // The line that holds the focus, as the page saw it; null when none does.
            if (auto f = index_in(m, "focus"); f && *f < d.ids.size())
                focused_ = d.ids[*f];
            else if (auto it = m.find("focus"); it != m.end() && it->is_null())
                focused_.reset();
            break;
        }
    }
    if (!measured && view_ == before && focused_ == focused_before) return false;
    dirty_ = true;
    return compute() != drawn_;
}

std::string Lines::script() const {
    nlohmann::json cfg = {{"scroll", config_.scroll}, {"forms", config_.forms}, {"head", config_.head}};
    std::string s = kReportScript;
    s.replace(s.find("CONFIG"), 6, js_literal(cfg));
    return s;
}

Lines& use_lines(Scope& cx, const LinesConfig& config) {
    auto state = use_once(cx, [&] { return std::make_shared<Lines>(config); });
    auto tick = use_signal(cx, 0);
    platform::webui::Page* page = &cx.page();
    use_task(cx, [state, tick, page]() -> Task<void> {
        for (;;) {
            Channel channel = page->open(state->script());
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
    return *state;
}

Node row_spacer(double height, std::size_t columns, const RunMark* mark) {
    const auto px = fmt::format("height: {}px", std::lround(height));
    return tr({cls("lines-spacer"), when(mark, attr("data-window", mark ? mark->window : std::string())),
               when(mark, attr("data-list", mark ? mark->list : std::string())), style(px)},
              td({attr("colspan", std::to_string(columns)), style(px + "; padding: 0; border: 0")}));
}

Node block_spacer(double height, const RunMark* mark) {
    return div({cls("lines-spacer"), when(mark, attr("data-window", mark ? mark->window : std::string())),
                when(mark, attr("data-list", mark ? mark->list : std::string())),
                style(fmt::format("height: {}px", std::lround(height)))});
}

}  // namespace corvelo::components::lines
