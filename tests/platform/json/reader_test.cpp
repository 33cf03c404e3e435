/*
 * Drives the JSON reader through small parsers: a record with fixed keys, an object with free keys
 * and an object walked member by member. The reader hands each member or element to a callback,
 * which reads the value and returns a Status; a failure ends the reading and comes out as a
 * message. parse_rec carries the refusing, accepting and deep nesting tests. The last test runs
 * the same walk with and without the fast member read and wants equal results.
 */
#include "platform/json/reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace platform::json;

namespace {

// A small record: {"name": string (required), "size": u64, "tags": [string], "note": string|null}
struct Rec {
    std::string name;
    // Stays zero when the member is absent, so an absent size and a written 0 look the same to the
    // caller.
    std::uint64_t size = 0;
    std::vector<std::string> tags;
    // Empty both when the member is absent and when it is null.
    std::optional<std::string> note;
};

// The order matters: a key's index here is the `field` number in the switch of parse_rec and the
// bit number in the mask given to require.
constexpr std::string_view kKeys[] = {"name", "size", "tags", "note"};

// The callbacks fill one local record as the members come in, in whatever order the document has
// them. On failure the half-filled record is dropped and the message alone is returned.
std::expected<Rec, std::string> parse_rec(std::string_view bytes) {
    Rec rec;
    auto st = read_document(bytes, [&](Reader& r) -> Status {
        auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
            switch (field) {
                case 0: return r.read_string(rec.name);
                case 1: return r.read_u64(rec.size);
                case 2:
                    return r.read_array([&](Reader& r) -> Status {
                        // The element is added first and then read in place, which saves a copy. A
                        // failed read leaves an empty tag behind, but the whole record is dropped
                        // then.
                        rec.tags.emplace_back();
                        return r.read_string(rec.tags.back());
                    });
                default:
                    // Peeking does not take the value, so the null still has to be read before the
                    // object can go on.
                    if (r.peek() == Kind::Null) return r.read_null();
                    rec.note.emplace();
                    return r.read_string(*rec.note);
            }
        });
        if (!seen) return std::unexpected(seen.error());
        // Bit 0 stands for "name", the one required key. Requiring "size" as well would take 0b11.
        return require(*seen, kKeys, 0b1);
    });
    if (!st) return std::unexpected(st.error());
    return rec;
}

}  // namespace

TEST(JsonReader, RefusesWhatTheRulesRefuse) {
    // The entries with an "x" member put the fault inside an unknown value, so skipping must still
    // check the syntax. The entry with length 13 holds twelve bytes of valid document and then a
    // zero byte, which counts as trailing text. 18446744073709551616 is 2^64, one more than a u64
    // can hold.
    const std::string_view bad[] = {
        "",
        "   ",
        "\xEF\xBB\xBF{\"name\":\"a\"}",
        "{\"name\":\"a\"} x",
        std::string_view("{\"name\":\"a\"}\0", 13),
        "{\"name\":\"a\"}{}",
        "{\"name\":\"a\"}\f",
        "\f{\"name\":\"a\"}",
        "{\"name\":\"a\",}",
        "{\"name\":\"a\" \"size\":1}",
        "{\"name\" \"a\"}",
        "{name:\"a\"}",
        "{'name':'a'}",
        "{\"name\":\"a\"/* c */}",
        "{\"name\":\"a\",\"name\":\"a\"}",  // known key twice, same value
        "{}",                              // missing required field
        "{\"name\":null}",
        "{\"name\":1}",
        "{\"name\":\"a\",\"size\":-0}",
        "{\"name\":\"a\",\"size\":-1}",
        "{\"name\":\"a\",\"size\":6.0}",
        "{\"name\":\"a\",\"size\":6e0}",
        "{\"name\":\"a\",\"size\":6E0}",
        "{\"name\":\"a\",\"size\":07}",
        "{\"name\":\"a\",\"size\":18446744073709551616}",
        "{\"name\":\"a\",\"size\":\"6\"}",
        "{\"name\":\"a\",\"tags\":null}",
        "{\"name\":\"a\",\"tags\":[1]}",
        "{\"name\":\"a\",\"x\":NaN}",
        "{\"name\":\"a\",\"x\":Infinity}",
        "{\"name\":\"a\",\"x\":[1,]}",
        "{\"name\":\"a\",\"x\":[1 2]}",
        "{\"name\":\"a\",\"x\":{\"k\" 1}}",
        "{\"name\":\"a\",\"x\":{1:2}}",
        "{\"name\":\"a\",\"x\":01}",
        "{\"name\":\"a\",\"x\":1.}",
        "{\"name\":\"a\",\"x\":.5}",
        "{\"name\":\"a\",\"x\":tru}",
        "{\"name\":\"a\",\"x\":[[[]]}",
        "{\"name\":\"\\ud800\"}",
        "{\"name\":\"\\udc00\"}",
        "{\"name\":\"\\ud800\\u0041\"}",
        "{\"name\":\"\\x\"}",
        "{\"name\":\"\\u12G4\"}",
        "{\"name\":\"a\tb\"}",
        "{\"name\":\"\xC3\"}",
        "{\"name\":\"\xED\xA0\x80\"}",
        "[\"name\"]",
        "\"name\"",
        "null",
    };
    // The refusal alone is checked here, not the message, so the wording of errors may change
    // without touching this table.
    for (auto b : bad) EXPECT_FALSE(parse_rec(b).has_value()) << std::string(b);
}

