#include "src/components/lines/lines_window.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace corvelo::components::lines {

using namespace platform::webui;
using platform::runtime::Task;

// The page side, lines_window.js: reports the view and the drawn lines' heights.
extern const char kLinesWindowJs[];
extern const std::size_t kLinesWindowJs_size;

namespace {

// How many windows' drawn ids are kept to read height reports that arrive late.
constexpr std::size_t kKeptWindows = 8;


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
            // A window number that reads as none stays 0, which no drawn window has (they
            // count from 1): its heights are simply not taken, and the next report brings them.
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
    const nlohmann::json cfg = {{"scroll", config_.scroll}, {"forms", config_.forms}, {"head", config_.head}};
    std::string code(kLinesWindowJs, kLinesWindowJs_size);
    code += "\nreturn linesReport(send, ";
    code += js_literal(cfg);
    code += ");";
    return code;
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
                if (!m && m.error() == platform::webui::kPageReloaded) break;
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
