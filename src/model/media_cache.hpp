#pragma once
// The cockpit's copy of the media library, the lookups by id and title that every reader and
// writer of a media cell uses, and the labels items are shown and named by.
//
// One copy per process, guarded by a lock; the change stamp of the last reload has a lock of
// its own, always taken before the cache's. Lookups hand out copies, never references into
// the cache.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appdeck/src/library/item.hpp"

namespace corvelo::model {

using MediaItem = appdeck::library::Item;

// Replaces the whole cached list (kept exactly in the order given).
void set_media_cache(std::vector<MediaItem> items);

// Moves whenever a new list changes what media cells show (an id or a title, or their
// order), so that what was made from the titles can tell it is out of date.
std::uint64_t media_cache_stamp();

// Lists the library again when its change stamp moved since the last call (always on the first).
void refresh_media_cache();

// A copy of the cached list.
std::vector<MediaItem> media_cache_snapshot();

// A copy of the first cached item with exactly this id; none for an empty id.
std::optional<MediaItem> media_item_by_id(std::string_view id);

// The items whose trimmed, lower-cased title equals `lowered`, in list order.
std::vector<const MediaItem*> media_by_title(const std::vector<MediaItem>& items, std::string_view lowered);

// The item a typed text names: its id (after trimming), else its title ignoring case and
// surrounding white space. The error is a sentence for the assistant or the importer.
std::expected<const MediaItem*, std::string> resolve_media_ref(const std::vector<MediaItem>& items,
                                                              std::string_view text);

// "<id> (<kind label>, <day>)" for each item.
std::vector<std::string> ambiguous_media_labels(const std::vector<const MediaItem*>& items);

// "Video", "Blog post", "Social post", or "<Network> post" for a social post with a network.
std::string media_kind_label(const MediaItem& item);

// "Video", "Blog", "Social post", ... or the network's display name ("LinkedIn", "X", ...).
std::string media_short_label(const MediaItem& item);

// What a media cell shows: empty for an empty id, the item's title, or "No longer in the library".
std::string media_title_or_gone(std::string_view id);

}  // namespace corvelo::model
