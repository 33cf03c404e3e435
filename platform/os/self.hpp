#pragma once
// The running program itself.
#include <filesystem>
#include <optional>

namespace platform::os {

// The program's own executable: $APPIMAGE when set and absolute (the file the user started),
// else what /proc/self/exe points at. None when neither can be read.
std::optional<std::filesystem::path> current_exe();

// This process's id.
long process_id();

}  // namespace platform::os
