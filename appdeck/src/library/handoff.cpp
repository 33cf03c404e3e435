/*
 * Leaves a JSON payload in a file whose name is built from the target and the action. hand_over
 * checks both parts, gets the path from handoff_path, creates the folder, stamps the payload and
 * writes it, and the first step that fails ends the call with its sentence. The same target and
 * action give the same path each time.
 */
#include "appdeck/src/library/handoff.hpp"

#include <chrono>

#include <fmt/format.h>

#include "appdeck/src/library/apps.hpp"
#include "appdeck/src/library/text.hpp"
#include "platform/json/print.hpp"
#include "platform/os/error.hpp"
#include "platform/os/file.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/messages.hpp"

namespace appdeck::library {

namespace {

// Empty text and ".." may pass here, because the part is always embedded in a longer name: ".."
// and "open" give "..-open.json", which is still one entry.
bool fits_one_name(std::string_view s) {
    return s.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

std::uint64_t now_seconds() {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A clock set before 1970 gives a negative count, which the cast alone would turn into a huge
    // number.
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

}  // namespace

std::optional<std::filesystem::path> handoff_path(std::string_view target, std::string_view action) {
    auto roaming = platform::os::roaming_app_data();
    if (!roaming) return std::nullopt;
    return *roaming / "velmora" / "handoff" / fmt::format("{}-{}.json", target, action);
}

std::expected<std::filesystem::path, std::string> hand_over(std::string_view target, std::string_view action,
                                                            std::string_view from, nlohmann::json payload) {
    // This has to come before handoff_path, which formats its arguments into the path unchecked.
    if (!fits_one_name(target) || !fits_one_name(action))
        return std::unexpected(fmt::format("Couldn't hand this item over: \"{}\" isn't a plain application name",
                                           display_text(target)));
    auto path = handoff_path(target, action);
    if (!path) return std::unexpected("This computer has no settings folder to hand it over through");
    const auto folder = path->parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return std::unexpected(fmt::format("Couldn't create {}: {}", display_text(folder.string()),
                                           platform::os::os_error_text(ec)));
    // Only an object can take the two keys; an array or a plain value is written as it came.
    // Values the payload already has under "from" and "at" are replaced.
    if (payload.is_object()) {
        payload["from"] = std::string(from);
        payload["at"] = now_seconds();
    }
    const std::string bytes = platform::json::to_pretty(payload);
    if (auto written = platform::os::write_file(*path, bytes); !written)
        return std::unexpected(platform::os::couldnt_write_text(display_text(path->string()),
                                                           platform::os::os_error_text(written.error())));
    return *path;
}

}  // namespace appdeck::library
