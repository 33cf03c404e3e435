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

TEST(Unicode, FullLowerCase) {
    EXPECT_EQ(to_lower("Maelle ORSINI"), "maelle orsini");
    EXPECT_EQ(to_lower("ÉLODIE"), "élodie");
    EXPECT_EQ(to_lower("İ"), "i\u0307");  // full mapping: two code points
    EXPECT_EQ(to_lower("ΣΑΣ"), "σας");    // final sigma
    EXPECT_EQ(to_lower(""), "");
}

TEST(Unicode, Classes) {
    EXPECT_TRUE(is_letter(U'é'));
    EXPECT_TRUE(is_letter(U'ж'));
    EXPECT_FALSE(is_letter(U'-'));
    EXPECT_TRUE(is_digit(U'٣'));
    EXPECT_FALSE(is_digit(U'x'));
    std::string_view s = "aé€😀";
    std::size_t i = 0;
    EXPECT_EQ(next_code_point(s, i), U'a');
    EXPECT_EQ(next_code_point(s, i), U'é');
    EXPECT_EQ(next_code_point(s, i), U'€');
    EXPECT_EQ(next_code_point(s, i), U'😀');
    EXPECT_EQ(i, s.size());
}
