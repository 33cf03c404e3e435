#pragma once
// The running program itself.
#include <filesystem>
#include <optional>

namespace platform::os {

// The AppImage this program was started from: $APPIMAGE when it is absolute and the running
// executable (/proc/self/exe, resolved) lies inside $APPDIR, the image's mount. The AppImage
// runtime hands both variables on to every program started from inside an image, so a program
// that merely inherited them from another AppImage sees none here.
std::optional<std::filesystem::path> own_appimage();

// Whether `exe` lies inside the folder `appdir`, compared component by component after both
// are resolved (a folder whose name merely begins the same does not count, nor does the
// folder itself).
bool lies_inside(const std::filesystem::path& exe, const std::filesystem::path& appdir);

// The program's own executable: own_appimage() when there is one (the file the user started),
// else what /proc/self/exe points at. None when neither can be read.
std::optional<std::filesystem::path> current_exe();

// This process's id.
long process_id();

}  // namespace platform::os
