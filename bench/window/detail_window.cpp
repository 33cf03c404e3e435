// Keystroke figure of the editor panel: the program's window (App, its workspace and its
// save after every change) on a generated cockpit.json of N contacts, a line open in the panel
// beside its table, and a script in the page that types into the panel's title field. Each trip is timed from the input event leaving the page until
// the host's edit batch for it has been applied, alternating with a bare page-to-host-to-page
// echo. Then a burst of 60 characters goes in without waiting, and the program checks that the
// cell holds all of them, in the window's document and in the file once the saves are done. Prints "keys <median ms>", "echo <median ms>" and "lost <0|1>".
//
// "press" opens an action and presses its Contact field again and again (a mouse press given to
// the field in the page, then Escape): each press is timed until the frame after it that shows
// the list has been painted, while the program's main loop is watched for its longest stall.
// Prints "press <median ms>" and "stall <longest ms>".
//
//   bench_window_detail contact|action|press CONTACTS [alone]
//
// With "alone" the workspace holds the panel only, for the panel's own share of the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/gen/gen.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "platform/runtime/task.hpp"
#include "src/components/detail/detail.hpp"
#include "src/components/ui/ui.hpp"
#include "src/components/workspace/workspace.hpp"
#include "src/main/app.hpp"
#include "src/main/saving.hpp"
#include "src/main/server.hpp"
#include "src/main/shell.hpp"
#include "src/main/window.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"
#include "src/model/storage.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;
using corvelo::components::Ui;
using corvelo::model::Cockpit;
using corvelo::model::TableKind;

constexpr std::size_t kOthersPerTable = 1000;

struct Setup {
    bool contact = true;          // typing in a contact's name, else in an action's title
    bool press = false;           // pressing an action's Contact field instead of typing
    bool panel_alone = false;     // the panel without the sidebar and the table beside it
    corvelo::model::RowId line = 0;
};
Setup setup;

// The page side: groups of trips of one kind, alternating; the sample of a group is the mean
// of its trips (the page's clock ticks in whole milliseconds). Then the burst.
constexpr const char* kScript = R"js(
var groups = 31, per = 20, keys = [], echoes = [], group = 0, left = 0, kind = null, t0 = 0, sum = 0, input = null;
function trip() {
  if (kind === 'echo') {
    window.webkit.messageHandlers.corvelo.postMessage(JSON.stringify({ t: 'echo' }));
  } else {
    if (input.value.length >= 40) input.value = 'Line';
    input.value += String.fromCharCode(97 + left % 26);
    input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
  }
  t0 = performance.now();
}
function back(k) {
  if (kind !== k) return;
  sum += performance.now() - t0;
  if (--left > 0) { trip(); return; }
  (k === 'key' ? keys : echoes).push(sum / per);
  kind = null;
  setTimeout(next, 0);
}
function burst() {
  input.value = '';
  var typed = 'The quick brown fox jumps over the lazy dog, twice: 0123456';
  for (var i = 0; i < typed.length; i++) {
    input.value += typed[i];
    input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
  }
  send({ keys: keys, echo: echoes, typed: input.value });
}
function next() {
  if (group >= 2 * groups) { burst(); return; }
  kind = group++ % 2 === 0 ? 'echo' : 'key';
  left = per;
  sum = 0;
  trip();
}
function start() {
  input = document.querySelector(SELECTOR);
  if (!input) { setTimeout(start, 50); return; }
  window.__corvelo.onApplied(function () { back('key'); });
  window.__benchEcho = function () { back('echo'); };
  setTimeout(next, 300);
}
start();
)js";

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The presses: after the editor has settled, 41 of them, each timed from the press to a task
// after the next frame; "start" and "stop" bracket them for the main loop's watch.
constexpr const char* kPressScript = R"js(
var presses = [], runs = 41;
function one() {
  var box = document.querySelector('.detail-col [role=combobox]');
  if (!box) { setTimeout(one, 50); return; }
  var t0 = performance.now();
  box.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0 }));
  requestAnimationFrame(function () {
    setTimeout(function () {
      var pop = document.querySelector('.contact-pop');
      if (!pop || pop.hidden || !pop.querySelector('[role=option]')) { send('the list did not show'); return; }
      presses.push(performance.now() - t0);
      box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      if (presses.length < runs) setTimeout(one, 20);
      else { send('stop'); send({ presses: presses }); }
    }, 0);
  });
}
setTimeout(function () { send('start'); one(); }, 600);
)js";

// The main loop's longest stall while `on`: the largest gap between the wake-ups of a 1 ms sleep.
struct Watch {
    bool on = false;
    double longest_ms = 0;
};
Watch watch;

rt::Task<void> watch_main_loop() {
    for (;;) {
        const auto t = std::chrono::steady_clock::now();
        co_await rt::sleep(std::chrono::milliseconds(1));
        const double gap = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
        if (watch.on) watch.longest_ms = std::max(watch.longest_ms, gap);
    }
}

