#include "platform/image/image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_env.hpp"

namespace {

using platform::image::decode_scaled;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One-pixel stripes, white and black: a filter over the reduced grid averages them to grey,
// where sampling single source pixels would give white or black. (The outer pixels see the
// padded edge, so only the inside is even.)
TEST(DecodeScaled, TheReductionFiltersRatherThanPicksPixels) {
    const std::string png = testsupport::read_file(STRIPES_PNG);
    auto image = decode_scaled(bytes_of(png), 64);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 64);
    ASSERT_EQ(image->rgba.size(), 64u * 64u * 4u);
    for (int y = 3; y < 61; ++y) {
        for (int x = 3; x < 61; ++x) {
            const std::uint8_t* p = &image->rgba[(y * 64 + x) * 4];
            EXPECT_NEAR(p[0], 128, 2) << x << "," << y;
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }
    }
}

TEST(DecodeScaled, NoImageFromBytesThatAreNoImageOrANonPositiveSize) {
    const std::string png = testsupport::read_file(STRIPES_PNG);
    const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(decode_scaled(junk, 64));
    EXPECT_FALSE(decode_scaled({}, 64));
    EXPECT_FALSE(decode_scaled(bytes_of(png), 0));
    EXPECT_FALSE(decode_scaled(bytes_of(png), -1));
}

}  // namespace
