// Keystroke figure of the editor panel: the window's workspace on a generated cockpit of N
// contacts, a line open in the panel beside its table, and a script in the page that types
// into the panel's title field. Each trip is timed from the input event leaving the page until
// the host's edit batch for it has been applied, alternating with a bare page-to-host-to-page
// echo. Then a burst of 60 characters goes in without waiting, and the program checks that the
// cell holds all of them. Prints "keys <median ms>", "echo <median ms>" and "lost <0|1>".
//
//   bench_window_detail contact|action CONTACTS [alone]
//
// With "alone" the page holds the panel only, for the panel's own share of the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "appdeck/src/ui/library/library.hpp"
#include "bench/gen/gen.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "platform/runtime/task.hpp"
#include "src/components/ui/ui.hpp"
#include "src/components/detail/detail.hpp"
#include "src/components/sheet/sheet_view.hpp"
#include "src/components/sidebar/sidebar.hpp"
#include "src/main/app_css.hpp"
#include "src/model/lines.hpp"
#include "src/model/storage.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;
using corvelo::components::Ui;
using corvelo::model::Cockpit;
using corvelo::model::TableKind;

constexpr std::size_t OTHERS_PER_TABLE = 1000;

struct Setup {
    bool contact = true;          // typing in a contact's name, else in an action's title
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
    // Every keystroke of the burst is one input event; the cell ends with all of them.
    bool whole = false;
    for (int i = 0; i < 200 && !whole; ++i) {
        const auto* row = corvelo::model::find_row(cockpit.peek(), table, setup.line);
        whole = row && corvelo::model::cell(*row, key) == typed;
        if (!whole) co_await rt::sleep(std::chrono::milliseconds(25));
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
    use_task(cx, [ui, cockpit, page] { return measure(ui, cockpit, *page); });
    return empty();
}

// The workspace's body with the table's page.
Node Root(Scope& cx) {
    Ui ui = use_context<Ui>(cx);
    const auto table = corvelo::components::page_table(ui.page.read());
    if (setup.panel_alone) {
        const auto line = ui.selected.read();
        return fragment(div({cls("body")}, div({cls("main-col")}),
                            table && line ? component(corvelo::components::detail::Detail,
                                                      corvelo::components::detail::DetailProps{*line, *table})
                                          : empty()),
                        component(Driver));
    }
    return fragment(div({cls("body")}, component(corvelo::components::sidebar::Sidebar),
                        table ? component(corvelo::components::sheet::SheetView, corvelo::components::sheet::SheetProps{*table})
                              : div({cls("main-col")})),
                    component(Driver));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    setup.contact = std::string_view(argv[1]) == "contact";
    setup.panel_alone = argc > 3 && std::string_view(argv[3]) == "alone";
    const std::size_t contacts = std::strtoul(argv[2], nullptr, 10);
    Cockpit doc = corvelo::bench::generate_cockpit(contacts, OTHERS_PER_TABLE, 7);
    // A line in the middle of its table; an action that names a contact.
    const auto& rows = setup.contact ? doc.contacts : doc.actions;
    setup.line = rows[rows.size() / 2].id;
    if (!platform::gtk::init_gtk()) return 1;
    platform::gtk::WindowSettings settings;
    settings.width = 1320;
    settings.height = 860;
    settings.head = "<style>" + std::string(corvelo::main::APP_CSS) + "</style>";
    auto* host = new platform::gtk::GtkHost(settings, component(Root));
    host->session().provide_root(Signal<Cockpit>(std::move(doc)));
    host->session().provide_root(Ui::make());
    host->session().provide_root(appdeck::ui::library::LibraryItems());
    host->set_page_filter([host](std::string_view message) {
        if (message != R"({"t":"echo"})") return false;
        host->window().evaluate("window.__benchEcho();");
        return true;
    });
    host->run();
}
