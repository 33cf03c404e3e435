// A keyed list of 30,000 row components with 9 cells each: the first full render, then one cell
// of one row changed. Bars: the change gives at most 3 edits, and its render plus diff costs
// under 2% of the first full render, measured in the same run.
//
// Two ways of holding the rows are measured:
// - "row": each row component reads its own signal, so a change re-renders that row alone
//   (the per-component re-render the bars are about);
// - "list": one signal holds all rows, so a change re-renders the list's owner, which rebuilds
//   30,000 row descriptions and skips every row whose props are equal.
//
// Each also prints where the time went as the session counts it (Session::timings): inside
// render functions, in the diff (with the writing of edits), and in composing and handing over
// batches, plus the bytes of the batches.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/runtime/executor.hpp"
#include "platform/webui/session.hpp"

using namespace platform::webui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kRows = 30000;
constexpr std::size_t kCells = 9;
const int kChanges = std::getenv("WEBUI_BENCH_CHANGES") ? std::atoi(std::getenv("WEBUI_BENCH_CHANGES")) : 10;

struct RowData {
    std::uint64_t id;
    std::array<std::string, kCells> cells;
    bool operator==(const RowData&) const = default;
};

Node row_view(const RowData& r, bool on, const Callback<std::uint64_t>& pick) {
    std::vector<Node> tds;
    tds.reserve(kCells);
    for (std::size_t c = 0; c < kCells; ++c) tds.push_back(td({cls(c == 0 ? "cell cell-title" : "cell")}, text(r.cells[c])));
    return tr({cls(on ? "row row-on" : "row"), on_click([pick, id = r.id] { pick(id); })}, std::move(tds));
}

// ---- rows in one signal ----

struct ListSheet {
    Signal<std::vector<RowData>> rows;
    Signal<std::uint64_t> picked;
};

struct ListRowProps {
    RowData row;
    bool on;
    Callback<std::uint64_t> on_pick;
    bool operator==(const ListRowProps&) const = default;
};

Node ListRow(Scope&, const ListRowProps& p) { return row_view(p.row, p.on, p.on_pick); }

Node ListTable(Scope& cx) {
    auto& s = use_context<ListSheet>(cx);
    const auto& rows = s.rows.read();
    const auto picked = s.picked.read();
    auto pick = s.picked;
    return table({cls("grid")}, tbody(each(rows, [&](const RowData& r) {
                     return keyed(r.id, component(ListRow, ListRowProps{r, r.id == picked,
                                                                        [pick](std::uint64_t id) { pick.set(id); }}));
                 })));
}

// ---- a signal per row ----

struct RowSheet {
    std::vector<Signal<RowData>> rows;
    Signal<std::uint64_t> picked;
};

struct RowProps {
    Signal<RowData> row;
    Callback<std::uint64_t> on_pick;
    bool operator==(const RowProps&) const = default;
};

Node Row(Scope&, const RowProps& p) { return row_view(p.row.read(), false, p.on_pick); }

Node RowTable(Scope& cx) {
    auto& s = use_context<RowSheet>(cx);
    auto pick = s.picked;
    return table({cls("grid")}, tbody(each(s.rows, [&](const Signal<RowData>& r) {
                     return keyed(r.peek().id, component(Row, RowProps{r, [pick](std::uint64_t id) { pick.set(id); }}));
                 })));
}

std::vector<RowData> make_rows() {
    std::vector<RowData> rows(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        rows[i].id = i + 1;
        for (std::size_t c = 0; c < kCells; ++c) rows[i].cells[c] = fmt::format("r{} c{} text", i, c);
    }
    return rows;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double first = 0, change = 0;
    std::size_t max_edits = 0;
    // The session's own account of the first render and of one change (medians).
    double first_render = 0, first_diff = 0, first_batch = 0;
    double change_render = 0, change_diff = 0, change_batch = 0;
    std::size_t first_bytes = 0, change_bytes = 0;
};

// Runs the first render and kChanges single-cell changes, three times; medians.
template <class Setup, class Change>
Figures measure(Setup setup, Change change) {
    std::vector<double> firsts, changes;
    std::vector<double> fr, fd, fb, cr, cd, cb;
    Figures f;
    for (int run = 0; run < 3; ++run) {
        platform::runtime::VirtualExecutor ex;
        auto [root, provide] = setup();
        Session s(ex, [](std::string) {}, root);
        provide(s);
        auto t0 = Clock::now();
        s.receive(R"({"t":"ready"})");
        firsts.push_back(ms(Clock::now() - t0));
        const auto first = s.timings();
        fr.push_back(ms(first.render));
        fd.push_back(ms(first.diff));
        fb.push_back(ms(first.batch));
        f.first_bytes = first.bytes;
        for (int k = 0; k < kChanges; ++k) {
            const std::size_t row = (12345 + 977 * std::size_t(k)) % kRows;
            const auto batches = s.batches();
            const auto before = s.timings();
            auto t1 = Clock::now();
            change(row, k);
            ex.run_until_idle();
            changes.push_back(ms(Clock::now() - t1));
            const auto one = s.timings() - before;
            cr.push_back(ms(one.render));
            cd.push_back(ms(one.diff));
            cb.push_back(ms(one.batch));
            f.change_bytes = std::max(f.change_bytes, one.bytes);
            if (s.batches() != batches) f.max_edits = std::max(f.max_edits, s.last_batch_edits());
        }
    }
    f.first = median(firsts);
    f.change = median(changes);
    f.first_render = median(fr);
    f.first_diff = median(fd);
    f.first_batch = median(fb);
    f.change_render = median(cr);
    f.change_diff = median(cd);
    f.change_batch = median(cb);
    return f;
}

