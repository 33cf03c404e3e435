// Start-up figure: the window host with a 1,000-row keyed table of row components. Prints
// "painted <unix ns>" once the first paint after the table is reported, and exits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/window/rows.hpp"
#include "platform/gtk/gtk_host.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;

// Equality covers the five fields that TableRow draws, so equal props always stand for the same
// visible row.
struct RowProps {
    bench_window::Row row;
    bool operator==(const RowProps& o) const {
        return row.id == o.row.id && row.name == o.row.name && row.stage == o.row.stage && row.next == o.row.next &&
               row.due == o.row.due;
    }
};

Node TableRow(Scope&, const RowProps& p) {
    const auto& r = p.row;
    return tr(td(text(std::to_string(r.id))), td(text(r.name)), td(text(r.stage)), td(text(r.next)), td(text(r.due)));
}

rt::Task<void> report_paint(Page& page) {
    std::string script = bench_window::kAfterPaint;
    // Puts the sending call in place of the 6-character marker. The marker must be present in
    // kAfterPaint: replace() throws when find() comes back without a position.
    script.replace(script.find("REPORT"), 6, "send(true)");
    Channel channel = page.open(script);
    auto message = co_await channel.recv();
    // Read as soon as the message arrives, before any output. Wall-clock time since the epoch can
    // be compared with a start time noted by another process, which a steady clock does not
    // promise.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    // When no message came, the line says -1 and the exit status is 1, so a caller can tell a
    // failed run from a figure.
    std::printf("painted %lld\n", static_cast<long long>(message ? ns : -1));
    std::fflush(stdout);
    std::_Exit(message ? 0 : 1);
}

Node Table(Scope& cx) {
    const auto& rows = use_once(cx, [] {
        std::vector<bench_window::Row> v;
        for (int i = 0; i < bench_window::kRows; ++i) v.push_back(bench_window::row(i));
        return v;
    });
    Page* page = &cx.page();
    use_task(cx, [page] { return report_paint(*page); });
    return table(tbody(each(rows, [](const bench_window::Row& r) {
        return keyed(r.id, component(TableRow, RowProps{r}));
    })));
}

}  // namespace

int main() {
    platform::gtk::WindowSettings settings;
    settings.width = 1320;
    settings.height = 860;
    platform::gtk::launch(settings, component(Table));
}
