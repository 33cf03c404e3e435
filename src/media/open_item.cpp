/*
 * Opens a media item, either by handing its open value to the application named in it or by
 * opening its main file, and passes back the error text of a step that fails.
 */
#include "src/media/open_item.hpp"

#include <nlohmann/json.hpp>

#include "appdeck/src/library/apps.hpp"
#include "appdeck/src/library/handoff.hpp"
#include "appdeck/src/library/library.hpp"
#include "appdeck/src/library/open.hpp"

namespace corvelo::media {

namespace lib = appdeck::library;

std::expected<void, std::string> open_media_item(const lib::Item& item) {
    if (item.app != "library" && !item.open.empty()) {
        nlohmann::json payload = nlohmann::json::object();
        payload["open"] = item.open;
        // Written before the launch, so a failed hand-over ends here and the application is not
        // started.
        if (auto written = lib::hand_over(item.app, "open", "corvelo", std::move(payload)); !written)
            return std::unexpected(written.error());
        return lib::launch_app(item.app);
    }
    if (const lib::File* f = lib::main_file(item)) return lib::open_in_explorer(f->path);
    return std::unexpected("It has no file to open yet.");
}

}  // namespace corvelo::media
