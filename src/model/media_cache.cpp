/*
 * Keeps a process-wide copy of the media library and turns ids or typed titles into items and
 * labels. refresh_media_cache compares the library's stamp with the last one seen and, when it
 * moved, hands a fresh list to set_media_cache, which swaps it in and moves the cache's own stamp
 * if ids or titles differ. Title lookups work on a list the caller passes in, usually kept from a
 * snapshot, and point into that list.
 */
#include "src/model/media_cache.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "appdeck/src/library/library.hpp"
#include "platform/text/unicode.hpp"

namespace corvelo::model {

namespace lib = appdeck::library;

namespace {

// Lock order: stamp_mutex before cache_mutex, never the other way round.
std::mutex stamp_mutex;
// Guarded by stamp_mutex; empty until the first refresh, which therefore lists the library
// whatever its stamp is.
std::optional<std::uint64_t> last_library_stamp;
std::mutex cache_mutex;
std::vector<MediaItem> media_cache;
std::uint64_t media_stamp = 0;  // guarded by cache_mutex

// Order and length count too. A change of kind or network alone compares as the same, so the new
// list is stored but media_stamp stays.
bool same_titles(const std::vector<MediaItem>& a, const std::vector<MediaItem>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const MediaItem& x, const MediaItem& y) { return x.id == y.id && x.title == y.title; });
}

std::string network_name(std::string_view network) {
    if (network == "x") return "X";
    if (network == "tiktok") return "TikTok";
    if (network == "linkedin") return "LinkedIn";
    if (network == "instagram") return "Instagram";
    return std::string(network);
}

}  // namespace

void set_media_cache(std::vector<MediaItem> items) {
    std::vector<MediaItem> old;
    {
        std::lock_guard lock(cache_mutex);
        // Compared while media_cache still holds the old list, and under the same lock as the
        // swap, so a reader sees the new stamp together with the new list.
        if (!same_titles(media_cache, items)) ++media_stamp;
        old.swap(media_cache);
        media_cache = std::move(items);
    }
    // `old` is freed here, outside the lock.
}

void refresh_media_cache() {
    // Read before the items are listed: a change that lands in between leaves an older stamp
    // recorded, and the next call lists again.
    const std::uint64_t stamp = lib::library_stamp();
    // Held through the listing, so a second caller with the same stamp waits and then finds the
    // cache already filled. cache_mutex is taken later, inside set_media_cache, which keeps
    // readers free while the library is listed.
    std::lock_guard lock(stamp_mutex);
    if (last_library_stamp && *last_library_stamp == stamp) return;
    last_library_stamp = stamp;
    set_media_cache(lib::list_items());
}

std::uint64_t media_cache_stamp() {
    std::lock_guard lock(cache_mutex);
    return media_stamp;
}

std::vector<MediaItem> media_cache_snapshot() {
    std::lock_guard lock(cache_mutex);
    return media_cache;
}

std::optional<MediaItem> media_item_by_id(std::string_view id) {
    if (id.empty()) return std::nullopt;
    std::lock_guard lock(cache_mutex);
    for (const auto& item : media_cache)
        if (item.id == id) return item;
    return std::nullopt;
}

// The caller must pass `lowered` already trimmed and lower-cased, as it is compared as given. The
// pointers are good while `items` lives unchanged.
std::vector<const MediaItem*> media_by_title(const std::vector<MediaItem>& items, std::string_view lowered) {
    std::vector<const MediaItem*> found;
    for (const auto& item : items)
        if (platform::text::to_lower(platform::text::trim(item.title)) == lowered) found.push_back(&item);
    return found;
}

std::expected<const MediaItem*, std::string> resolve_media_ref(const std::vector<MediaItem>& items,
                                                              std::string_view text) {
    const std::string_view trimmed = platform::text::trim(text);
    // Ids go first and match case exactly, so a text that is one item's id and another's title
    // names the former.
    for (const auto& item : items)
        if (item.id == trimmed) return &item;
    auto matches = media_by_title(items, platform::text::to_lower(trimmed));
    if (matches.empty())
        return std::unexpected(fmt::format(
            "nothing in the media library is called {}; give the item's id (overview lists this week's, "
            "Quillora's or Sheenly's list_media all of them)",
            trimmed));
    if (matches.size() == 1) return matches.front();
    // With items titled "Launch" and "launch ", the text " LAUNCH " matches both, and the error
    // lists their ids with kind and day to choose from.
    return std::unexpected(fmt::format("{} items are called {}: give one id of {}", matches.size(), trimmed,
                                       fmt::join(ambiguous_media_labels(matches), ", ")));
}

std::vector<std::string> ambiguous_media_labels(const std::vector<const MediaItem*>& items) {
    std::vector<std::string> labels;
    labels.reserve(items.size());
    for (const MediaItem* item : items)
        labels.push_back(fmt::format("{} ({}, {})", item->id, media_kind_label(*item), lib::item_day(*item)));
    return labels;
}

std::string media_kind_label(const MediaItem& item) {
    // The kind is Social here, so the short label is the network's name: "linkedin" gives
    // "LinkedIn post".
    if (item.kind == lib::MediaKind::Social && item.network) return fmt::format("{} post", media_short_label(item));
    return std::string(lib::media_kind_text(item.kind));
}

std::string media_short_label(const MediaItem& item) {
    // Tested before the network, so a blog item that has one still reads "Blog"; other kinds with
    // a network show its name.
    if (item.kind == lib::MediaKind::Blog) return "Blog";
    if (item.network) return network_name(*item.network);
    if (item.kind == lib::MediaKind::Social) return "Social post";
    return std::string(lib::media_kind_text(item.kind));
}

std::string media_title_or_gone(std::string_view id) {
    if (id.empty()) return "";
    if (auto item = media_item_by_id(id)) return item->title;
    return "No longer in the library";
}

}  // namespace corvelo::model
