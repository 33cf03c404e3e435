/*
 * Pins down the JSON form of a Cockpit: the exact bytes printed, what the reader refuses or
 * accepts, and the edits PrintedCockpit makes to text already printed. Most tests print a
 * document, read it back and compare, so printer and reader check each other, while the literal
 * texts keep both from drifting together. For PrintedCockpit, the same edit is applied to the
 * document and to its printed text, and a fresh print of the document is the expected result.
 */
#include "src/model/file_format.hpp"

#include <gtest/gtest.h>

#include "tests/src/model/fixture.hpp"

using namespace corvelo::model;
using namespace fixture;

namespace {

// Two goals, the second without cells, and a post log; no line end after the last brace.
constexpr std::string_view kExample = R"({
  "goals": [
    {
      "id": 6,
      "cells": {
        "action": "List profiles on LinkedIn and in my network",
        "comment": "6 profiles found so far",
        "goal": "Find 10 freelancers to interview",
        "next": "Send the first 5 messages",
        "priority": "1",
        "status": "In progress",
        "week": "W46"
      }
    },
    {
      "id": 7,
      "cells": {}
    }
  ],
  "actions": [],
  "signals": [],
  "questions": [],
  "contacts": [],
  "posts": {
    "since": "2025-11-10",
    "logged": [
      "item-a",
      "item-b"
    ]
  }
})";

// The five tables are printed even when empty, while posts is left out altogether.
constexpr std::string_view kEmpty = "{\n  \"goals\": [],\n  \"actions\": [],\n  \"signals\": [],\n  \"questions\": [],\n"
                                   "  \"contacts\": []\n}";

Cockpit example() {
    Cockpit c;
    Row g{6, {}};
    // Set out of order: the printer orders by key bytes.
    for (auto [k, v] : {std::pair{"week", "W46"}, {"status", "In progress"}, {"priority", "1"},
                        {"next", "Send the first 5 messages"}, {"goal", "Find 10 freelancers to interview"},
                        {"comment", "6 profiles found so far"}, {"action", "List profiles on LinkedIn and in my network"}})
        g.cells[k] = v;
    // A row without cells still prints its "cells" key, as an empty object.
    c.goals = {g, row(7)};
    c.posts.since = "2025-11-10";
    // Given in reverse; logged is an ordered set, so item-a prints first.
    c.posts.logged = {"item-b", "item-a"};
    return c;
}

}  // namespace

TEST(FileFormat, PrintsTheReferenceBytes) {
    EXPECT_EQ(cockpit_to_json(example()), kExample);
    EXPECT_EQ(cockpit_to_json(Cockpit{}), kEmpty);
    auto back = cockpit_from_json(kExample);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, example());
    // Reading and printing again has to give the same bytes, so a file that is merely loaded and
    // saved doesn't change.
    EXPECT_EQ(cockpit_to_json(*back), kExample);
}

// The posts key appears once since or logged holds something, and inside it the empty one of the
// two is left out.
TEST(FileFormat, PostsPresentOrAbsent) {
    Cockpit c;
    c.posts.logged = {"x"};
    EXPECT_EQ(cockpit_to_json(c), "{\n  \"goals\": [],\n  \"actions\": [],\n  \"signals\": [],\n  \"questions\": [],\n"
                                  "  \"contacts\": [],\n  \"posts\": {\n    \"logged\": [\n      \"x\"\n    ]\n  }\n}");
    c.posts = {"2025-01-01", {}};
    EXPECT_EQ(cockpit_to_json(c), "{\n  \"goals\": [],\n  \"actions\": [],\n  \"signals\": [],\n  \"questions\": [],\n"
                                  "  \"contacts\": [],\n  \"posts\": {\n    \"since\": \"2025-01-01\"\n  }\n}");
    // An empty posts object reads as no posts at all, so it is gone from the next print.
    auto empty_posts = cockpit_from_json("{\"posts\": {}}");
    ASSERT_TRUE(empty_posts);
    EXPECT_EQ(cockpit_to_json(*empty_posts), kEmpty);
}

