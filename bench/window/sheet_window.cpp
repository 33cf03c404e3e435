// Table page figures in the window: the workspace over N generated contacts, opened on the
// guide. A script in the page clicks the sidebar's Contacts row and times each click to the
// first paint after the page is drawn, then types a search that narrows to five lines and
// clears it again, timing each input event to the paint; in between the host reads the web
// process's resident size with the contacts page open. Prints "open", "narrow", "widen"
// (median ms) and "rss" (kB), and exits. With M, the first contact's notes are M MB of words.
//   bench_window_sheet N [M]
#include <cstdlib>
#include <string>

#include "bench/window/sheet_rows.hpp"
#include "bench/window/workspace_bench.hpp"

namespace {

using namespace platform::webui;

constexpr const char* kScript = R"js(
const open = [], narrow = [], widen = [];
const type = (text) => {
  const box = document.querySelector('input.search');
  box.value = text;
  box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
};
const shown = () => document.querySelectorAll('tbody tr.row').length;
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
  await measureMemory();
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

Node Bench(Scope& cx) {
    Page* page = &cx.page();
    use_task(cx, [page] { return bench_window::print_figures(*page, kScript); });
    return component(corvelo::components::Workspace);
}

}  // namespace

int main(int argc, char** argv) {
    const int contacts = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int huge_mb = argc > 2 ? std::atoi(argv[2]) : 0;
    if (!platform::gtk::init_gtk()) return 1;
    corvelo::model::Cockpit cockpit = bench_window::sheet_cockpit(contacts);
    if (huge_mb > 0 && !cockpit.contacts.empty()) {
        std::string notes;
        notes.reserve(static_cast<std::size_t>(huge_mb) * 1000 * 1000);
        while (notes.size() + 10 <= static_cast<std::size_t>(huge_mb) * 1000 * 1000) notes += "xxxxxxxxx ";
        cockpit.contacts.front().cells["notes"] = std::move(notes);
    }
    return bench_window::run_workspace(component(Bench), std::move(cockpit));
}
