/*
 * Brings a media library's news into the cockpit in two steps under one call. Media cells whose id
 * no item has are first pointed at an item that lists that id among its plans; then posts that
 * went out and are not in the log become action lines. The order matters: an action that held the
 * planned idea holds the post's own id by then, so the second step finds it and adds no second
 * line.
 */
#include "src/model/post_sync.hpp"

#include <algorithm>

#include "appdeck/src/library/library.hpp"
#include "platform/text/unicode.hpp"
#include "src/model/lines.hpp"

namespace corvelo::model {

namespace lib = appdeck::library;

namespace {

bool names_an_item(const std::vector<MediaItem>& items, std::string_view id) {
    return std::any_of(items.begin(), items.end(), [&](const MediaItem& i) { return i.id == id; });
}

const MediaItem* fulfiller_of(const std::vector<MediaItem>& items, std::string_view idea) {
    for (const auto& i : items)
        if (std::find(i.plans.begin(), i.plans.end(), idea) != i.plans.end()) return &i;
    return nullptr;
}

void repoint_media_cells(Cockpit& cockpit, const std::vector<MediaItem>& items) {
    if (items.empty()) return;
    for (TableKind t : kAllTables) {
        for (const ColumnDef& col : columns(t)) {
            if (col.kind != ColumnKind::Media) continue;
            for (Row& row : cockpit.table(t)) {
                auto cell = row.cells.find(col.key);
                // An id that an item still has is kept, even if another item lists it in its
                // plans.
                if (cell == row.cells.end() || cell->second.empty() || names_an_item(items, cell->second)) continue;
                if (const MediaItem* real = fulfiller_of(items, cell->second)) cell->second = real->id;
            }
        }
    }
}

bool action_points_at(const Cockpit& cockpit, std::string_view id) {
    for (const Row& row : cockpit.actions) {
        auto cell = row.cells.find(keys::media);
        if ((cell == row.cells.end() ? std::string_view() : std::string_view(cell->second)) == id) return true;
    }
    return false;
}

}  // namespace

std::vector<const MediaItem*> unlogged_posts(const std::vector<MediaItem>& items, std::string_view since,
                                             std::string_view today,
                                             const std::set<std::string, std::less<>>& logged) {
    std::vector<const MediaItem*> found;
    for (const auto& item : items) {
        if (!lib::is_post(item.kind) || !lib::has_gone_out(item.status)) continue;
        const std::string_view day = lib::item_day(item);
        // Both ends count, so a post dated `today` is taken. An empty day sorts before any
        // non-empty `since` and is dropped.
        if (day < since || day > today) continue;
        if (logged.contains(item.id)) continue;
        found.push_back(&item);
    }
    return found;
}

void sync_media_posts(Cockpit& cockpit, const std::vector<MediaItem>& items, platform::text::Day today) {
    repoint_media_cells(cockpit, items);

    // Set only while empty: a sync in a later week keeps the first start day and still finds posts
    // from the weeks between.
    if (cockpit.posts.since.empty()) cockpit.posts.since = platform::text::format_day(platform::text::monday_of(today));

    const std::string today_text = platform::text::format_day(today);
    auto posts = unlogged_posts(items, cockpit.posts.since, today_text, cockpit.posts.logged);
    std::stable_sort(posts.begin(), posts.end(),
                     [](const MediaItem* a, const MediaItem* b) { return a->date < b->date; });

    for (const MediaItem* post : posts) {
        // Logged even when an action already points at it, so deleting that action later does not
        // bring the post back.
        cockpit.posts.logged.insert(post->id);
        if (action_points_at(cockpit, post->id)) continue;
        Cells cells;
        cells.emplace(keys::date, std::string(lib::item_day(*post)));
        cells.emplace(keys::action, std::string(platform::text::trim(post->title)));
        cells.emplace(keys::type, action_type::post);
        cells.emplace(keys::media, post->id);
        cells.emplace(keys::target, media_short_label(*post));
        add_row(cockpit, TableKind::Actions, std::move(cells));
    }
}

}  // namespace corvelo::model
