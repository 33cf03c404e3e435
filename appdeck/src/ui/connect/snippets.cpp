// The snippets, the configuration file and the clipboard script of the connect window.
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <system_error>

#include "appdeck/src/ui/connect/connect.hpp"
#include "platform/os/env.hpp"
#include "platform/os/error.hpp"
#include "platform/os/file.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/messages.hpp"
#include "platform/os/open.hpp"
#include "platform/os/self.hpp"
#include "platform/text/utf8.hpp"
#include "platform/webui/session.hpp"

namespace appdeck::ui::connect {

extern const char kClipboardJs[];
extern const std::size_t kClipboardJs_size;

namespace {

// What a fresh configuration file holds: an empty "mcpServers" object (23 bytes).
constexpr std::string_view kEmptyConfig = "{\n  \"mcpServers\": {}\n}\n";

std::string display_path(const std::filesystem::path& p) { return platform::text::to_valid_utf8(p.native()); }

// Writes the new file; false with errno set when it could not be made. A file that exists
// already (it appeared since we looked) counts as made and is left as it is.
bool create_exclusively(const std::filesystem::path& file, std::string_view bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST;
    auto written = platform::os::write_all(fd, bytes);
    const int closed = ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    if (!written) {
        errno = written.error();
        return false;
    }
    errno = closed;
    return closed == 0;
}

}  // namespace

ConnectSnippets connect_snippets(std::string_view id, std::string_view path, std::string config_label) {
    nlohmann::json config = {{"mcpServers", {{std::string(id), {{"args", {"mcp"}}, {"command", std::string(path)}}}}}};
    ConnectSnippets s;
    s.command = std::string(path);
    s.desktop_json = config.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    s.claude_code = fmt::format("claude mcp add {} --scope user -- \"{}\" mcp", id, path);
    s.codex = fmt::format("codex mcp add {} -- \"{}\" mcp", id, path);
    s.config_label = std::move(config_label);
    return s;
}

ConnectSnippets snippets_for_current_exe(std::string_view id) {
    auto exe = platform::os::current_exe();
    return connect_snippets(id, exe ? display_path(*exe) : std::string(id),
                            config_file_label(claude_config_path(), platform::os::env_var("HOME")));
}

std::optional<std::filesystem::path> claude_config_path() {
    auto roaming = platform::os::roaming_app_data();
    if (!roaming) return std::nullopt;
    return *roaming / "Claude" / "claude_desktop_config.json";
}

std::string config_file_label(const std::optional<std::filesystem::path>& file, const std::optional<std::string>& home) {
    if (!file) return "~/.config/Claude/claude_desktop_config.json";
    const std::string& path = file->native();
    std::string_view folder = home ? std::string_view(*home) : std::string_view();
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    // Only a whole folder name counts: /home/me is not the start of /home/meg.
    if (folder.size() > 1 && folder.front() == '/' && path.size() > folder.size() && path.starts_with(folder) &&
        path[folder.size()] == '/')
        return platform::text::to_valid_utf8(std::string("~").append(path, folder.size()));
    return display_path(*file);
}

std::expected<void, std::string> open_claude_config() {
    auto file = claude_config_path();
    if (!file) return std::unexpected(std::string("Couldn't find your home folder."));
    std::error_code ec;
    // A file that can't even be looked at is not taken as there: making it reports why.
    const bool exists = std::filesystem::symlink_status(*file, ec).type() != std::filesystem::file_type::not_found && !ec;
    if (!exists) {
        const std::filesystem::path folder = file->parent_path();
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return std::unexpected(
                platform::os::couldnt_make_text(display_path(folder), platform::os::os_error_text(ec)));
        if (!create_exclusively(*file, kEmptyConfig))
            return std::unexpected(
                platform::os::couldnt_make_text(display_path(*file), platform::os::last_os_error_text()));
    }
    auto opened = platform::os::open_as_text(*file);
    if (!opened) return std::unexpected(platform::os::couldnt_open_text(display_path(*file), opened.error()));
    return {};
}

std::string clipboard_script(std::string_view text) {
    return fmt::format("{}\ndeckCopyText({});\n", std::string_view(kClipboardJs, kClipboardJs_size),
                       platform::webui::js_literal(platform::text::to_valid_utf8(text)));
}

}  // namespace appdeck::ui::connect
