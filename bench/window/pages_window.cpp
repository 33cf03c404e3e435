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
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench/window/sheet_rows.hpp"
#include "bench/window/workspace_bench.hpp"
#include "platform/runtime/clock.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;

constexpr int kActions = 1000;

// The page side, after the shared timing helpers: MODE's loop.
constexpr const char* kScript = R"js(
const open = [];
const followups = async () => {
  for (let i = 0; i < runs + warm; ++i) {
    const t = await timed(() => row('Follow-ups').click(), () => !!document.querySelector('.followups .followup'));
    if (i >= warm) open.push(t);
    await timed(() => row('How it works').click(), () => !document.querySelector('.followups'));
    await pause(30);
  }
  await timed(() => row('Follow-ups').click(), () => !!document.querySelector('.followups .followup'));
  await pause(1000);
  await measureMemory();
  send({ open });
};
const action = async () => {
  await timed(() => row('Field progress').click(), () => !!document.querySelector('tbody tr.row .row-open'));
  await pause(300);
  for (let i = 0; i < runs + warm; ++i) {
    const titles = document.querySelectorAll('tbody tr.row .row-open');
    const t = await timed(() => titles[3 + i % 5].click(), () => !!document.querySelector('.detail-col [role=combobox]'));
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

Node Bench(Scope& cx) {
    Page* page = &cx.page();
    use_task(cx, [page] {
        std::string script = kScript;
        script.replace(script.find("MODE"), 4, g_followups ? "followups" : "action");
        return bench_window::print_figures(*page, script);
    });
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
    return bench_window::run_workspace(component(Bench), cockpit(contacts));
}