TEST(JsonReader, AcceptsWhatTheRulesAccept) {
    struct Case { std::string_view in; std::string name; std::uint64_t size; };
    const Case cases[] = {
        {"{\"name\":\"a\"}", "a", 0},
        {" \t\r\n{\"name\":\"a\"}\r\n", "a", 0},
        {"{\"size\":18446744073709551615,\"name\":\"\"}", "", 18446744073709551615u},
        {"{\"size\":0,\"name\":\"x\"}", "x", 0},
        {"{\"Name\":1,\"name\":\"n\",\"Name\":[{}]}", "n", 0},  // unknown key twice: skipped both times
        {"{\"name\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\ude00\"}", "\"\\/\b\f\n\r\t\u00e9\U0001F600", 0},
        {"{\"na\\u006de\":\"escaped key\"}", "escaped key", 0},
        {"{\"x\":{\"a\":[1,-0,2.5e-3,1E+2,true,false,null,\"s\",{}],\"b\":{}},\"name\":\"ok\",\"y\":18446744073709551616}",
         "ok", 0},
        {"{\"name\":\"caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D\"}", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", 0},
    };
    for (const auto& c : cases) {
        auto r = parse_rec(c.in);
        // The text after << is evaluated on failure alone, so error() is not called on a result
        // that holds a value.
        ASSERT_TRUE(r.has_value()) << c.in << ": " << r.error();
        EXPECT_EQ(r->name, c.name);
        EXPECT_EQ(r->size, c.size);
    }
    auto r = parse_rec("{\"name\":\"a\",\"tags\":[\"x\",\"y\"],\"note\":null}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(r->note);
}

TEST(JsonReader, SkipsUnknownMembersOfAnyDepth) {
    // Far deeper than any call stack would take if skipping recursed.
    const std::size_t depth = 2'000'000;
    std::string deep = "{\"junk\":";
    deep.append(depth, '[');
    deep.append(depth, ']');
    deep += ",\"more\":";
    for (std::size_t i = 0; i < 200'000; ++i) deep += "{\"k\":";
    deep += "1";
    deep.append(200'000, '}');
    deep += ",\"name\":\"deep\"}";
    auto r = parse_rec(deep);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->name, "deep");

    std::string unbalanced = "{\"name\":\"a\",\"junk\":";
    unbalanced.append(depth, '[');
    // One closing bracket too few, so the brace arrives while an array is still open. Counting
    // closers without telling the two kinds apart would let this through.
    unbalanced.append(depth - 1, ']');
    unbalanced += "}";
    EXPECT_FALSE(parse_rec(unbalanced).has_value());
}

TEST(JsonReader, MembersWithFreeKeysComeInFileOrder) {
    std::vector<std::pair<std::string, std::string>> seen;
    auto st = read_document("{\"b\":\"1\",\"a\":\"2\",\"b\":\"3\"}", [&](Reader& r) -> Status {
        // There is no key list here, so a repeated key is no error: "b" is handed over twice. The
        // key arrives as an rvalue and can be moved into the result.
        return r.read_members([&](std::string&& key, Reader& r) -> Status {
            std::string v;
            if (auto s = r.read_string(v); !s) return s;
            seen.emplace_back(std::move(key), std::move(v));
            return {};
        });
    });
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"b", "1"}, {"a", "2"}, {"b", "3"}}));
}

