/*
 * A plain forward that keeps the image library's header out of the files that include icon.hpp.
 */
#include "src/main/icon.hpp"

#include "platform/image/image.hpp"

namespace corvelo::main {

std::optional<platform::gtk::WindowIcon> make_icon(std::span<const std::uint8_t> png, int size) {
    return platform::image::decode_scaled(png, size);
}

}  // namespace corvelo::main
