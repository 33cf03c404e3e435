#pragma once
// Window mode: the settings main gives the desktop framework, and the launch of the window
// module, found beside the executable in a build tree or in lib/corvelo/ of an installed one.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/window_settings.hpp"

namespace corvelo::main {

// The framework's default settings with the program's own items set: the web view's data
// folder, the stylesheets in the head (the application's, then the views' own), the title,
// the inner size and the icon.
platform::gtk::WindowSettings window_settings(const std::filesystem::path& data_folder, std::string_view stylesheet);

// The file name of the window module.
inline constexpr std::string_view kWindowModule = "libcorvelo_window.so";

// Where the module is looked for, in this order, for an executable in `exe_folder` (its
// resolved location, links followed): beside it (a build tree, or inside an AppImage), then
// ../lib/corvelo/ (an installed program: bin/corvelo and lib/corvelo/libcorvelo_window.so
// under one prefix).
std::vector<std::filesystem::path> window_module_places(const std::filesystem::path& exe_folder);

// The line said on standard error when no place holds the module: names every place looked
// in, and that the program was moved away from its module or is not installed.
std::string missing_module_message(const std::vector<std::filesystem::path>& places);

// Loads the window module from the first place that holds one and runs the window with the
// settings; gives the exit code. When no place holds it, or the one found cannot be loaded
// (a library it needs is missing), says so in one line on standard error and gives 1.
int launch_window(const platform::gtk::WindowSettings& settings);

}  // namespace corvelo::main
