#pragma once
// Image decoding and reduction. GdkPixbuf (decoding) and pixman (the filter) are loaded only
// when an image is made, so a process that makes none never loads them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::image {

// 8-bit RGBA pixels, not premultiplied, rows top to bottom, width * height * 4 bytes.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes an image file's bytes (PNG, or any format GdkPixbuf reads) and scales it to
// size x size with a Lanczos3 filter; none when the bytes are no image, the size is not
// positive, or either library is missing.
std::optional<Image> decode_scaled(std::span<const std::uint8_t> bytes, int size);

}  // namespace platform::image
