/*
 * Passes files and web addresses to the desktop and turns failures with files into sentences. The
 * two file functions check first that the path exists, then make the platform call on the calling
 * thread. Addresses must pass is_safe_url in open_url and then normally go to a detached thread,
 * so their outcome reaches nobody.
 */
#include "appdeck/src/library/open.hpp"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "appdeck/src/library/apps.hpp"
#include "appdeck/src/library/text.hpp"
#include "platform/os/messages.hpp"
#include "platform/os/open.hpp"
#include "platform/text/unicode.hpp"

namespace appdeck::library {

namespace {

bool is_there(const std::filesystem::path& path) {
    // The system would see only the part before a NUL, which is another path.
    if (path.native().find('\0') != std::string::npos) return false;
    std::error_code ec;
    // This follows symbolic links, so a link whose target is gone counts as not there. The error
    // code form keeps a failed look from throwing.
    const auto st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st);
}

std::string gone_text(std::string_view shown) { return fmt::format("{} isn't there any more.", shown); }

}  // namespace

std::expected<void, std::string> reveal_in_explorer(const std::filesystem::path& path) {
    const std::string shown = display_text(path.string());
    // Checked first so that a removed file gets its own plain sentence instead of the platform's
    // error.
    if (!is_there(path)) return std::unexpected(gone_text(shown));
    if (auto r = platform::os::reveal_path(path); !r)
        return std::unexpected(fmt::format("Couldn't show {}: {}", shown, r.error()));
    return {};
}

std::expected<void, std::string> open_in_explorer(const std::filesystem::path& path) {
    const std::string shown = display_text(path.string());
    if (!is_there(path)) return std::unexpected(gone_text(shown));
    if (auto r = platform::os::open_path(path); !r)
        return std::unexpected(platform::os::couldnt_open_text(shown, r.error()));
    return {};
}

bool open_url(std::string_view text) {
    if (!is_safe_url(text)) return false;
    try {
        // The lambda owns a copy of the address, because the caller's text may be gone before the
        // detached thread runs.
        std::thread([address = std::string(platform::text::trim(text))] { open_url_in_browser(address); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: open it on this one rather than not at all.
        open_url_in_browser(std::string(platform::text::trim(text)));
    }
    // True means the address was accepted, not that a browser opened it.
    return true;
}

void open_url_in_browser(const std::string& address) { (void)platform::os::open_uri(address); }

}  // namespace appdeck::library
