#pragma once
// The one entry of the window module (libcorvelo_window.so), which the executable loads only
// in window mode so that the assistant mode never loads GTK or WebKit. Both sides come from
// one build, so the settings cross as the C++ record.
#include "platform/gtk/window_settings.hpp"

extern "C" {
// Runs the window until it is closed; gives the process's exit code.
typedef int (*corvelo_window_main_fn)(const platform::gtk::WindowSettings* settings);
}
inline constexpr const char* kCorveloWindowMain = "corvelo_window_main";
