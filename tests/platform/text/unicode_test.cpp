/*
 * Pins how platform::text trims, lowers, classifies and decodes UTF-8, with non-ASCII samples
 * beside the plain ones.
 */
#include "platform/text/unicode.hpp"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Unicode, TrimsWhiteSpaceProperty) {
    struct Case { std::string_view in, out; };
    const Case cases[] = {
        {"  a b  ", "a b"},
        {"\t\n\r\f\v x \n", "x"},
        {"\u00A0\u2003name\u3000\u0085", "name"},  // no-break, em and ideographic spaces, NEL
        {"\u200Bx\u200B", "\u200Bx\u200B"},       // zero-width space is not White_Space
        {"   ", ""},
        {"", ""},
        {"é", "é"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

// Lowering works on the whole string, since one letter may become two code points and the form of
// a sigma depends on its place in the word.
TEST(Unicode, FullLowerCase) {
    EXPECT_EQ(to_lower("Maelle ORSINI"), "maelle orsini");
    EXPECT_EQ(to_lower("ÉLODIE"), "élodie");
    EXPECT_EQ(to_lower("İ"), "i\u0307");  // full mapping: two code points
    EXPECT_EQ(to_lower("ΣΑΣ"), "σας");    // final sigma
    EXPECT_EQ(to_lower(""), "");
}

// Without neighbours a capital sigma becomes the ordinary "σ", not the final form.
TEST(Unicode, OneCodePointLowersOnItsOwn) {
    struct Case { char32_t c; std::string_view lower; };
    const Case cases[] = {
        {U'A', "a"}, {U'É', "é"}, {U'İ', "i\u0307"}, {U'Σ', "σ"}, {U'σ', "σ"}, {U'ẞ', "ß"}, {U'٣', "٣"}, {U'😀', "😀"},
    };
    for (const auto& c : cases) {
        // The leading "x" shows that append_lower adds to the string and keeps what was there.
        std::string out = "x";
        append_lower(out, c.c);
        EXPECT_EQ(out, std::string("x").append(c.lower)) << static_cast<std::uint32_t>(c.c);
    }
}

// Numbers are more than decimal digits here: the Roman numeral and the fraction count too.
TEST(Unicode, LettersAndNumbers) {
    struct Case { char32_t c; bool kept; };
    const Case cases[] = {
        {U'a', true},  {U'ж', true},  {U'中', true}, {U'٣', true},  {U'Ⅻ', true},       {U'½', true},
        {U'-', false}, {U' ', false}, {U'€', false}, {U'😀', false}, {U'\u00A0', false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_letter_or_number(c.c), c.kept) << static_cast<std::uint32_t>(c.c);
}

TEST(Unicode, Classes) {
    EXPECT_TRUE(is_letter(U'é'));
    EXPECT_TRUE(is_letter(U'ж'));
    EXPECT_FALSE(is_letter(U'-'));
    EXPECT_TRUE(is_digit(U'٣'));
    EXPECT_FALSE(is_digit(U'x'));
    std::string_view s = "aé€😀";
    // A byte offset that each call moves past one code point: 1, 3, 6, then 10.
    std::size_t i = 0;
    EXPECT_EQ(next_code_point(s, i), U'a');
    EXPECT_EQ(next_code_point(s, i), U'é');
    EXPECT_EQ(next_code_point(s, i), U'€');
    EXPECT_EQ(next_code_point(s, i), U'😀');
    EXPECT_EQ(i, s.size());
}
