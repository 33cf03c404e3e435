#pragma once
// Showing and opening files and web addresses with the desktop's own programs. These need
// GIO: link `appdeck_library_open` (the assistant mode does not).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace appdeck::library {

// Shows the file selected in the file manager. The error is a sentence for the user.
std::expected<void, std::string> reveal_in_explorer(const std::filesystem::path& path);

// Opens the file with the application the desktop associates with it.
std::expected<void, std::string> open_in_explorer(const std::filesystem::path& path);

// When is_safe_url holds, opens the trimmed address in the default browser on a thread of
// its own and returns true at once; otherwise does nothing and returns false.
bool open_url(std::string_view text);

// Hands the address to the default browser and waits for that hand-over; the outcome is ignored.
void open_url_in_browser(const std::string& address);

}  // namespace appdeck::library
