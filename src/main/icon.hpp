#pragma once
// The window icon: a 1024 x 1024 PNG held in the program, reduced to 64 x 64 with a Lanczos3
// filter (platform/image), whose libraries are loaded only when an icon is made, so the
// assistant mode never loads them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gtk/window_settings.hpp"

namespace corvelo::main {

// The PNG image held in the program.
std::span<const std::uint8_t> icon_png();

// Decodes a PNG and scales it to size x size with the Lanczos3 filter; none when the image
// cannot be decoded or scaled.
std::optional<platform::gtk::WindowIcon> make_icon(std::span<const std::uint8_t> png, int size = 64);

}  // namespace corvelo::main
