#pragma once
// The CSV code's one door to the media cache: resolving a typed reference on import and the
// title a media cell shows. (Temporary: behaves as an empty media cache.)
#include <string>
#include <string_view>

namespace corvelo::model {

class ImportMedia {
public:
    std::string resolve(std::string_view) const { return {}; }
};

inline std::string media_cell_text(std::string_view id) {
    return id.empty() ? std::string() : std::string("No longer in the library");
}

}  // namespace corvelo::model