rt::Task<void> measure_press(Ui ui, platform::webui::Page& page) {
    co_await rt::sleep(std::chrono::milliseconds(400));
    ui.open_line(corvelo::components::table_page(TableKind::Actions), setup.line);
    Channel channel = page.open(kPressScript);
    auto message = co_await channel.recv();
    while (message && message->is_string()) {
        const std::string said = message->get<std::string>();
        if (said == "start") watch.on = true;
        else if (said == "stop") watch.on = false;
        else std::fprintf(stderr, "%s\n", said.c_str());
        message = co_await channel.recv();
    }
    if (!message || !message->is_object()) std::_Exit(1);
    std::printf("press %.4f\nstall %.4f\n", median((*message)["presses"].get<std::vector<double>>()), watch.longest_ms);
    std::fflush(stdout);
    std::_Exit(0);
}


rt::Task<void> measure(Ui ui, Signal<Cockpit> cockpit, platform::webui::Page& page) {
    co_await rt::sleep(std::chrono::milliseconds(400));
    const TableKind table = setup.contact ? TableKind::Contacts : TableKind::Actions;
    ui.open_line(corvelo::components::table_page(table), setup.line);
    std::string script = kScript;
    const std::string selector = setup.contact ? "'.detail-col .detail-body > .field:nth-child(1) input'"
                                               : "'.detail-col .detail-body > .field:nth-child(2) input'";
    script.replace(script.find("SELECTOR"), 8, selector);
    Channel channel = page.open(script);
    auto message = co_await channel.recv();
    while (message && message->is_string()) {
        std::fprintf(stderr, "%s\n", message->get<std::string>().c_str());
        message = co_await channel.recv();
    }
    if (!message || !message->is_object()) std::_Exit(1);
    const std::string typed = (*message)["typed"].get<std::string>();
    const std::string key = setup.contact ? "name" : "action";
    // Every keystroke of the burst is one input event; the cell ends with all of them, in the
    // document and then in the file.
    auto holds = [&](const Cockpit& c) {
        const auto* row = corvelo::model::find_row(c, table, setup.line);
        return row && corvelo::model::cell(*row, key) == typed;
    };
    bool whole = false;
    for (int i = 0; i < 400 && !whole; ++i) {
        whole = holds(cockpit.peek()) && !corvelo::main::saves_pending();
        if (!whole) co_await rt::sleep(std::chrono::milliseconds(25));
    }
    if (whole) {
        std::string bytes;
        if (auto* f = std::fopen(corvelo::model::cockpit_path().c_str(), "rb")) {
            char buf[1 << 16];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
            std::fclose(f);
        }
        auto saved = corvelo::model::cockpit_from_json(bytes);
        whole = saved && holds(*saved);
    }
    std::printf("keys %.4f\necho %.4f\nlost %d\n", median((*message)["keys"].get<std::vector<double>>()),
                median((*message)["echo"].get<std::vector<double>>()), whole ? 0 : 1);
    std::fflush(stdout);
    std::_Exit(0);
}

Node Driver(Scope& cx) {
    Ui ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<Cockpit>>(cx);
    platform::webui::Page* page = &cx.page();
    use_task(cx, [ui, cockpit, page] { return setup.press ? measure_press(ui, *page) : measure(ui, cockpit, *page); });
    use_task(cx, [] { return watch_main_loop(); });
    return empty();
}

// The panel of the selected line alone, where the workspace would be.
Node PanelAlone(Scope& cx) {
    Ui ui = use_context<Ui>(cx);
    const auto table = corvelo::components::page_table(ui.page.read());
    const auto line = ui.selected.read();
    return div({cls("body")}, div({cls("main-col")}),
               table && line ? component(corvelo::components::detail::Detail, corvelo::components::detail::DetailProps{*line, *table})
                             : empty());
}

Node BenchApp(Scope& cx) {
    return corvelo::main::app_tree(
        cx, fragment(setup.panel_alone ? component(PanelAlone) : component(corvelo::components::Workspace), component(Driver)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    setup.contact = std::string_view(argv[1]) == "contact";
    setup.press = std::string_view(argv[1]) == "press";
    setup.panel_alone = argc > 3 && std::string_view(argv[3]) == "alone";
    const std::size_t contacts = std::strtoul(argv[2], nullptr, 10);
    Cockpit doc = corvelo::bench::generate_cockpit(contacts, kOthersPerTable, 7);
    // A line in the middle of its table; an action that names a contact.
    const auto& rows = setup.contact ? doc.contacts : doc.actions;
    setup.line = rows[rows.size() / 2].id;
    (void)corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(doc));
    corvelo::main::register_app_info();
    if (!platform::gtk::init_gtk()) return 1;
    auto* host = new platform::gtk::GtkHost(
        corvelo::main::window_settings(corvelo::model::data_folder(), corvelo::main::app_css()), component(BenchApp));
    host->set_page_filter([host](std::string_view message) {
        if (message != R"({"t":"echo"})") return false;
        host->window().evaluate("window.__benchEcho();");
        return true;
    });
    host->run();
}
