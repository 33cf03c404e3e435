#pragma once
// What the program hands the window when it opens it. Kept free of GTK and WebKit so the
// executable can build the settings without loading either.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/image.hpp"

namespace platform::gtk {

// A window icon: 8-bit RGBA pixels, rows top to bottom.
using WindowIcon = image::Image;

struct WindowSettings {
    // Folder where the web view keeps its profile (storage, caches); empty keeps WebKit's
    // own default. The folder is created by the web view when it needs it.
    std::filesystem::path data_folder;
    // Extra markup placed at the end of the page's head (for example one style element).
    std::string head;
    std::string title = "Window";
    // Inner size in logical (device-independent) pixels.
    int width = 800;
    int height = 600;
    std::optional<WindowIcon> icon;
};

}  // namespace platform::gtk
