#pragma once
// Window mode: the settings main gives the desktop framework, and the launch of the window
// module that lives beside the executable.
#include <filesystem>
#include <string_view>

#include "platform/gtk/window_settings.hpp"

namespace corvelo::main {

// The framework's default settings with the program's own items set: the web view's data
// folder, the stylesheet in the head, the title, the inner size and the icon.
platform::gtk::WindowSettings window_settings(const std::filesystem::path& data_folder, std::string_view app_css);

// The file name of the window module, looked for beside the executable.
inline constexpr std::string_view WINDOW_MODULE = "libcorvelo_window.so";

// Loads the window module and runs the window with the settings; gives the exit code. When
// the module is not there, says so on standard error and gives 1.
int launch_window(const platform::gtk::WindowSettings& settings);

}  // namespace corvelo::main
