/*
 * Feeds JSON text to lib::parse_item and checks either the complete Item that results or that the
 * text is refused. Most inputs start from one valid set of required keys, to which obj adds raw
 * text, so a refusal can be put down to the added part. Together the tests draw the line between
 * what is skipped (unknown keys, even repeated ones) and what rejects the whole text (a known key
 * that is repeated, missing or of the wrong type). The last test covers the conversions between
 * enum values and their JSON names and labels.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "appdeck/src/library/item.hpp"

namespace lib = appdeck::library;

namespace {

// The six keys that an item cannot do without, kept without braces so that a test can append to
// them or break the object around them.
constexpr const char* kRequired = R"("id":"i1","app":"reelwise","kind":"video","title":"Take one","status":"ready","date":"2025-03-02")";

// The extra text goes in as it stands, so it may repeat a key or hold a bad value. An empty one
// adds no comma, because a trailing comma is itself refused.
std::string obj(const std::string& extra) { return "{" + std::string(kRequired) + (extra.empty() ? "" : "," + extra) + "}"; }

}  // namespace

TEST(ParseItem, OnlyTheRequiredKeysGiveTheDefaults) {
    auto it = lib::parse_item(obj(""));
    ASSERT_TRUE(it) << it.error();
    // Fields not set below keep the defaults of Item, so the final comparison also checks what the
    // parser leaves alone.
    lib::Item want;
    want.id = "i1";
    want.app = "reelwise";
    want.kind = lib::MediaKind::Video;
    want.title = "Take one";
    want.status = lib::MediaStatus::Ready;
    want.date = "2025-03-02";
    EXPECT_EQ(*it, want);
}

TEST(ParseItem, EveryFieldIsRead) {
    const std::string text = R"({
  "id": "p\u00e9", "app": "quillora", "kind": "social", "title": "", "status": "published",
  "manual": true, "auto": "posted", "network": "linkedin",
  "files": [{"path": "/m/a b.png", "role": "image", "extra": [1, {"x": null}]}, {"role": "text", "path": "C:\\n.txt"}],
  "tags": ["launch", ""], "links": [{"app": "quillora", "label": "Draft", "target": "d/7", "more": 1}],
  "plans": ["idea-1"], "date": "2025-03-02T09:30", "open": "draft:7", "notes": "line\nnext",
  "url": "https://example.com/p", "updated": 18446744073709551615, "unknown": {"deep": [[[]]]}, "unknown": 5
}
)";
    auto it = lib::parse_item(text);
    ASSERT_TRUE(it) << it.error();
    EXPECT_EQ(it->id, "p\xC3\xA9");
    EXPECT_EQ(it->kind, lib::MediaKind::Social);
    EXPECT_EQ(it->title, "");
    EXPECT_EQ(it->status, lib::MediaStatus::Published);
    EXPECT_TRUE(it->manual);
    EXPECT_EQ(it->auto_, lib::MediaStatus::Posted);
    EXPECT_EQ(it->network, "linkedin");
    EXPECT_EQ(it->files, (std::vector<lib::File>{{"/m/a b.png", lib::FileRole::Image}, {"C:\\n.txt", lib::FileRole::Text}}));
    EXPECT_EQ(it->tags, (std::vector<std::string>{"launch", ""}));
    EXPECT_EQ(it->links, (std::vector<lib::Link>{{"quillora", "Draft", "d/7"}}));
    EXPECT_EQ(it->plans, std::vector<std::string>{"idea-1"});
    EXPECT_EQ(it->date, "2025-03-02T09:30");
    EXPECT_EQ(it->open, "draft:7");
    EXPECT_EQ(it->notes, "line\nnext");
    EXPECT_EQ(it->url, "https://example.com/p");
    // The largest 64-bit unsigned value, 2^64 - 1. It would be lost if the number went through a
    // double or a signed integer; one more is refused in the table of faults.
    EXPECT_EQ(it->updated, 18446744073709551615ull);
}

TEST(ParseItem, NullStandsForAbsentOnlyInTheOptionalFields) {
    // Only these three keys take null as "not given"; null for tags, open or manual is refused
    // below.
    auto it = lib::parse_item(obj(R"("auto":null,"network":null,"url":null)"));
    ASSERT_TRUE(it) << it.error();
    EXPECT_EQ(it->auto_, std::nullopt);
    EXPECT_EQ(it->network, std::nullopt);
    EXPECT_EQ(it->url, std::nullopt);
}

TEST(ParseItem, RefusesTheWholeFileAtTheFirstFault) {
    // Entries built with obj are valid except for the added text; those that drop or alter a
    // required key are written out in full. A repeated known key is refused even when both values
    // agree, as with "id twice". For "updated" the spelling counts, not just the value: -0, 6.0
    // and 6e0 are all whole numbers, yet only plain digits pass. Faults after the closing brace
    // count as well, and a vertical tab is one, since JSON does not treat it as white space.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"title only under Title", R"({"id":"i","app":"a","kind":"video","Title":"t","status":"ready","date":"d"})"},
        {"missing id", R"({"app":"a","kind":"video","title":"t","status":"ready","date":"d"})"},
        {"missing date", R"({"id":"i","app":"a","kind":"video","title":"t","status":"ready"})"},
        {"tags twice", obj(R"("tags":["a"],"tags":["a"])")},
        {"id twice", obj(R"("id":"i1")")},
        {"tags null", obj(R"("tags":null)")},
        {"open null", obj(R"("open":null)")},
        {"manual null", obj(R"("manual":null)")},
        {"manual string", obj(R"("manual":"true")")},
        {"manual number", obj(R"("manual":1)")},
        {"kind label", R"({"id":"i","app":"a","kind":"Video","title":"t","status":"ready","date":"d"})"},
        {"kind number", R"({"id":"i","app":"a","kind":0,"title":"t","status":"ready","date":"d"})"},
        {"kind unknown", R"({"id":"i","app":"a","kind":"podcast","title":"t","status":"ready","date":"d"})"},
        {"auto unknown", obj(R"("auto":"done")")},
        {"updated negative", obj(R"("updated":-1)")},
        {"updated minus zero", obj(R"("updated":-0)")},
        {"updated fraction", obj(R"("updated":6.0)")},
        {"updated exponent", obj(R"("updated":6e0)")},
        {"updated too big", obj(R"("updated":18446744073709551616)")},
        {"updated string", obj(R"("updated":"6")")},
        {"file without role", obj(R"("files":[{"path":"/a"}])")},
        {"file role unknown", obj(R"("files":[{"path":"/a","role":"poster"}])")},
        {"file key twice", obj(R"("files":[{"path":"/a","role":"video","path":"/b"}])")},
        {"link without target", obj(R"("links":[{"app":"a","label":"l"}])")},
        {"tag not a string", obj(R"("tags":["a",1])")},
        {"network number", obj(R"("network":5)")},
        {"id number", R"({"id":1,"app":"a","kind":"video","title":"t","status":"ready","date":"d"})"},
        {"byte-order mark", "\xEF\xBB\xBF" + obj("")},
        {"trailing text", obj("") + "\nx"},
        {"trailing comma", "{" + std::string(kRequired) + ",}"},
        {"comment", obj("") + " // c"},
        {"empty", ""},
        {"array", "[]"},
        {"string", R"("id")"},
        {"null", "null"},
        {"vertical tab", obj("") + "\v"},
        {"bad utf-8", obj(R"("notes":")" "\xFF" R"(")")},
    };
    for (const auto& [what, text] : cases) EXPECT_FALSE(lib::parse_item(text)) << what;
}

TEST(ParseItem, AcceptsTheSpacesJsonAllows) {
    // Space, tab, carriage return and line feed are the complete set of JSON white space.
    EXPECT_TRUE(lib::parse_item(" \t\r\n" + obj("") + "\n"));
    // Keys match exactly, so "id2" and "ID" are unknown rather than second copies of "id", and "x"
    // may appear twice because only known keys are checked for repeats.
    EXPECT_TRUE(lib::parse_item(obj(R"("id2":1,"ID":2,"x":[1,2,{"y":"z"}],"x":null)")));
}

TEST(MediaEnums, NamesAndLabels) {
    // Reading takes the lower-case JSON name only. The display text is a separate wording, "Blog
    // post" here, and is not meant to be read back.
    EXPECT_EQ(lib::media_kind_from_json("blog"), lib::MediaKind::Blog);
    EXPECT_EQ(lib::media_kind_from_json("Blog"), std::nullopt);
    EXPECT_EQ(lib::media_kind_text(lib::MediaKind::Blog), "Blog post");
    EXPECT_EQ(lib::media_status_from_json("published"), lib::MediaStatus::Published);
    EXPECT_EQ(lib::media_status_label(lib::MediaStatus::Queued), "Queued");
    EXPECT_EQ(lib::file_role_from_json("thumbnail"), lib::FileRole::Thumbnail);
    EXPECT_EQ(lib::file_role_json(lib::FileRole::Captions), "captions");
    EXPECT_TRUE(lib::is_post(lib::MediaKind::Social));
    EXPECT_FALSE(lib::is_post(lib::MediaKind::Image));
    EXPECT_TRUE(lib::has_gone_out(lib::MediaStatus::Posted));
    EXPECT_FALSE(lib::has_gone_out(lib::MediaStatus::Queued));
}