TEST(FileFormat, EscapesAndKeyOrder) {
    Cockpit c;
    c.contacts = {row(1, {{"notes", "a\nb\tc\x01 \xE2\x80\x9Cq\xE2\x80\x9D caf\xC3\xA9 a/b \"x\" \\"},
                          {"follow_up_on", ""}, {"follow_up", ""}, {"Zed", "upper"}})};
    std::string out = cockpit_to_json(c);
    EXPECT_NE(out.find(R"("notes": "a\nb\tc\u0001 “q” café a/b \"x\" \\")"), std::string::npos) << out;
    // The closing quote in the search keeps "follow_up" from matching inside "follow_up_on". Z
    // (0x5A) sorts before f (0x66), and a key sorts before a longer one that starts with it.
    auto zed = out.find("\"Zed\""), fu = out.find("\"follow_up\""), fuo = out.find("\"follow_up_on\"");
    EXPECT_LT(zed, fu);
    EXPECT_LT(fu, fuo);
    auto back = cockpit_from_json(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
    EXPECT_EQ(cockpit_to_json(*back), out);
}

TEST(FileFormat, TextsThatMostlyEscapeStillPrintWhole) {
    // Six bytes out for each byte in: far beyond the printer's first guess of the size.
    Cockpit c;
    for (RowId i = 1; i <= 50; ++i) c.signals.push_back(row(i, {{"signal", std::string(20000, '\x01')}}));
    std::string out = cockpit_to_json(c);
    // The signal texts alone take 50 * 20000 * 6 = 6,000,000 bytes; keys and braces have to bring
    // the output above that.
    EXPECT_GT(out.size(), 50u * 6 * 20000);
    auto back = cockpit_from_json(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
}

TEST(FileFormat, ALastCellOfEscapesEndingAtTheBufferEdgeStaysWithinIt) {
    // A line's only cell, key and text all six-byte escapes, ends just before the end of the
    // printer's first buffer (64 KiB) at some length; the line's closing braces follow it.
    for (std::size_t pad = 0; pad < 6; ++pad)
        for (std::size_t n = 10880; n < 10940; ++n) {
            // One more in n moves the end of the output by six bytes, and pad 0 to 5 fills the
            // steps between, so no end position in the range is passed over. The long text takes
            // from 6 * 10880 = 65280 to 6 * 10939 = 65634 bytes, on both sides of 65536.
            Cockpit c;
            c.goals = {row(1, {{"goal", std::string(pad, 'p')}})};
            c.signals = {row(2, {{std::string(3, '\x02'), std::string(n, '\x01')}})};
            const std::string out = cockpit_to_json(c);
            SCOPED_TRACE(testing::Message() << "pad " << pad << ", length " << n);
            // The control bytes print as escapes made of ordinary characters, so a zero byte here
            // would be buffer space that was never written.
            ASSERT_EQ(out.find('\0'), std::string::npos);
            auto back = cockpit_from_json(out);
            ASSERT_TRUE(back) << back.error();
            ASSERT_EQ(*back, c);
        }
}

// One wrong place refuses the whole text. Repeated table names, ids, cells objects and posts
// fields are refused, unlike a repeated key within cells, where the later value wins. An id has to
// be written as a plain unsigned integer: 6.0 and 6e0 are refused although their value is whole,
// and 18446744073709551616 is one more than 64 bits hold. A key the reader doesn't know is
// skipped, but its value must still be valid JSON, as the "Goals" entry shows.
TEST(FileFormat, ReaderRefusals) {
    // The entry with an explicit length of 3 carries a zero byte after the braces, which a plain
    // literal would lose because its length is taken up to the first zero.
    const std::string_view bad[] = {
        "",
        "\xEF\xBB\xBF{}",
        "{} x",
        "{}{}",
        std::string_view("{}\0", 3),
        "null",
        "1",
        "\"{}\"",
        "[]",
        "{\"goals\": null}",
        "{\"goals\": {}}",
        "{\"goals\": [], \"goals\": []}",
        "{\"posts\": {}, \"posts\": {}}",
        "{\"goals\": [{}]}",
        "{\"goals\": [{\"cells\": {}}]}",
        "{\"goals\": [{\"id\": -0}]}",
        "{\"goals\": [{\"id\": -1}]}",
        "{\"goals\": [{\"id\": 6.0}]}",
        "{\"goals\": [{\"id\": 6e0}]}",
        "{\"goals\": [{\"id\": 07}]}",
        "{\"goals\": [{\"id\": 18446744073709551616}]}",
        "{\"goals\": [{\"id\": \"6\"}]}",
        "{\"goals\": [{\"id\": null}]}",
        "{\"goals\": [{\"id\": 1, \"id\": 1}]}",
        "{\"goals\": [{\"id\": 1, \"cells\": {}, \"cells\": {}}]}",
        "{\"goals\": [{\"id\": 1, \"cells\": null}]}",
        "{\"goals\": [{\"id\": 1, \"cells\": {\"a\": 1}}]}",
        "{\"goals\": [{\"id\": 1, \"cells\": {\"a\": null}}]}",
        "{\"goals\": [{\"id\": 1, \"cells\": {\"a\": true}}]}",
        "{\"goals\": [{\"id\": 1, \"cells\": {\"a\": []}}]}",
        "{\"goals\": [{\"id\": 1, \"cells\": {\"a\": {}}}]}",
        "{\"goals\": [{\"id\": 1},]}",
        "{\"posts\": {\"since\": 1}}",
        "{\"posts\": {\"since\": \"a\", \"since\": \"a\"}}",
        "{\"posts\": {\"logged\": [1]}}",
        "{\"posts\": {\"logged\": []}, \"posts\": null}",
        "{\"posts\": null}",
        "{\"Goals\": [1,]}",
        "{\"goals\": [{\"id\": 1, \"cells\": {\"a\": \"\\ud800\"}}]}",
    };
    for (auto b : bad) EXPECT_FALSE(cockpit_from_json(b).has_value()) << std::string(b);
}

TEST(FileFormat, ReaderAcceptances) {
    // Uses EXPECT because ASSERT returns without a value, which a lambda returning a Cockpit can't
    // do. The error is read only when there is no document.
    auto ok = [](std::string_view s) {
        auto c = cockpit_from_json(s);
        EXPECT_TRUE(c.has_value()) << s << ": " << (c ? "" : c.error());
        return c.value_or(Cockpit{});
    };
    EXPECT_EQ(ok("{}"), Cockpit{});
    // White space after the last brace is allowed, whereas other text there is refused above.
    EXPECT_EQ(ok(std::string(kExample) + "\n"), example());
    EXPECT_EQ(ok(std::string(kExample) + "\r\n"), example());
    // The largest 64-bit value and zero are both valid ids.
    EXPECT_EQ(ok("{\"goals\": [{\"id\": 18446744073709551615}]}").goals[0].id, UINT64_MAX);
    EXPECT_EQ(ok("{\"goals\": [{\"id\": 0}]}").goals[0].id, 0u);
    // Key names are case-sensitive: "Goals" is skipped as unknown, so its row must not turn up in
    // goals. The nested value has to be skipped to its matching end for the real goals key to be
    // found.
    Cockpit skipped = ok("{\"Goals\": [{\"id\": 1}], \"version\": {\"deep\": [[[{\"x\": -0.5e3}]]]}, \"goals\": []}");
    EXPECT_TRUE(skipped.goals.empty());
    EXPECT_EQ(ok("{\"goals\": [{\"id\": 1, \"extra\": [1, {}], \"cells\": {\"status\": \"a\", \"status\": \"b\"}}]}").goals[0].cells,
              (Cells{{"status", "b"}}));
    // The set drops the second "b", so a repeated item is no error.
    EXPECT_EQ(ok("{\"posts\": {\"logged\": [\"b\", \"a\", \"b\"], \"other\": 1}}").posts.logged,
              (std::set<std::string, std::less<>>{"a", "b"}));
    EXPECT_EQ(ok("{\"contacts\": [{\"id\": 2, \"cells\": {\"n\\u0061me\": \"\\u00e9\\ud83d\\ude00\\/\"}}]}").contacts[0].cells,
              (Cells{{"name", "\u00e9\U0001F600/"}}));
    // Cells in any order come back in key order; of a repeated key the later value stays, also
    // when the repeat is not next to the first.
    auto mixed = ok("{\"goals\": [{\"id\": 1, \"cells\": {\"z\": \"1\", \"a\": \"2\", \"z\": \"3\", \"m\": \"4\", \"a\": \"5\"}},"
                    " {\"id\": 2, \"cells\": {\"b\": \"x\"}}, {\"id\": 3, \"cells\": {}}]}");
    EXPECT_EQ(mixed.goals[0].cells, (Cells{{"a", "5"}, {"m", "4"}, {"z", "3"}}));
    EXPECT_EQ(mixed.goals[1].cells, (Cells{{"b", "x"}}));
    EXPECT_TRUE(mixed.goals[2].cells.empty());
    EXPECT_NE(cockpit_to_json(mixed).find("\"a\": \"5\",\n        \"m\": \"4\",\n        \"z\": \"3\"\n"), std::string::npos);
    // Lines keep their file order, repeated ids included.
    auto r = ok("{\"goals\": [{\"id\": 5}, {\"id\": 2}, {\"id\": 5}]}");
    // Both lines with id 5 stay: the reader neither merges nor refuses equal ids across lines.
    ASSERT_EQ(r.goals.size(), 3u);
    EXPECT_EQ(r.goals[1].id, 2u);
}

namespace {

// One change made to the document and to its printed form alike.
struct Edit {
    enum { Replace, Insert, Erase } kind;
    TableKind table;
    // An index into the table as the earlier edits left it. An insert puts its row before this
    // place, so the table's size is valid there and appends.
    std::size_t pos;
    // Left empty for Erase, which doesn't read it.
    Row row = {};
};

// Plain vector edits that serve as the expected result. Nothing checks pos here, so it must name
// an existing row, or for Insert be at most the table's size.
void apply(Cockpit& c, const Edit& e) {
    auto& rows = c.table(e.table);
    auto at = rows.begin() + static_cast<std::ptrdiff_t>(e.pos);
    if (e.kind == Edit::Replace) *at = e.row;
    else if (e.kind == Edit::Insert) rows.insert(at, e.row);
    else rows.erase(at);
}

// Passes on the result so the caller can tell a change from a refused place or an unchanged line.
PrintedCockpit::Edit apply(PrintedCockpit& p, const Edit& e) {
    if (e.kind == Edit::Replace) return p.replace_line(e.table, e.pos, e.row);
    if (e.kind == Edit::Insert) return p.insert_line(e.table, e.pos, e.row);
    return p.erase_line(e.table, e.pos);
}

}  // namespace

TEST(PrintedCockpit, EachEditLeavesExactlyThePrintOfTheChangedDocument) {
    using T = TableKind;
    // The edits build on one another, so moving or removing one shifts the places of those after
    // it. In Actions the inserts give 20, then 21 20, then 21 20 22, then 21 23 20 22; place 3 is
    // then row 22, and the four erases empty the table again. Between them the edits cover the
    // first, middle, last and only line of a table, where commas and brackets have to change.
    const Edit edits[] = {
        {Edit::Replace, T::Goals, 0, row(6, {{"goal", "Longer than it was before, by far"}})},
        {Edit::Replace, T::Goals, 1, row(7, {{"goal", "x"}})},
        {Edit::Replace, T::Goals, 0, row(6)},
        {Edit::Insert, T::Actions, 0, row(20, {{"action", "First in an empty table"}})},
        {Edit::Insert, T::Actions, 0, row(21, {{"action", "Now first"}})},
        {Edit::Insert, T::Actions, 2, row(22, {{"action", "At the end"}})},
        {Edit::Insert, T::Actions, 1, row(23, {{"action", "In the middle \x01 \"quoted\""}})},
        {Edit::Replace, T::Actions, 3, row(22, {{"action", "Changed at the end"}, {"type", "Call"}})},
        {Edit::Erase, T::Actions, 1},
        {Edit::Erase, T::Actions, 2},
        {Edit::Erase, T::Actions, 0},
        {Edit::Erase, T::Actions, 0},
        {Edit::Insert, T::Contacts, 0, row(30, {{"name", "Last table, first line"}})},
        {Edit::Insert, T::Contacts, 1, row(31, {{"name", "Last table, second line"}})},
        {Edit::Erase, T::Goals, 0},
        {Edit::Erase, T::Contacts, 1},
        {Edit::Replace, T::Contacts, 0, row(30, {{"name", "Only one"}})},
        {Edit::Erase, T::Contacts, 0},
        {Edit::Erase, T::Goals, 0},
    };
    // Contacts is the last table, so with posts its closing bracket is followed by a comma and
    // another block, and without posts by the final brace.
    for (bool posts : {true, false}) {
        Cockpit c = example();
        if (!posts) c.posts = {};
        // Printed in full only here; from now on its text changes through the edits alone, so a
        // slip in one would carry over into later comparisons.
        PrintedCockpit printed(c);
        ASSERT_EQ(printed.text(), cockpit_to_json(c));
        for (std::size_t i = 0; i < std::size(edits); ++i) {
            SCOPED_TRACE(testing::Message() << "posts " << posts << ", edit " << i);
            apply(c, edits[i]);
            // The document is edited first, then its text, and both must agree after every step,
            // not just at the end.
            ASSERT_EQ(apply(printed, edits[i]), PrintedCockpit::Edit::Changed);
            ASSERT_EQ(printed.text(), cockpit_to_json(c));
        }
        // Shows that the list ran down to empty tables, so the return from one line to none was
        // compared too.
        EXPECT_EQ(c.goals.size() + c.actions.size() + c.contacts.size(), 0u);
    }
}

TEST(PrintedCockpit, AnEditOfAPlaceThatIsNoLineChangesNothing) {
    Cockpit c = example();
    PrintedCockpit printed(c);
    // A copy, so that it can't follow later changes to printed.
    const std::string before = printed.text();
    using E = PrintedCockpit::Edit;
    // Goals has two lines, so 2 is the first place that can't be replaced or erased. An insert may
    // still use 2 to append, which makes 3 its first refused place; in an empty table the limits
    // are 0 and 1.
    EXPECT_EQ(printed.replace_line(TableKind::Goals, 2, row(1)), E::NoSuchLine);
    EXPECT_EQ(printed.replace_line(TableKind::Actions, 0, row(1)), E::NoSuchLine);
    EXPECT_EQ(printed.insert_line(TableKind::Goals, 3, row(1)), E::NoSuchLine);
    EXPECT_EQ(printed.insert_line(TableKind::Signals, 1, row(1)), E::NoSuchLine);
    EXPECT_EQ(printed.erase_line(TableKind::Goals, 2), E::NoSuchLine);
    EXPECT_EQ(printed.erase_line(TableKind::Questions, 0), E::NoSuchLine);
    EXPECT_EQ(printed.text(), before);
    // A line printed again to the same bytes is no change either.
    EXPECT_EQ(printed.replace_line(TableKind::Goals, 0, c.goals[0]), E::Unchanged);
    EXPECT_EQ(printed.text(), before);
}
