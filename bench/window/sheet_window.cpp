// Table page figures in the window: the workspace over N generated contacts, opened on the
// guide. A script in the page clicks the sidebar's Contacts row and times each click to the
// first paint after the page is drawn, then types a search that narrows to five lines and
// clears it again, timing each input event to the paint; in between the host reads the web
// process's resident size with the contacts page open. Prints "open", "narrow", "widen"
// (median ms) and "rss" (kB), and exits.
//   bench_window_sheet N
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "appdeck/src/ui/library/library.hpp"
#include "bench/window/sheet_rows.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "src/components/ui/ui.hpp"
#include "src/components/workspace/workspace.hpp"
#include "src/main/app_css.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;

constexpr const char* kScript = R"js(
const runs = 15, warm = 3;
const open = [], narrow = [], widen = [];
const row = (text) => [...document.querySelectorAll('.sidebar-row')].find(e => e.textContent.includes(text));
let waiting = null;
window.__corvelo.onApplied(() => { if (waiting && waiting.ready()) { const w = waiting; waiting = null; w.done(); } });
// Runs act(), then resolves with the time until the first paint after a batch that satisfied ready().
const timed = (act, ready) => new Promise((resolve) => {
  const t0 = performance.now();
  waiting = { ready, done: () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - t0))) };
  act();
});
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const type = (text) => {
  const box = document.querySelector('input.search');
  box.value = text;
  box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
};
const shown = () => document.querySelectorAll('tbody tr.row').length;
let memory = null;
window.__benchMemory = () => { const m = memory; memory = null; if (m) m(); };
(async () => {
  await pause(300);
  for (let i = 0; i < runs + warm; ++i) {
    const t = await timed(() => row('Contacts').click(), () => !!document.querySelector('.grid-scroll tbody tr.row'));
    if (i >= warm) open.push(t);
    await timed(() => row('How it works').click(), () => !document.querySelector('.grid-scroll'));
    await pause(30);
  }
  await timed(() => row('Contacts').click(), () => !!document.querySelector('.grid-scroll tbody tr.row'));
  await pause(1000);
  await new Promise((r) => { memory = r; send({ memory: true }); });
  const all = shown();
  for (let i = 0; i < runs + warm; ++i) {
    const n = await timed(() => type('zephyr'), () => shown() < all);
    const w = await timed(() => type(''), () => shown() === all);
    if (i >= warm) { narrow.push(n); widen.push(w); }
    await pause(30);
  }
  send({ open, narrow, widen });
})();
)js";

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The resident size of the web content process that descends from this one, in kB.
long web_process_rss_kb() {
    std::vector<pid_t> parents{getpid()};
    long best = -1;
    for (int depth = 0; depth < 3 && !parents.empty(); ++depth) {
        std::vector<pid_t> next;
        DIR* proc = opendir("/proc");
        if (!proc) return -1;
        while (dirent* e = readdir(proc)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream stat(fmt::format("/proc/{}/stat", pid));
            std::string s((std::istreambuf_iterator<char>(stat)), {});
            const auto close = s.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(s.substr(close + 2));
            char state;
            pid_t ppid;
            rest >> state >> ppid;
            if (std::find(parents.begin(), parents.end(), ppid) == parents.end()) continue;
            next.push_back(pid);
            if (s.find("(WebKitWebProces") == std::string::npos) continue;
            std::ifstream status(fmt::format("/proc/{}/status", pid));
            for (std::string l; std::getline(status, l);)
                if (l.rfind("VmRSS:", 0) == 0) best = std::max(best, std::atol(l.c_str() + 6));
        }
        closedir(proc);
        parents = std::move(next);
    }
    return best;
}

rt::Task<void> measure(Page& page) {
    Channel channel = page.open(kScript);
    long rss = -1;
    for (;;) {
        auto message = co_await channel.recv();
        if (!message || !message->is_object()) std::_Exit(1);
        if (message->contains("memory")) {
            rss = web_process_rss_kb();
            page.run("window.__benchMemory();");
            continue;
        }
        std::printf("open %.3f\nnarrow %.3f\nwiden %.3f\nrss %ld\n",
                    median((*message)["open"].get<std::vector<double>>()),
                    median((*message)["narrow"].get<std::vector<double>>()),
                    median((*message)["widen"].get<std::vector<double>>()), rss);
        std::fflush(stdout);
        std::_Exit(0);
    }
}

Node Bench(Scope& cx) {
    Page* page = &cx.page();
    use_task(cx, [page] { return measure(*page); });
    return component(corvelo::components::Workspace);
}

}  // namespace

int main(int argc, char** argv) {
    const int contacts = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (!platform::gtk::init_gtk()) return 1;
    platform::gtk::WindowSettings settings;
    settings.width = 1320;
    settings.height = 860;
    settings.head = fmt::format("<style>{}\n:root {{ --deck-header-h: 0px; }}</style>", corvelo::main::APP_CSS);
    auto* host = new platform::gtk::GtkHost(settings, component(Bench));
    host->session().provide_root(Signal<corvelo::model::Cockpit>(bench_window::sheet_cockpit(contacts)));
    host->session().provide_root(corvelo::components::Ui::make());
    host->session().provide_root(appdeck::ui::library::LibraryItems());
    host->session().provide_root(corvelo::components::SaveState{});
    host->run();
}
