// Keystroke figure: a controlled input in the window host. A script in the page types into
// it, timing each input event from the moment it leaves the page until the host's edit batch
// for it has been applied, alternating with a bare page-to-host-to-page echo that the host
// answers at once. Prints "keys <median ms>" and "echo <median ms>" per trip, and exits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gtk/gtk_host.hpp"

namespace {

using namespace platform::webui;
namespace rt = platform::runtime;

// The page's clock ticks in whole milliseconds. A trip is timed from just after its message
// left the page (the runtime posts the input event while it is dispatched) to its answer; a
// coarse clock read at random phase still gives each trip's time on average, so the sample is
// the mean over a group of trips of one kind, and the figure is the median of the groups.
constexpr const char* kScript = R"js(
var input = document.getElementById('bench-input');
var groups = 41, per = 20, keys = [], echoes = [], group = 0, left = 0, kind = null, t0 = 0, sum = 0;
function trip() {
  if (kind === 'echo') {
    window.webkit.messageHandlers.corvelo.postMessage(JSON.stringify({ t: 'echo' }));
  } else {
    if (input.value.length > 60) input.value = '';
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
window.__corvelo.onApplied(function () { back('key'); });
window.__benchEcho = function () { back('echo'); };
function next() {
  if (group >= 2 * groups) { send({ keys: keys, echo: echoes }); return; }
  kind = group++ % 2 === 0 ? 'echo' : 'key';
  left = per;
  sum = 0;
  trip();
}
setTimeout(next, 200);
)js";

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

rt::Task<void> measure(Page& page) {
    Channel channel = page.open(kScript);
    auto message = co_await channel.recv();
    if (!message || !message->is_object()) std::_Exit(1);
    std::printf("keys %.4f\necho %.4f\n", median((*message)["keys"].get<std::vector<double>>()),
                median((*message)["echo"].get<std::vector<double>>()));
    std::fflush(stdout);
    std::_Exit(0);
}

Node Keys(Scope& cx) {
    auto text_value = use_signal(cx, std::string());
    Page* page = &cx.page();
    use_task(cx, [page] { return measure(*page); });
    return div(input({attr("id", "bench-input"), value(text_value.read()),
                      on_input([text_value](const std::string& v) { text_value.set(v); })}),
               p(text(text_value.read())));
}

}  // namespace

int main() {
    if (!platform::gtk::init_gtk()) return 1;
    platform::gtk::WindowSettings settings;
    settings.width = 900;
    settings.height = 600;
    auto* host = new platform::gtk::GtkHost(settings, component(Keys));
    host->set_page_filter([host](std::string_view message) {
        if (message != R"({"t":"echo"})") return false;
        host->window().evaluate("window.__benchEcho();");
        return true;
    });
    host->run();
}
