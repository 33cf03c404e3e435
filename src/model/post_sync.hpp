#pragma once
// The post sync: every post of the media library that went out is logged once as a "Post"
// action, and media cells naming a planned idea follow the item that fulfilled it.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/day.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/media_cache.hpp"

namespace corvelo::model {

// Brings the library's news into the document, in memory only. `items` newest first (the
// media cache's order); `today` the local calendar date.
void sync_media_posts(Cockpit& cockpit, const std::vector<MediaItem>& items, platform::text::Day today);

// The blog and social posts, posted or published, whose day lies from `since` to `today`
// (texts compared byte by byte) and whose id is not in `logged`; in list order.
std::vector<const MediaItem*> unlogged_posts(const std::vector<MediaItem>& items, std::string_view since,
                                             std::string_view today,
                                             const std::set<std::string, std::less<>>& logged);

}  // namespace corvelo::model
