#include "platform/json/escape.hpp"
#include "platform/json/print.hpp"

#include <gtest/gtest.h>

using namespace platform::json;

TEST(JsonEscape, EscapesOnlyQuoteBackslashAndControls) {
    struct Case { std::string_view in, out; };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string_view("\x00\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
        {"a/b\x7f", "\"a/b\x7f\""},
        {"caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x98\x80\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted(c.in), c.out);
        // The generic printer writes strings the same way.
        EXPECT_EQ(to_compact(nlohmann::json(std::string(c.in))), c.out);
    }
}

TEST(JsonPrint, CompactAndPretty) {
    nlohmann::json v = {{"b", {1, 2}}, {"a", "x"}, {"c", nlohmann::json::object()}};
    EXPECT_EQ(to_compact(v), "{\"a\":\"x\",\"b\":[1,2],\"c\":{}}");
    EXPECT_EQ(to_pretty(v), "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": {}\n}");
    EXPECT_EQ(to_compact(nlohmann::json(std::string("\xC3"))), "\"\xEF\xBF\xBD\"");
}
