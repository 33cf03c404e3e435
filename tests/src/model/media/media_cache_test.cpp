/*
 * Checks how a typed reference finds a media item, how items are labelled, and how the cache of
 * library items is filled, read and refreshed. Resolving and labelling work on lists the test
 * passes in, while the cache is shared state that outlives a single test, so the cache tests begin
 * by setting its content. Two stamps matter: the cache's own, which moves when the shown ids,
 * titles or order change, and the library's, which decides whether a refresh reads the files
 * again.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "src/model/media_cache.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

namespace lib = appdeck::library;
using namespace corvelo::model;
using namespace testsupport;

namespace {

// The defaults describe a plain video, so a test names just the fields it is about. The status is
// left as MediaItem sets it.
MediaItem item(std::string id, std::string title, lib::MediaKind kind = lib::MediaKind::Video,
               std::optional<std::string> network = std::nullopt, std::string date = "2025-03-02") {
    MediaItem it;
    it.id = std::move(id);
    it.title = std::move(title);
    it.kind = kind;
    it.network = std::move(network);
    it.date = std::move(date);
    it.app = "reelwise";
    return it;
}

// Folds both outcomes into one text for the case tables: "=" and the id for a found item, the bare
// message for an error.
std::string resolved(const std::vector<MediaItem>& items, std::string_view text) {
    auto r = resolve_media_ref(items, text);
    return r ? "=" + (*r)->id : r.error();
}

const std::string kNothing =
    "; give the item's id (overview lists this week's, Quillora's or Sheenly's list_media all of them)";

}  // namespace

TEST(ResolveMediaRef, IdFirstThenTitleIgnoringCaseAndSurroundingSpace) {
    // The list is full of clashes: a title equal to another item's id, two titles that differ just
    // in case and spaces, and one id used twice.
    const std::vector<MediaItem> items = {
        item("a1", "  Launch Video  "),
        item("intro", "Welcome"),
        item("w2", "intro"),  // its title is another item's id
        item("s1", "Same", lib::MediaKind::Video, std::nullopt, "2025-03-02T10:00"),
        item("s2", " same", lib::MediaKind::Social, "linkedin", "2025-03-01"),
        item("e1", "\xC3\x89T\xC3\x89"),  // ÉTÉ
        item("dup", "first"),
        item("dup", "second"),
    };
    // Ids match exactly and are tried before titles, so "intro" gives the item with that id, while
    // "INTRO" matches no id and falls to w2 by its title. "A1" fails because ids respect case.
    // Part of a title, such as "Launch", is not enough. When two titles match, the message lists
    // both ids with kind and day instead of choosing one.
    const std::pair<const char*, std::string> cases[] = {
        {"a1", "=a1"},
        {" \t a1 \xC2\xA0", "=a1"},
        {"A1", "nothing in the media library is called A1" + kNothing},
        {"launch video", "=a1"},
        {"  LAUNCH VIDEO\n", "=a1"},
        {"intro", "=intro"},
        {"INTRO", "=w2"},
        {"\xC3\xA9t\xC3\xA9", "=e1"},
        {"dup", "=dup"},
        {" same ", "2 items are called same: give one id of s1 (Video, 2025-03-02), s2 (LinkedIn post, 2025-03-01)"},
        {"Launch", "nothing in the media library is called Launch" + kNothing},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(resolved(items, text), want) << '"' << text << '"';
    // The result points into the caller's list, at the first item with that id, so the list must
    // outlive it.
    EXPECT_EQ(resolve_media_ref(items, "dup").value(), &items[6]);
    EXPECT_EQ(resolved({}, " anything "), "nothing in the media library is called anything" + kNothing);
}

TEST(MediaLabels, KindsAndNetworks) {
    using K = lib::MediaKind;
    struct Case {
        K kind;
        std::optional<std::string> network;
        const char* kind_label;
        const char* short_label;
    };
    // A network matters to the long label just for social posts, but the short label also shows it
    // for a video or an image, and a blog post ignores it in both. Known networks match in any
    // case, and an unknown one is shown as written. An empty network is not the same as none: it
    // gives " post" and an empty short label.
    const Case cases[] = {
        {K::Video, std::nullopt, "Video", "Video"},
        {K::Audio, std::nullopt, "Audio", "Audio"},
        {K::Image, std::nullopt, "Image", "Image"},
        {K::Blog, std::nullopt, "Blog post", "Blog"},
        {K::Social, std::nullopt, "Social post", "Social post"},
        {K::Social, "linkedin", "LinkedIn post", "LinkedIn"},
        {K::Social, "x", "X post", "X"},
        {K::Social, "tiktok", "TikTok post", "TikTok"},
        {K::Social, "instagram", "Instagram post", "Instagram"},
        {K::Social, "LinkedIn", "LinkedIn post", "LinkedIn"},
        {K::Social, "mastodon", "mastodon post", "mastodon"},
        {K::Social, "", " post", ""},
        {K::Blog, "linkedin", "Blog post", "Blog"},
        {K::Video, "tiktok", "Video", "TikTok"},
        {K::Image, "instagram", "Image", "Instagram"},
    };
    for (const auto& c : cases) {
        auto it = item("i", "t", c.kind, c.network);
        EXPECT_EQ(media_kind_label(it), c.kind_label) << c.network.value_or("(none)");
        EXPECT_EQ(media_short_label(it), c.short_label) << c.network.value_or("(none)");
    }
    // The time after the T is cut from the label, while the odd day "2025-3-2" of the next item is
    // shown as it stands.
    auto a = item("v1", "t", K::Video, std::nullopt, "2025-03-02T09:30");
    auto b = item("p1", "t", K::Social, "x", "2025-3-2");
    EXPECT_EQ(ambiguous_media_labels({&a, &b}), (std::vector<std::string>{"v1 (Video, 2025-03-02)", "p1 (X post, 2025-3-2)"}));
}

TEST(MediaCache, LookupsCopyFromTheCache) {
    set_media_cache({item("a", " Title kept as stored "), item("b", ""), item("a", "second a")});
    // An empty id means no item was chosen, so it gives an empty text and not the notice about a
    // missing item.
    EXPECT_EQ(media_title_or_gone(""), "");
    EXPECT_EQ(media_title_or_gone("a"), " Title kept as stored ");
    // Item b exists with an empty title, which also gives an empty text. A caller cannot tell the
    // two apart by the title alone.
    EXPECT_EQ(media_title_or_gone("b"), "");
    EXPECT_EQ(media_title_or_gone("A"), "No longer in the library");
    // Of the two items with id "a" the first in the list is found.
    EXPECT_EQ(media_item_by_id("a")->title, " Title kept as stored ");
    EXPECT_EQ(media_item_by_id(""), std::nullopt);
    auto snap = media_cache_snapshot();
    ASSERT_EQ(snap.size(), 3u);
    set_media_cache({});
    EXPECT_EQ(snap.size(), 3u);  // the copy outlives the list it came from
    EXPECT_EQ(media_title_or_gone("a"), "No longer in the library");
}

TEST(MediaCache, ItsStampMovesOnlyWhenWhatTheCellsShowChanged) {
    auto ready = [](std::string id, std::string title) {
        auto it = item(std::move(id), std::move(title));
        it.status = lib::MediaStatus::Ready;
        return it;
    };
    auto published = ready("a", "One");
    published.status = lib::MediaStatus::Published;
    // The cases build on each other: each list is compared with the one set just before it. After
    // "a title", for example, the next case keeps the new title and swaps the order alone. Moving
    // or removing a case changes what its neighbours test.
    const struct {
        const char* what;
        std::vector<MediaItem> next;
        bool moves;
    } cases[] = {
        {"the same list again", {ready("a", "One"), ready("b", "Two")}, false},
        {"another status", {published, ready("b", "Two")}, false},
        {"a title", {ready("a", "One, renamed"), ready("b", "Two")}, true},
        {"the order", {ready("b", "Two"), ready("a", "One, renamed")}, true},
        {"an item gone", {ready("b", "Two")}, true},
        {"an item added", {ready("b", "Two"), ready("c", "")}, true},
        {"an id", {ready("b", "Two"), ready("d", "")}, true},
        {"none left", {}, true},
    };
    // The starting list, which the first case sets again unchanged.
    set_media_cache({ready("a", "One"), ready("b", "Two")});
    for (const auto& c : cases) {
        // Read anew in each round, since an earlier case may have moved the stamp.
        const std::uint64_t before = media_cache_stamp();
        set_media_cache(c.next);
        EXPECT_EQ(media_cache_stamp() != before, c.moves) << c.what;
    }
}

TEST(MediaCache, RefreshReadsTheLibraryOnlyWhenItsStampMoved) {
    TempDir dir;
    EnvGuard env;
    // Points the library at the temporary folder. This must come before the first refresh, or
    // another folder would be read.
    env.set("VELMORA_LIBRARY", dir.path().string());
    auto write = [&](const std::string& title, long mtime) {
        // The doubled braces are how fmt writes a single one. The title goes into the JSON
        // unescaped, so it must hold no quotes or backslashes.
        write_file(dir / "a.json",
                   fmt::format(R"({{"id":"a","app":"reelwise","kind":"video","title":"{}","status":"ready","date":"2025-01-01"}})", title));
        // Sets the file's times by hand, access first and then modification. Without this, two
        // quick writes would get times the test cannot predict.
        timespec ts[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.json").c_str(), ts, 0), 0);
    };
    // An item that is not in the folder, so the first refresh must be seen to replace the cache
    // and not add to it.
    set_media_cache({item("stale", "x")});
    write("one", 1000);
    refresh_media_cache();  // the first call always reads
    EXPECT_EQ(media_title_or_gone("a"), "one");
    EXPECT_EQ(media_title_or_gone("stale"), "No longer in the library");
    // Same name, same time: the stamp stands still, so the library is not read again.
    write("two", 1000);
    refresh_media_cache();
    EXPECT_EQ(media_title_or_gone("a"), "one");
    // One second later is enough to move the stamp, and the title written before now shows as
    // well.
    write("two", 1001);
    refresh_media_cache();
    EXPECT_EQ(media_title_or_gone("a"), "two");
    // The folder gone: the stamp is 0 and the cache empties.
    std::filesystem::remove_all(dir.path());
    refresh_media_cache();
    EXPECT_TRUE(media_cache_snapshot().empty());
}
