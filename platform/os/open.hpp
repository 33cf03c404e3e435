#pragma once
// Handing files and addresses to the desktop (GIO): the default application of a file's type
// or an address's scheme, and the file manager. Programs are started by GIO with an argument
// vector; no shell and no command line parsing is involved. Errors come back as GIO's own
// message, as it is: GIO gives no errno to show. Link `platform_os_gio` to use these.
#include <expected>
#include <filesystem>
#include <string>

namespace platform::os {

// Opens a file or folder with the default application for its type.
std::expected<void, std::string> open_path(const std::filesystem::path& path);

// Opens an address with the default handler of its scheme; the text is passed on unchanged.
std::expected<void, std::string> open_uri(const std::string& uri);

// Opens a file with the default application for plain text, whatever its own type.
std::expected<void, std::string> open_as_text(const std::filesystem::path& path);

// Shows the file selected in the file manager (org.freedesktop.FileManager1 on the session
// bus); when no file manager answers there, opens the folder that holds it instead.
std::expected<void, std::string> reveal_path(const std::filesystem::path& path);

}  // namespace platform::os
