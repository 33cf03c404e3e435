#pragma once
// Opening a media item from the cockpit. Link `corvelo_media`.
#include <expected>
#include <string>

#include "appdeck/src/library/item.hpp"

namespace corvelo::media {

// An item a sibling application made and can open is handed to it through a hand-over file
// and the application is started; otherwise its main file is opened. Nothing on success,
// else a sentence for the user.
std::expected<void, std::string> open_media_item(const appdeck::library::Item& item);

}  // namespace corvelo::media
