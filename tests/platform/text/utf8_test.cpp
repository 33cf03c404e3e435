// The ICU-free UTF-8 helpers, checked against ICU's own macros as the reference.
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <string>

#include "platform/text/utf8.hpp"

using namespace platform::text;

namespace {

// ICU's reading of the sequence at s[i]: code point (negative when ill-formed) and length.
std::pair<UChar32, int32_t> icu_next(std::string_view s, std::size_t i) {
    // U8_NEXT advances pos past what it read, so the difference from i is the length of the
    // sequence, or of the ill-formed part.
    int32_t pos = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    return {c, pos - static_cast<int32_t>(i)};
}

// Builds the expected lossy text: well-formed sequences are copied and each ill-formed part
// becomes one U+FFFD. For "a" followed by a lone C3 byte that gives "a" and one replacement.
// U8_NEXT consumes at least one byte, so the loop always moves on.
std::string icu_lossy(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto [c, n] = icu_next(s, i);
        if (c < 0) out += "\xEF\xBF\xBD";
        else out.append(s.substr(i, static_cast<std::size_t>(n)));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

}  // namespace

TEST(Utf8, EveryScalarValueIsWrittenAsIcuWritesItAndReadsBack) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values and have no UTF-8 form; U8_APPEND_UNSAFE would write
        // bytes for them without checking.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string mine;
        append_utf8(mine, cp);
        // Four bytes are enough for the longest UTF-8 sequence.
        char buf[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(cp));
        ASSERT_EQ(mine, std::string(buf, static_cast<std::size_t>(n))) << std::hex << static_cast<std::uint32_t>(cp);
        const Utf8Sequence q = decode_utf8(mine, 0);
        ASSERT_TRUE(q.valid);
        ASSERT_EQ(q.code_point, cp);
        ASSERT_EQ(q.length, mine.size());
    }
}

// Every pair of leading bytes, followed by bytes at the edges of the continuation ranges and
// cut short at every length: the same code points, lengths and ill-formed parts as ICU.
TEST(Utf8, DecodingValidationAndReplacementAgreeWithIcu) {
    const unsigned char tails[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
    // The first two bytes are tried in full because the range allowed for the second depends on
    // the first: after E0 it starts at A0, after ED it ends at 9F. With nine tails in each of the
    // last two places and four lengths this makes about 21 million checks.
    for (unsigned b0 = 0; b0 < 256; ++b0)
        for (unsigned b1 = 0; b1 < 256; ++b1)
            for (unsigned char b2 : tails)
                for (unsigned char b3 : tails) {
                    const char full[4] = {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2),
                                          static_cast<char>(b3)};
                    for (std::size_t len = 1; len <= 4; ++len) {
                        // The view carries its length because the buffer has no terminator and may
                        // hold zero bytes. With a shorter view, the bytes behind its end must not
                        // influence the result.
                        const std::string_view s(full, len);
                        const auto [c, n] = icu_next(s, 0);
                        const Utf8Sequence q = decode_utf8(s, 0);
                        ASSERT_EQ(q.valid, c >= 0) << b0 << ' ' << b1 << ' ' << int(b2) << ' ' << len;
                        ASSERT_EQ(q.length, static_cast<std::uint32_t>(n)) << b0 << ' ' << b1 << ' ' << len;
                        // An ill-formed part reports U+FFFD as its code point, so callers need the
                        // valid flag to tell it from a real U+FFFD in the text.
                        ASSERT_EQ(q.code_point, c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
                        const std::string lossy = icu_lossy(s);
                        ASSERT_EQ(to_valid_utf8(s), lossy) << b0 << ' ' << b1 << ' ' << len;
                        // Text is valid exactly when replacing changed nothing. A genuine U+FFFD
                        // in the input is copied as it is and so does not count as an error.
                        ASSERT_EQ(is_valid_utf8(s), lossy == s) << b0 << ' ' << b1 << ' ' << len;
                    }
                }
}

TEST(Utf8, LongTextsAreCheckedPastTheirAsciiRuns) {
    const std::string ascii(37, 'a');
    // In order: a continuation byte without a lead, a lead without its continuation, an encoded
    // surrogate (D800), and a value just past the last code point (110000).
    for (const char* bad : {"\x80", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        // The places lie at the start, on both sides of an eight-byte border, on a later border,
        // and after all 37 letters, where the C3 byte is cut off by the end of the text instead of
        // by a letter.
        for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{16}, ascii.size()}) {
            const std::string s = ascii.substr(0, at) + bad + ascii.substr(at);
            EXPECT_FALSE(is_valid_utf8(s)) << at;
            EXPECT_EQ(to_valid_utf8(s), icu_lossy(s)) << at;
        }
    }
    const std::string good = ascii + "é" + ascii + "😀" + ascii;
    EXPECT_TRUE(is_valid_utf8(good));
    EXPECT_EQ(to_valid_utf8(good), good);
    EXPECT_TRUE(is_valid_utf8(""));
}
