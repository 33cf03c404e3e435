/*
 * Pins down the CSV dialect from both sides: what the reader makes of a text and what the writer
 * produces for given fields. A table of texts goes through read_records, while Reader is also
 * stepped by hand to check what happens to a reused record. The last test joins the two by reading
 * back what Writer wrote.
 */
#include "platform/csv/csv.hpp"

#include <gtest/gtest.h>

namespace {

using platform::csv::Record;
using platform::csv::read_records;
using Records = std::vector<Record>;

struct ReadCase {
    const char* name;
    std::string text;
    char delim;
    Records want;
};

// Some cases differ by very little: a blank line gives no record, a line holding only "" gives one
// empty field, and a lone delimiter gives two. A quote has its special meaning only at the start
// of a field, so a"b keeps its quote while "ab"cd becomes abcd.
TEST(CsvReader, Dialect) {
    const ReadCase cases[] = {
        {"lf", "a,b\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}},
        {"crlf", "a,b\r\nc,d\r\n", ',', {{"a", "b"}, {"c", "d"}}},
        {"cr", "a,b\rc,d", ',', {{"a", "b"}, {"c", "d"}}},
        {"mixed endings, no final newline", "a\r\nb\rc\nd", ',', {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"blank lines give no record", "\n\r\n\na\n\n\r\rb\n\n", ',', {{"a"}, {"b"}}},
        {"records of any length", "a\nb,c,d\n,\n", ',', {{"a"}, {"b", "c", "d"}, {"", ""}}},
        {"trailing delimiter at end of text", "a,", ',', {{"a", ""}}},
        {"quoted delimiter and line breaks", "\"a,b\",\"line1\r\nline2\nline3\"\nx", ',',
         {{"a,b", "line1\r\nline2\nline3"}, {"x"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"", ',', {{"say \"hi\"", "\""}}},
        {"empty quoted field is a record", "\"\"\n", ',', {{""}}},
        {"quote inside an unquoted field is literal", "a\"b,c\"", ',', {{"a\"b", "c\""}}},
        {"text after a closing quote stays in the field", "\"ab\"cd,e", ',', {{"abcd", "e"}}},
        {"unterminated quote runs to the end", "a,\"open\nstill", ',', {{"a", "open\nstill"}}},
        {"spaces are kept", " a , b ", ',', {{" a ", " b "}}},
        {"semicolon", "Name;Email\nZaz, Jr;z@x\n", ';', {{"Name", "Email"}, {"Zaz, Jr", "z@x"}}},
        {"tab", "a\tb,c\n", '\t', {{"a", "b,c"}}},
        {"other delimiter's line is one field", "a;b,c", '\t', {{"a;b,c"}}},
        {"utf-8 passes through", "é,\xE2\x80\x94\n", ',', {{"é", "\xE2\x80\x94"}}},
        {"empty text", "", ',', {}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_records(c.text, c.delim), c.want) << c.name;
}

// The same Record goes from three fields to one, so leftovers of the first line would show. At the
// end of the text, next returns false and leaves the last record as it was.
TEST(CsvReader, ReusesRecordAndShrinksIt) {
    platform::csv::Reader r("a,b,c\nd\n", ',');
    Record rec;
    ASSERT_TRUE(r.next(rec));
    EXPECT_EQ(rec, (Record{"a", "b", "c"}));
    ASSERT_TRUE(r.next(rec));
    EXPECT_EQ(rec, (Record{"d"}));
    EXPECT_FALSE(r.next(rec));
    EXPECT_EQ(rec, (Record{"d"}));
}

// The third argument caps the number of records, so the third line is not returned.
TEST(CsvReader, Limit) {
    EXPECT_EQ(read_records("1\n2\n3\n", ',', 2), (Records{{"1"}, {"2"}}));
}

// Delimiters, quotes and either line-break character cause quoting; empty fields and outer spaces
// do not. Two empty fields come out as a bare comma and a newline.
TEST(CsvWriter, QuotesOnlyWhereNeeded) {
    platform::csv::Writer w;
    w.record({"plain", "a,b", "say \"hi\"", "l1\nl2", "cr\r", "", " sp "});
    w.record({"", ""});
    EXPECT_EQ(w.take(), "plain,\"a,b\",\"say \"\"hi\"\"\",\"l1\nl2\",\"cr\r\",, sp \n,\n");
}

TEST(CsvWriter, RoundTripThroughReader) {
    const Records recs = {{"a,b", "\"", "x\r\ny"}, {"", "", "é"}};
    platform::csv::Writer w;
    for (const auto& r : recs) w.record(r);
    EXPECT_EQ(read_records(w.text(), ','), recs);
}

}  // namespace
