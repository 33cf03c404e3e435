// Follow-ups page and editor figures in the window: the workspace over N generated contacts,
// one in five with a follow-up due by Sunday, and 1,000 actions each linked to a contact.
//   bench_window_pages followups N   the sidebar's Follow-ups row clicked, each click timed to
//                                    the first paint after the page is drawn; then the web
//                                    process's resident size with the page open. Prints
//                                    "open <median ms>" and "rss <kB>".
//   bench_window_pages action N      on Field progress, a row's title clicked, timed to the
//                                    first paint after the editor with its contact list is
//                                    drawn, then the editor closed again. Prints "open".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "appdeck/src/ui/library/library.hpp"
#include "bench/window/figures.hpp"
#include "bench/window/sheet_rows.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "platform/runtime/clock.hpp"
#include "src/components/ui/ui.hpp"
#include "src/components/workspace/workspace.hpp"
#include "src/main/app_css.hpp"
#include "src/model/lines.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;

constexpr int kActions = 1000;

// The page side: shared timing, then the mode's loop (MODE).
constexpr const char* kScript = R"js(
const runs = 15, warm = 3;
const open = [];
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
const followups = async () => {
  for (let i = 0; i < runs + warm; ++i) {
    const t = await timed(() => row('Follow-ups').click(), () => !!document.querySelector('.followups .followup'));
    if (i >= warm) open.push(t);
    await timed(() => row('How it works').click(), () => !document.querySelector('.followups'));
    await pause(30);
  }
  await timed(() => row('Follow-ups').click(), () => !!document.querySelector('.followups .followup'));
  await pause(1000);
  await new Promise((r) => { memory = r; send({ memory: true }); });
  send({ open });
};
const action = async () => {
  await timed(() => row('Field progress').click(), () => !!document.querySelector('tbody tr.row .row-open'));
  await pause(300);
  for (let i = 0; i < runs + warm; ++i) {
    const titles = document.querySelectorAll('tbody tr.row .row-open');
    const t = await timed(() => titles[3 + i % 5].click(), () => !!document.querySelector('.detail-col select'));
    if (i >= warm) open.push(t);
    await pause(150);
    await timed(() => document.querySelector('.detail-close').click(), () => !document.querySelector('.detail-col'));
    await pause(30);
  }
  send({ open });
};
(async () => { await pause(300); await MODE(); })();
)js";

bool g_followups = true;

rt::Task<void> measure(Page& page) {
    std::string script = kScript;
    script.replace(script.find("MODE"), 4, g_followups ? "followups" : "action");
    Channel channel = page.open(script);
    long rss = -1;
    for (;;) {
        auto message = co_await channel.recv();
        if (!message || !message->is_object()) std::_Exit(1);
        if (message->contains("memory")) {
            rss = bench_window::web_process_rss_kb();
            page.run("window.__benchMemory();");
            continue;
        }
        std::printf("open %.3f\n", bench_window::median((*message)["open"].get<std::vector<double>>()));
        if (g_followups) std::printf("rss %ld\n", rss);
        std::fflush(stdout);
        std::_Exit(0);
    }
}

Node Bench(Scope& cx) {
    Page* page = &cx.page();
    use_task(cx, [page] { return measure(*page); });
    return component(corvelo::components::Workspace);
}

std::string day_text(std::chrono::sys_days d) {
    const std::chrono::year_month_day ymd{d};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()));
}

// The contacts of the table-page benchmarks, one in five due by Sunday (overdue, today or later
// in the week, in turn), the others not before next month; and the actions.
corvelo::model::Cockpit cockpit(int contacts) {
    corvelo::model::Cockpit c = bench_window::sheet_cockpit(contacts);
    const auto today = std::chrono::sys_days{rt::Clock::get().today()};
    const auto weekday = std::chrono::weekday{today}.iso_encoding();  // 1 Monday .. 7 Sunday
    const int to_sunday = 7 - static_cast<int>(weekday);
    for (int i = 0; i < contacts; ++i) {
        auto& cells = c.contacts[static_cast<std::size_t>(i)].cells;
        std::chrono::sys_days due = today + std::chrono::days{40};
        if (i % 5 == 0) {
            const int kind = (i / 5) % 3;
            due = kind == 0 ? today - std::chrono::days{1 + i % 4} : kind == 1 || to_sunday == 0 ? today
                                                                     : today + std::chrono::days{1 + i % to_sunday};
        }
        cells["follow_up"] = day_text(due);
    }
    for (int i = 0; i < kActions; ++i) {
        corvelo::model::Row r{static_cast<corvelo::model::RowId>(contacts + 1 + i), {}};
        r.cells["action"] = fmt::format("Action {}", i + 1);
        r.cells["date"] = day_text(today - std::chrono::days{i % 20});
        r.cells["type"] = "Call";
        r.cells["contact"] = std::to_string(1 + (i * 7919) % contacts);
        c.actions.push_back(std::move(r));
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_followups = std::string_view(argv[1]) == "followups";
    const int contacts = std::atoi(argv[2]);
    if (!platform::gtk::init_gtk()) return 1;
    platform::gtk::WindowSettings settings;
    settings.width = 1320;
    settings.height = 860;
    settings.head = fmt::format("<style>{}\n:root {{ --deck-header-h: 0px; }}</style>", corvelo::main::APP_CSS);
    auto* host = new platform::gtk::GtkHost(settings, component(Bench));
    host->session().provide_root(Signal<corvelo::model::Cockpit>(cockpit(contacts)));
    host->session().provide_root(corvelo::components::Ui::make());
    host->session().provide_root(appdeck::ui::library::LibraryItems());
    host->run();
}
