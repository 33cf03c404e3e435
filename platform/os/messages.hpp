#pragma once
// The sentences that tell the user a file could not be read, saved, written, opened or made.
// Several parts of the program say them; each has its home here so that they read alike.
#include <string>
#include <string_view>

namespace platform::os {

// `path` as the user should see it; `why` the reason, as os_error_text gives it or a sentence
// of the caller's, without a full stop.

// "Couldn't read {path}: {why}"
std::string couldnt_read_text(std::string_view path, std::string_view why);

// "Couldn't save {path}: {why}"
std::string couldnt_save_text(std::string_view path, std::string_view why);

// "Couldn't write {path}: {why}"
std::string couldnt_write_text(std::string_view path, std::string_view why);

// "Couldn't open {path}: {why}"
std::string couldnt_open_text(std::string_view path, std::string_view why);

// "Couldn't make {path}: {why}"
std::string couldnt_make_text(std::string_view path, std::string_view why);

}  // namespace platform::os
