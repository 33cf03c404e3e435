#pragma once
// The library items the window keeps current: one reactive list of the shared media
// library's items, provided as context by the window's root, and the hook that keeps it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "appdeck/src/library/item.hpp"
#include "platform/runtime/task.hpp"
#include "platform/webui/session.hpp"
#include "platform/webui/signal.hpp"

namespace appdeck::ui::library {

using LibraryItems = platform::webui::Signal<std::vector<appdeck::library::Item>>;

// How often the library folder's change stamp is looked at.
inline constexpr std::chrono::milliseconds kLibraryTick{800};

// The items of the library folder, newest first; empty when there is no folder or it cannot
// be read.
std::vector<appdeck::library::Item> load_library_items();

// What must be in step with the list before anything reads it (a copy of it kept elsewhere):
// called with each list before it is handed out, the first one before the first render.
using BeforeListShown = std::function<void(const std::vector<appdeck::library::Item>&)>;

// The hook: the list, made with the library's items at the first render, then the watch
// task. The list is replaced whole, within about 0.8 s, whenever the folder's stamp moves.
LibraryItems use_library_items(platform::webui::Scope& cx, BeforeListShown before_shown = {});

// Takes the stamp once, then every 0.8 s compares it with the last one seen; on any
// difference it lists the items again, hands them to `before_shown`, and replaces the list
// (notifying even an equal list).
platform::runtime::Task<void> library_watch_task(LibraryItems items, BeforeListShown before_shown = {});

}  // namespace appdeck::ui::library
