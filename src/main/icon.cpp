#include "src/main/icon.hpp"

#include "platform/image/image.hpp"

namespace corvelo::main {

std::optional<platform::gtk::WindowIcon> make_icon(std::span<const std::uint8_t> png, int size) {
    auto image = platform::image::decode_scaled(png, size);
    if (!image) return std::nullopt;
    return platform::gtk::WindowIcon{image->width, image->height, std::move(image->pixels)};
}

}  // namespace corvelo::main
