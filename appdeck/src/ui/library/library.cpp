/*
 * Keeps a reactive list in step with the library folder by polling a change stamp. The hook fills
 * the list at the first render and then starts the watch task, and both pass each list through the
 * caller's callback before it becomes visible.
 */
#include "appdeck/src/ui/library/library.hpp"

#include "appdeck/src/library/library.hpp"

namespace appdeck::ui::library {

std::vector<appdeck::library::Item> load_library_items() {
    auto dir = appdeck::library::library_dir();
    if (!dir) return {};
    return appdeck::library::list_items_in(*dir);
}

platform::runtime::Task<void> library_watch_task(LibraryItems items, BeforeListShown before_shown) {
    // Taken at the first run, not at the render: a change in between waits for the next one.
    std::uint64_t last = appdeck::library::library_stamp();
    for (;;) {
        co_await platform::runtime::sleep(kLibraryTick);
        const std::uint64_t now = appdeck::library::library_stamp();
        if (now == last) continue;
        // Stored before the items are listed: a change made during the listing moves the stamp
        // past this value and is caught at the next tick.
        last = now;
        std::vector<appdeck::library::Item> list = load_library_items();
        if (before_shown) before_shown(list);
        items.set(std::move(list));
    }
}

LibraryItems use_library_items(platform::webui::Scope& cx, BeforeListShown before_shown) {
    LibraryItems items = platform::webui::use_signal_with(cx, [&before_shown] {
        std::vector<appdeck::library::Item> list = load_library_items();
        if (before_shown) before_shown(list);
        return list;
    });
    // The task gets copies, since it goes on running after this call and its parameters are gone.
    platform::webui::use_task(cx, [items, before_shown] { return library_watch_task(items, before_shown); });
    return items;
}

}  // namespace appdeck::ui::library
