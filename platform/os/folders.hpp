#pragma once
// The user's known folders.
//   local application data   -> $XDG_DATA_HOME when set and absolute, else $HOME/.local/share
//   roaming application data -> $XDG_CONFIG_HOME when set and absolute, else $HOME/.config
// None when neither the variable nor an absolute HOME is there. Nothing is created.
#include <filesystem>
#include <optional>

namespace platform::os {

std::optional<std::filesystem::path> local_app_data();
std::optional<std::filesystem::path> roaming_app_data();
// The user's cache: $XDG_CACHE_HOME when set and absolute, else $HOME/.cache.
std::optional<std::filesystem::path> cache_dir();

// The folder for temporary files: $TMPDIR when set and absolute, else /tmp.
std::filesystem::path temp_dir();

}  // namespace platform::os
