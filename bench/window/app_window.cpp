// The program's window (App with its workspace, the program's window settings) with a
// reporter beside the workspace, for the window benchmarks:
//   bench_window_app start   prints "painted <unix ns>" after the first paint, then exits;
//   bench_window_app watch   prints "shown <unix ns> <contacts>" after each paint that follows
//                            a change of the number of contacts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gtk/gtk_host.hpp"
#include "platform/gtk/web_window.hpp"
#include "src/components/workspace/workspace.hpp"
#include "src/main/app.hpp"
#include "src/main/server.hpp"
#include "src/main/shell.hpp"
#include "src/main/window.hpp"
#include "src/model/storage.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;

constexpr const char* kAfterPaint = "requestAnimationFrame(() => requestAnimationFrame(() => send(true)));";
bool watching = false;

long long unix_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

rt::Task<void> report_start(Page& page) {
    Channel channel = page.open(kAfterPaint);
    auto message = co_await channel.recv();
    std::printf("painted %lld\n", message ? unix_ns() : -1LL);
    std::fflush(stdout);
    std::_Exit(message ? 0 : 1);
}

rt::Task<void> report_shown(Page& page, std::size_t contacts) {
    Channel channel = page.open(kAfterPaint);
    auto message = co_await channel.recv();
    if (!message) co_return;
    std::printf("shown %lld %zu\n", unix_ns(), contacts);
    std::fflush(stdout);
}

Node Reporter(Scope& cx) {
    Page* page = &cx.page();
    if (!watching) {
        use_task(cx, [page] { return report_start(*page); });
        return empty();
    }
    const corvelo::main::CockpitState cockpit = use_context<corvelo::main::CockpitState>(cx);
    auto& last = use_once(cx, [] { return std::make_shared<std::size_t>(0); });
    auto tasks = use_tasks(cx);
    // After the batch that showed a change: the effect reads the state, so it runs then.
    use_effect(cx, [page, cockpit, last, tasks] {
        const std::size_t contacts = cockpit.read().contacts.size();
        if (*last == contacts) return;
        *last = contacts;
        tasks.spawn([page, contacts] { return report_shown(*page, contacts); });
    });
    return empty();
}

Node BenchApp(Scope& cx) {
    return corvelo::main::app_tree(cx, fragment(component(corvelo::components::Workspace), component(Reporter)));
}

}  // namespace

int main(int argc, char** argv) {
    watching = argc > 1 && std::strcmp(argv[1], "watch") == 0;
    corvelo::main::register_app_info();
    platform::gtk::launch(corvelo::main::window_settings(corvelo::model::data_folder(), corvelo::main::app_css()),
                          component(BenchApp));
}
