#pragma once
// The desktop's light or dark preference, mirrored into GTK's settings so that the web view's
// prefers-color-scheme media feature (and its change event) follows it. Read from the desktop
// portal (org.freedesktop.appearance color-scheme, with its change signal), else from GSettings
// (org.gnome.desktop.interface color-scheme, when the user set it); with neither, GTK's own
// gtk-application-prefer-dark-theme stands.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::gtk {

// The portal's color-scheme: 1 prefers dark; 0 (no preference) and 2 prefer light.
std::optional<bool> portal_prefers_dark(std::uint32_t value);
// GSettings' color-scheme: "prefer-dark" is dark; "default" and "prefer-light" are light.
std::optional<bool> gsettings_prefers_dark(std::string_view value);

// Starts following the desktop's preference on the main loop. Needs init_gtk(); call once.
// Without a session bus nothing is asked of D-Bus (no bus is ever started for it).
void follow_system_color_scheme();

}  // namespace platform::gtk
