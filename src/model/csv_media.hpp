#pragma once
// The CSV code's one door to the media cache: resolving a typed reference on import and the
// title a media cell shows.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/model/media_cache.hpp"

namespace corvelo::model {

// Resolves media references of one import against one copy of the cache, taken when first used.
class ImportMedia {
public:
    ImportMedia() : items_(media_cache_snapshot()) {}
    // The id of the item the text names; empty when it names none or several.
    std::string resolve(std::string_view text) const {
        auto found = resolve_media_ref(items_, text);
        if (!found) return {};
        return (*found)->id;
    }

private:
    std::vector<MediaItem> items_;
};

inline std::string media_cell_text(std::string_view id) { return media_title_or_gone(id); }

// The titles of one copy of the cache, for showing many cells at once: the same texts as
// media_title_or_gone, with the cache copied once instead of searched per cell.
class MediaTitles {
public:
    MediaTitles() : items_(media_cache_snapshot()) {
        first_.reserve(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) first_.try_emplace(items_[i].id, i);
    }
    std::string title_or_gone(std::string_view id) const {
        if (id.empty()) return {};
        auto it = first_.find(std::string(id));
        return it == first_.end() ? std::string("No longer in the library") : items_[it->second].title;
    }

private:
    std::vector<MediaItem> items_;
    std::unordered_map<std::string, std::size_t> first_;
};

}  // namespace corvelo::model
