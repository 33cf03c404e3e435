#include "appdeck/src/ui/library/library.hpp"

#include "appdeck/src/library/library.hpp"

namespace appdeck::ui::library {

std::vector<appdeck::library::Item> load_library_items() {
    auto dir = appdeck::library::library_dir();
    if (!dir) return {};
    return appdeck::library::list_items_in(*dir);
}

platform::runtime::Task<void> library_watch_task(LibraryItems items) {
    // Taken at the first run, not at the render: a change in between waits for the next one.
    std::uint64_t last = appdeck::library::library_stamp();
    for (;;) {
        co_await platform::runtime::sleep(LIBRARY_TICK);
        const std::uint64_t now = appdeck::library::library_stamp();
        if (now == last) continue;
        last = now;
        items.set(load_library_items());
    }
}

LibraryItems use_library_items(platform::webui::Scope& cx) {
    LibraryItems items = platform::webui::use_signal_with(cx, [] { return load_library_items(); });
    platform::webui::use_task(cx, [items] { return library_watch_task(items); });
    return items;
}

}  // namespace appdeck::ui::library
