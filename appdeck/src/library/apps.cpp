/*
 * Turns an application id into a started process or a sentence for the user, and decides which
 * texts pass as web addresses. launch_app derives the display name from the id, requires both to
 * be single name parts, then tries the base folders in turn. The functions keep no state between
 * calls.
 */
#include "appdeck/src/library/apps.hpp"

#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "appdeck/src/library/text.hpp"
#include "platform/os/env.hpp"
#include "platform/os/error.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/messages.hpp"
#include "platform/os/process.hpp"
#include "platform/text/unicode.hpp"

namespace appdeck::library {

namespace {

// A text that names exactly one folder entry and nothing beyond it.
bool is_single_name_part(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    // The explicit length 4 keeps the NUL in the set; a view made from the bare literal would end
    // before it.
    return s.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

std::vector<std::filesystem::path> base_folders() {
    std::vector<std::filesystem::path> bases;
    if (auto local = platform::os::local_app_data()) bases.push_back(*local / "Programs");
    // A relative folder would be looked up from the current folder: such a value is skipped.
    if (auto pf = platform::os::env_var("ProgramFiles")) {
        // A value that is set but empty or relative adds no base, and /opt does not take its
        // place.
        if (!pf->empty() && (*pf)[0] == '/') bases.emplace_back(*pf);
    } else {
        bases.emplace_back("/opt");
    }
    return bases;
}

}  // namespace

std::string app_display_name(std::string_view app_id) {
    if (app_id == "sheenly") return "Sheenly";
    if (app_id == "reelwise") return "Reelwise";
    if (app_id == "quillora") return "Quillora";
    return std::string(app_id);
}

std::expected<void, std::string> launch_app(std::string_view app_id) {
    const std::string name = app_display_name(app_id);
    if (is_single_name_part(app_id) && is_single_name_part(name)) {
        for (const auto& base : base_folders()) {
            // With ProgramFiles unset, "sheenly" gives /opt/Sheenly/sheenly as the last candidate.
            auto candidate = base / name / std::string(app_id);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(candidate, ec)) continue;
            platform::os::SpawnOptions opt;
            // The first file found settles the outcome: a failed start is reported, and later
            // bases are not tried.
            if (auto r = platform::os::spawn_detached(candidate, {}, opt); !r)
                return std::unexpected(
                    platform::os::couldnt_open_text(display_text(name), platform::os::os_error_text(r.error())));
            return {};
        }
    }
    return std::unexpected(fmt::format("{} isn't installed: get it at {}{}.", display_text(name), kAppsPage,
                                       display_text(app_id)));
}

bool is_safe_url(std::string_view text) {
    const std::string_view t = platform::text::trim(text);
    if (t.empty()) return false;
    std::string lower(t.substr(0, 8));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!lower.starts_with("https://") && !lower.starts_with("http://")) return false;
    for (std::size_t i = 0; i < t.size();) {
        // The loop has no step of its own: this call moves i to the next character.
        const char32_t c = platform::text::next_code_point(t, i);
        if (platform::text::is_white_space(c)) return false;
        switch (c) {
            case '"': case '\'': case '`': case '|': case '^': case '<': case '>': return false;
            default: break;
        }
    }
    return true;
}

}  // namespace appdeck::library
