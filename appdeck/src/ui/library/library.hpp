#pragma once
// The library items the window keeps current: one reactive list of the shared media
// library's items, provided as context by the window's root.
#include <vector>

#include "appdeck/src/library/item.hpp"
#include "platform/webui/signal.hpp"

namespace appdeck::ui::library {

using LibraryItems = platform::webui::Signal<std::vector<appdeck::library::Item>>;

}  // namespace appdeck::ui::library
