#pragma once
// A media item's status as a pill: its label in the tone of its progress.
#include <string>

#include "appdeck/src/library/item.hpp"

namespace corvelo::components::detail {

// "pill pill-neutral" for planned, soft while recording or polishing, warn when ready or
// queued, good once posted or published.
std::string media_status_pill_class(appdeck::library::MediaStatus s);

}  // namespace corvelo::components::detail