// The one-go read of a plain `"key": "text"` member gives what the two steps give, and on
// anything else reads nothing, so the steps then give their usual result or message.
TEST(JsonReader, PlainStringMembersReadLikeTheSteps) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Walks one object by hand and collects its pairs. With `fast` set, each member is first tried
    // in one go and falls back to key and value reads when that returns false.
    auto by_steps = [](std::string_view doc, bool fast) -> std::expected<Pairs, std::string> {
        Pairs out;
        auto st = read_document(doc, [&](Reader& r) -> Status {
            bool empty = false, more = true;
            // One return serves two ends: a failed status, or success for an object with no
            // members, where there is no key to read.
            if (auto s = r.begin_object(empty); !s || empty) return s;
            while (more) {
                // The pair is added before it is read, and both ways fill the same two strings. A
                // failure drops the whole list.
                auto& [k, v] = out.emplace_back();
                if (!fast || !r.read_plain_string_member(k, v)) {
                    if (auto s = r.read_key(k); !s) return s;
                    if (auto s = r.read_string(v); !s) return s;
                }
                // Takes the comma or the closing brace and sets `more` to match, which is what
                // ends the loop.
                if (auto s = r.next_member(more); !s) return s;
            }
            return {};
        });
        if (!st) return std::unexpected(st.error());
        return out;
    };
    const std::string_view docs[] = {
        "{\"a\": \"1\", \"b\":\"2\" ,\n  \"c\"\t:\r\n\"3\"}",
        "{\"a\":\"\"}",
        "{\"\": \"x\"}",
        "{\"caf\\u00e9\": \"a\\\"b\", \"n\": \"plain text that runs past sixteen bytes\"}",
        "{\"a\": \"x\\ny\"}",
        "{\"a\": 1}",
        "{\"a\": null}",
        "{\"a\" \"x\"}",
        "{\"a\": \"x}",
        "{\"a\": \"x\"",
        "{\"a\": \"\x01\"}",
        "{\"a",
        "{a: \"x\"}",
        "{\"a\": \"x\",}",
    };
    for (std::string_view doc : docs) {
        auto slow = by_steps(doc, false);
        auto fast = by_steps(doc, true);
        EXPECT_EQ(fast.has_value(), slow.has_value()) << doc;
        if (fast && slow) {
            EXPECT_EQ(*fast, *slow) << doc;
        } else if (!fast && !slow) {
            // Comparing messages as well as outcomes catches a fast attempt that gave up but had
            // already moved the reader.
            EXPECT_EQ(fast.error(), slow.error()) << doc;
        }
    }
    // The loop compares the two ways with each other and would pass if both were wrong in the same
    // way, so one result is also checked against known pairs.
    EXPECT_EQ(by_steps(docs[0], true).value(), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    // Keys and texts of every short length, each copied whole.
    std::string doc = "{";
    Pairs want;
    for (std::size_t n = 0; n < 40; ++n) {
        std::string k(n, 'k'), v(39 - n, 'v');
        // Marks the last byte of the key and the first of the value, so a copy that is short or
        // shifted shows. For n = 3 the key is "kkK" and the value is a V and 36 v's; for n = 0 the
        // key is empty and the value is 39 v's.
        if (n) k.back() = 'K', v.insert(0, 1, 'V');
        doc += (n ? ", \"" : "\"") + k + "\": \"" + v + "\"";
        want.emplace_back(k, v);
    }
    doc += "}";
    EXPECT_EQ(by_steps(doc, true).value(), want);
}
