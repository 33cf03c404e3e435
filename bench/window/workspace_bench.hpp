#pragma once
// What the workspace window benchmarks share: the page-side timing helpers put before each
// program's own script, the host task that takes the page's figures and prints them, and the
// window around the workspace on a generated cockpit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "appdeck/src/ui/library/library.hpp"
#include "bench/window/figures.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "src/components/ui/ui.hpp"
#include "src/components/workspace/workspace.hpp"
#include "src/main/app_css.hpp"

namespace bench_window {

// `row(text)`: the sidebar row with that text; `timed(act, ready)`: runs act(), then resolves
// with the time until the first paint after a batch that satisfied ready(); `pause(ms)`;
// `measureMemory()`: resolves once the host has read the web process's size.
inline constexpr const char* kTimingScript = R"js(
const runs = 15, warm = 3;
const row = (text) => [...document.querySelectorAll('.sidebar-row')].find(e => e.textContent.includes(text));
let waiting = null;
window.__corvelo.onApplied(() => { if (waiting && waiting.ready()) { const w = waiting; waiting = null; w.done(); } });
const timed = (act, ready) => new Promise((resolve) => {
  const t0 = performance.now();
  waiting = { ready, done: () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - t0))) };
  act();
});
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
let memory = null;
window.__benchMemory = () => { const m = memory; memory = null; if (m) m(); };
const measureMemory = () => new Promise((r) => { memory = r; send({ memory: true }); });
)js";

// Runs the timing helpers and `script` in the page; prints the median of each list of times the
// page sends at the end ("name ms"), and "rss kB" when the page asked for the size; exits.
inline platform::runtime::Task<void> print_figures(platform::webui::Page& page, std::string script) {
    platform::webui::Channel channel = page.open(std::string(kTimingScript) + script);
    long rss = -1;
    for (;;) {
        auto message = co_await channel.recv();
        if (!message || !message->is_object()) std::_Exit(1);
        if (message->contains("memory")) {
            rss = web_process_rss_kb();
            page.run("window.__benchMemory();");
            continue;
        }
        for (const auto& [name, times] : message->items()) std::printf("%s %.3f\n", name.c_str(), median(times.get<std::vector<double>>()));
        if (rss >= 0) std::printf("rss %ld\n", rss);
        std::fflush(stdout);
        std::_Exit(0);
    }
}

// The window of the table-page benchmarks, 1320 x 860 without the header, around `root` with
// the workspace's contexts over `cockpit`.
inline int run_workspace(platform::webui::Node root, corvelo::model::Cockpit cockpit) {
    using namespace platform::webui;
    platform::gtk::WindowSettings settings;
    settings.width = 1320;
    settings.height = 860;
    settings.head = fmt::format("<style>{}\n:root {{ --deck-header-h: 0px; }}</style>", corvelo::main::app_css());
    auto* host = new platform::gtk::GtkHost(settings, std::move(root));
    host->session().provide_root(Signal<corvelo::model::Cockpit>(std::move(cockpit)));
    host->session().provide_root(corvelo::components::Ui::make());
    host->session().provide_root(appdeck::ui::library::LibraryItems());
    host->session().provide_root(corvelo::components::SaveState{});
    host->run();
    return 0;
}

}  // namespace bench_window
