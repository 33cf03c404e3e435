/*
 * Turns a media item's status into the CSS classes of its pill; the return after the switch gives
 * a value outside the listed ones the neutral look, so the caller gets a usable class string.
 */
#include "src/components/detail/media_pill.hpp"

namespace corvelo::components::detail {

using appdeck::library::MediaStatus;

std::string media_status_pill_class(MediaStatus s) {
    switch (s) {
    case MediaStatus::Planned: return "pill pill-neutral";
    case MediaStatus::Recording:
    case MediaStatus::Polishing: return "pill pill-soft";
    case MediaStatus::Ready:
    case MediaStatus::Queued: return "pill pill-warn";
    case MediaStatus::Posted:
    case MediaStatus::Published: return "pill pill-good";
    }
    return "pill pill-neutral";
}

}  // namespace corvelo::components::detail
