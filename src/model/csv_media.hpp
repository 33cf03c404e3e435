#pragma once
// The CSV code's one door to the media cache: resolving a typed reference on import and the
// title a media cell shows.
#include <string>
#include <string_view>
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

}  // namespace corvelo::model
