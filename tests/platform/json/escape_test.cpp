/*
 * Checks the two ways of quoting a JSON string byte by byte against literal output. The plain form
 * is also held to the generic printer and, through the reader, to the text it came from, so
 * writer, printer and parser must agree. The script form is compared with the plain form where the
 * two should give the same bytes. The last two tests walk over lengths and positions, because a
 * scan that takes many bytes at once goes wrong at block edges that a few samples would miss.
 */
#include "platform/json/escape.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/print.hpp"

#include <gtest/gtest.h>

using namespace platform::json;

TEST(JsonEscape, EscapesOnlyQuoteBackslashAndControls) {
    struct Case { std::string_view in, out; };
    // The control byte case gives its length, 4, because a string_view made from the bare literal
    // would end at the leading zero byte.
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

TEST(JsonEscape, ScriptFormReplacesBrokenBytesAndEscapesTheLineSeparators) {
    struct Case { std::string_view in, out; };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c\b\t\n\f\r\x01", "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\""},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
        {"x\xC3", "\"x\xEF\xBF\xBD\""},                                        // a cut sequence
        {"\xE2\x82y", "\"\xEF\xBF\xBD\xEF\xBF\xBDy\""},                         // one U+FFFD per byte
        {"\xFF\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},           // never UTF-8, overlong
        {"twenty ascii letters\xFF" "and more than sixteen after it",
         "\"twenty ascii letters\xEF\xBF\xBD" "and more than sixteen after it\""},
        {"twenty ascii letters\n\xC3\xA9 and more than sixteen after it",
         "\"twenty ascii letters\\n\xC3\xA9 and more than sixteen after it\""},
    };
    for (const auto& c : cases) {
        // The string starts with a bracket to show that the call appends and keeps what is already
        // there.
        std::string out = "[";
        append_script_quoted(out, c.in);
        EXPECT_EQ(out, std::string("[").append(c.out)) << c.in;
    }
    // Well-formed text without a line separator is quoted as everywhere else.
    for (std::size_t i : {0, 1, 2, 8}) {
        std::string out;
        // Picked by index: 0, 1, 2 and 8 are the cases without broken bytes or line separators, so
        // a case inserted among them shifts the choice.
        append_script_quoted(out, cases[i].in);
        EXPECT_EQ(out, quoted(cases[i].in)) << cases[i].in;
    }
}

TEST(JsonPrint, ScriptFormEscapesTheLineSeparators) {
    EXPECT_EQ(to_script(nlohmann::json{{"k", "a\xE2\x80\xA8" "b\xE2\x80\xA9"}, {"n", 1}}),
              R"({"k":"a\u2028b\u2029","n":1})");
    EXPECT_EQ(to_script(nlohmann::json("\xC3")), "\"\xEF\xBF\xBD\"");
}

TEST(JsonPrint, CompactAndPretty) {
    nlohmann::json v = {{"b", {1, 2}}, {"a", "x"}, {"c", nlohmann::json::object()}};
    // The keys come out sorted, though b was given first, because nlohmann::json keeps its objects
    // in a sorted map by default.
    EXPECT_EQ(to_compact(v), "{\"a\":\"x\",\"b\":[1,2],\"c\":{}}");
    EXPECT_EQ(to_pretty(v), "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": {}\n}");
    EXPECT_EQ(to_compact(nlohmann::json(std::string("\xC3"))), "\"\xEF\xBF\xBD\"");
}

TEST(JsonEscape, SpecialBytesAtEveryPositionOfTheWideScan) {
    // Bytes from 0x80 up are never special; one special byte is placed at each byte position.
    for (char special : {'"', '\\', '\n', '\x1f', '\0'})
        for (std::size_t at = 0; at < 40; ++at) {
            std::string prefix;  // `at` bytes of two-byte letters, then a pad byte when odd
            for (std::size_t i = 0; i < at / 2; ++i) prefix += "\u00e9";
            // For `at` = 5, two letters give four bytes and the pad a fifth, so the special byte
            // lands at index 5.
            if (at % 2) prefix += 'a';
            const std::string tail = "\u00e9\u20ac\U0001F600 and more letters after";
            std::string text = prefix + special + tail;
            std::string esc = special == '"' ? "\\\"" : special == '\\' ? "\\\\" : special == '\n' ? "\\n"
                              : special == '\x1f' ? "\\u001f" : "\\u0000";
            std::string expect = prefix + esc + tail;
            EXPECT_EQ(platform::json::quoted(text), "\"" + expect + "\"") << int(special) << " at " << at;
            std::string back;
            // The quoted temporary lives until the end of this statement, so the reader can still
            // look into it while it fills `back`.
            auto st = read_document(platform::json::quoted(text), [&](Reader& r) { return r.read_string(back); });
            EXPECT_TRUE(st && back == text) << int(special) << " at " << at;
        }
}

TEST(JsonEscape, WritingStaysInsideTheQuotedSize) {
    // The wide copy stores sixteen bytes ahead of its check; nothing may land past the end.
    for (std::size_t n = 0; n < 70; ++n)
        for (std::size_t at : {std::size_t{0}, n / 2, n > 0 ? n - 1 : 0, n}) {
            std::string text(n, 'x');
            if (at < n) text[at] = '\n';
            // With n = 5 and at = 2 the size is 8: five letters, one more byte for the escaped
            // newline and two quotes. The 32 marks after it show a store past the end.
            const std::size_t size = quoted_size(text);
            std::string buf(size + 32, '#');
            char* end = write_quoted(buf.data(), text);
            ASSERT_EQ(static_cast<std::size_t>(end - buf.data()), size) << n << " " << at;
            std::string want = text;
            if (at < n) want.replace(at, 1, "\\n");
            EXPECT_EQ(buf.substr(0, size), "\"" + want + "\"");
            EXPECT_EQ(buf.substr(size), std::string(32, '#')) << n << " " << at;
        }
}