// Where the time of a first render and of a change went, as the session counts it.
void print_parts(const char* name, const Figures& f) {
    const char* base_first = std::string_view(name) == "webui" ? "webui_first_render_30000_rows"
                                                              : "webui_list_first_render_30000_rows";
    const char* base_change = std::string_view(name) == "webui" ? "webui_one_cell_change" : "webui_list_one_cell_change";
    const std::pair<const char*, double> first[] = {{"in_renders", f.first_render}, {"in_diff", f.first_diff},
                                                    {"in_batches", f.first_batch}};
    for (auto [part, v] : first)
        std::printf("%s_first_render_%s: %.2f ms (baseline %s: %.2f ms, ratio %.3f)\n", name, part, v, base_first,
                    f.first, v / f.first);
    const std::pair<const char*, double> change[] = {{"in_renders", f.change_render}, {"in_diff", f.change_diff},
                                                     {"in_batches", f.change_batch}};
    for (auto [part, v] : change)
        std::printf("%s_one_cell_change_%s: %.4f ms (baseline %s: %.4f ms, ratio %.3f)\n", name, part, v, base_change,
                    f.change, v / f.change);
    std::printf("%s_first_render_batch_bytes: %zu bytes (baseline rows: %zu rows, ratio %.1f)\n", name, f.first_bytes,
                kRows, double(f.first_bytes) / double(kRows));
    std::printf("%s_one_cell_change_batch_bytes: %zu bytes (baseline rows changed: 1 rows, ratio %zu)\n", name,
                f.change_bytes, f.change_bytes);
}

}  // namespace

int main() {
    const auto data = make_rows();

    RowSheet row_sheet;
    auto row_fig = measure(
        [&] {
            row_sheet = RowSheet{{}, Signal<std::uint64_t>(0)};
            for (auto& r : data) row_sheet.rows.emplace_back(r);
            return std::pair{component(RowTable), [&](Session& s) { s.provide_root(row_sheet); }};
        },
        [&](std::size_t row, int k) {
            row_sheet.rows[row].update([&](RowData& r) { r.cells[4] = fmt::format("changed {}", k); });
        });

    ListSheet list_sheet;
    auto list_fig = measure(
        [&] {
            list_sheet = ListSheet{Signal<std::vector<RowData>>(data), Signal<std::uint64_t>(0)};
            return std::pair{component(ListTable), [&](Session& s) { s.provide_root(list_sheet); }};
        },
        [&](std::size_t row, int k) {
            list_sheet.rows.update([&](std::vector<RowData>& v) { v[row].cells[4] = fmt::format("changed {}", k); });
        });

    std::printf("webui_first_render_30000_rows: %.2f ms (baseline webui_first_render_30000_rows: %.2f ms, ratio 1.000)\n",
                row_fig.first, row_fig.first);
    std::printf("webui_one_cell_change: %.3f ms (baseline webui_first_render_30000_rows: %.2f ms, ratio %.4f)\n",
                row_fig.change, row_fig.first, row_fig.change / row_fig.first);
    std::printf("webui_one_cell_change_edits: %zu edits (baseline bar: 3 edits, ratio %.3f)\n", row_fig.max_edits,
                double(row_fig.max_edits) / 3.0);
    std::printf("webui_list_first_render_30000_rows: %.2f ms (baseline webui_list_first_render_30000_rows: %.2f ms, ratio 1.000)\n",
                list_fig.first, list_fig.first);
    std::printf("webui_list_one_cell_change: %.3f ms (baseline webui_list_first_render_30000_rows: %.2f ms, ratio %.4f)\n",
                list_fig.change, list_fig.first, list_fig.change / list_fig.first);
    std::printf("webui_list_one_cell_change_edits: %zu edits (baseline bar: 3 edits, ratio %.3f)\n", list_fig.max_edits,
                double(list_fig.max_edits) / 3.0);
    print_parts("webui", row_fig);
    print_parts("webui_list", list_fig);
    const bool ok = row_fig.max_edits <= 3 && list_fig.max_edits <= 3 && row_fig.change / row_fig.first < 0.02;
    if (!ok) std::printf("webui bench: bar missed (at most 3 edits and under 2%% of the first render)\n");
    return ok ? 0 : 1;
}
