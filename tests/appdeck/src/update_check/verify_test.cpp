/*
 * Checks SHA-256 hashing of files, the comparison with a published digest, and a base64 decoder
 * that gives nothing for malformed text.
 */
#include "appdeck/src/update_check/verify.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_env.hpp"

namespace {

using namespace appdeck::update_check;

TEST(Verify, DigestsAreComparedIgnoringCaseAndSurroundingSpace) {
    testsupport::TempDir dir;
    testsupport::write_file(dir / "f", "abc");
    auto d = sha256_file(dir / "f");
    ASSERT_TRUE(d);
    // The well-known SHA-256 of "abc", a reference that doesn't depend on this code.
    const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(hex_string(*d), hex);
    struct Case { std::string published; bool ok; };
    // Space counts for nothing only at the ends: a space in place of a digit fails, as do 63 or 65
    // digits.
    const std::vector<Case> cases = {
        {hex, true},
        {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", true},
        {hex + "\n", true},
        {"  " + hex + "\r\n", true},
        {hex.substr(0, 10) + " " + hex.substr(11), false},
        {hex.substr(0, 63), false},
        {hex + "0", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(digest_matches(*d, c.published), c.ok) << c.published;
    EXPECT_EQ(sha256_file(dir / "missing").error(), ENOENT);
}

TEST(Verify, Base64IsStrict) {
    struct Case { std::string text; std::optional<std::string> want; };
    // Padding is required and may stand only at the end, so "aGk=" is read and "aGk" isn't. The
    // URL variant's dash and an empty text are refused too.
    const std::vector<Case> cases = {
        {"aGk=", "hi"}, {"aGkh", "hi!"}, {"aA==", "h"}, {"", std::nullopt}, {"aGk", std::nullopt},
        {"aG k", std::nullopt}, {"a===", std::nullopt}, {"aG=k", std::nullopt}, {"aA==aGkh", std::nullopt},
        {"aGk-", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_base64(c.text), c.want) << c.text;
}

}  // namespace
