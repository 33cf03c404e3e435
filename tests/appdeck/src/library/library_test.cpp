/*
 * Builds small library folders on disk and checks how they are found, read, ordered and summed up
 * in a stamp. The folder comes from environment variables, so the tests that use list_items and
 * library_stamp set these first, while list_items_in and library_stamp_of take the folder
 * directly. Item files are written as JSON text and read back through the library, and the listing
 * is compared by id. The last tests work on single items: the day cut from a date and the choice
 * of the file to open.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fmt/format.h>

#include "appdeck/src/library/library.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

namespace lib = appdeck::library;
using namespace testsupport;

namespace {

// The values go into the JSON unescaped, so ids and dates here must hold no quotes or backslashes.
// Doubled braces are fmt's way to write a single one.
std::string item_json(const std::string& id, const std::string& date, std::uint64_t updated = 0) {
    return fmt::format(R"({{"id":"{}","app":"quillora","kind":"blog","title":"T {}","status":"ready","date":"{}","updated":{}}})",
                       id, id, date, updated);
}

std::vector<std::string> ids(const std::vector<lib::Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

// Fixes the time to the nanosecond, so that stamps can be computed by hand. ASSERT_EQ leaves only
// this helper when it fails; the calling test runs on.
void set_mtime(const std::filesystem::path& p, long sec, long nsec) {
    timespec ts[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace

TEST(LibraryDir, VariableExactlyAsSetElseRoamingFolder) {
    EnvGuard env;
    // The spaces and the relative form must come back unchanged: the value is neither trimmed nor
    // made absolute.
    env.set("VELMORA_LIBRARY", " rel/lib ");
    EXPECT_EQ(lib::library_dir(), std::filesystem::path(" rel/lib "));
    // Set but empty is not the same as unset: it gives an empty path, neither nullopt nor the
    // roaming folder.
    env.set("VELMORA_LIBRARY", "");
    EXPECT_EQ(lib::library_dir(), std::filesystem::path(""));
    env.unset("VELMORA_LIBRARY");
    env.set("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(lib::library_dir(), std::filesystem::path("/cfg/velmora/library"));
    // With no variable left to build a path from there is no folder at all, and the listing and
    // the stamp must cope with that by giving nothing and 0.
    env.unset("XDG_CONFIG_HOME");
    env.unset("HOME");
    EXPECT_EQ(lib::library_dir(), std::nullopt);
    EXPECT_TRUE(lib::list_items().empty());
    EXPECT_EQ(lib::library_stamp(), 0u);
}

TEST(LibraryDir, EmptyVariableNamesNoFolderAndTheRoamingOneIsNotUsed) {
    TempDir root;
    EnvGuard env;
    env.set("XDG_CONFIG_HOME", root.path().string());
    // A readable item waits in the roaming folder, so a wrong fallback would show up as a
    // non-empty list. The last check, with the variable unset, proves that the item could be
    // found.
    write_file(root / "velmora" / "library" / "a.json", item_json("a", "2025-03-02"));
    env.set("VELMORA_LIBRARY", "");
    EXPECT_TRUE(lib::list_items().empty());
    EXPECT_EQ(lib::library_stamp(), 0u);
    env.unset("VELMORA_LIBRARY");
    EXPECT_EQ(ids(lib::list_items()), std::vector<std::string>{"a"});
}

// Three files pass: "good", "crlf" because white space may follow the value, and "xy" because only
// the last extension counts. ".json" is a name without an extension, and "sub" is not entered. One
// bad file must not stop the others from being listed.
TEST(LibraryListing, ReadsOnlyLowerCaseJsonFilesAndSkipsBadOnesSilently) {
    TempDir dir;
    write_file(dir / "good.json", item_json("good", "2025-03-01"));
    write_file(dir / "crlf.json", item_json("crlf", "2025-03-01") + "\r\n \t\n");
    write_file(dir / "noext", item_json("noext", "2025-03-01"));
    write_file(dir / "u1.JSON", item_json("upper", "2025-03-01"));
    write_file(dir / "item.json.bak", item_json("bak", "2025-03-01"));
    write_file(dir / ".json", item_json("dotonly", "2025-03-01"));
    write_file(dir / "x.y.json", item_json("xy", "2025-03-01"));
    write_file(dir / "brace.json", "{");
    write_file(dir / "trailing.json", item_json("trailing", "2025-03-01") + " x");
    write_file(dir / "bom.json", "\xEF\xBB\xBF" + item_json("bom", "2025-03-01"));
    write_file(dir / "empty.json", "");
    write_file(dir / "sub" / "inner.json", item_json("inner", "2025-03-01"));
    std::filesystem::create_directories(dir / "folder.json");
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0644), 0);  // must not hang the listing
    auto got = ids(lib::list_items_in(dir.path()));
    // All dates are equal, so the order would be the folder's own, which is not fixed; sorting
    // makes the comparison stable.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"crlf", "good", "xy"}));
}

TEST(LibraryListing, AFileLargerThanAnyItemIsSkippedUnread) {
    TempDir dir;
    const std::string at_most = item_json("at_most", "2025-03-01");
    // Spaces after the value are valid JSON, so the padding changes only the size: this file has
    // exactly kMaxItemFileBytes and is read, the next has one byte more and is skipped. The limit
    // itself is thus still allowed.
    write_file(dir / "at_most.json", at_most + std::string(lib::kMaxItemFileBytes - at_most.size(), ' '));
    const std::string beyond = item_json("beyond", "2025-03-01");
    write_file(dir / "beyond.json", beyond + std::string(lib::kMaxItemFileBytes + 1 - beyond.size(), ' '));
    // A sparse terabyte: reading it, or reserving its size, would end the process.
    int fd = ::open((dir / "huge.json").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The shift needs off_t, as 1 << 40 does not fit an int. The file gets its length without its
    // blocks being written.
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
    ::close(fd);
    EXPECT_EQ(ids(lib::list_items_in(dir.path())), std::vector<std::string>{"at_most"});
    EXPECT_EQ(lib::read_item_file(dir / "huge.json"), std::nullopt);
}

// Dates compare as text, so "2025-03-02T09:30" is newer than its prefix "2025-03-02", although its
// updated value is 0 against 99. Only for equal dates does updated decide: 7 comes before 3. An
// empty date sorts last, whatever its updated value.
TEST(LibraryListing, NewestFirstByDateThenUpdatedElseListingOrder) {
    TempDir dir;
    write_file(dir / "a.json", item_json("early", "2025-03-02", 99));
    write_file(dir / "b.json", item_json("late", "2025-03-10", 1));
    write_file(dir / "c.json", item_json("timed", "2025-03-02T09:30", 0));
    write_file(dir / "d.json", item_json("same-new", "2025-03-05", 7));
    write_file(dir / "e.json", item_json("same-old", "2025-03-05", 3));
    write_file(dir / "f.json", item_json("empty-date", "", 5));
    EXPECT_EQ(ids(lib::list_items_in(dir.path())),
              (std::vector<std::string>{"late", "same-new", "same-old", "timed", "early", "empty-date"}));

    // Equal in both keys: the order the folder lists them in.
    TempDir eq;
    for (auto n : {"p", "q", "r", "s"}) write_file(eq / (std::string(n) + ".json"), item_json(n, "2025-01-01", 1));
    std::vector<std::string> listing;
    for (const auto& e : std::filesystem::directory_iterator(eq.path())) listing.push_back(e.path().stem().string());
    // Holds only if the sort is stable: items equal in date and updated must keep the order in
    // which they were read.
    EXPECT_EQ(ids(lib::list_items_in(eq.path())), listing);
}

TEST(LibraryListing, MissingOrUnreadableFolderIsEmptyAndNoDeDuplication) {
    TempDir dir;
    EXPECT_TRUE(lib::list_items_in(dir / "missing").empty());
    EXPECT_TRUE(lib::list_items_in("").empty());
    write_file(dir / "file", "x");
    // A path that names a file instead of a folder gives an empty list, not an exception.
    EXPECT_TRUE(lib::list_items_in(dir / "file").empty());
    write_file(dir / "one.json", item_json("same", "2025-01-01"));
    write_file(dir / "two.json", item_json("same", "2025-01-01"));
    // Both items have the id "same" and both stay; whoever looks items up by id must expect
    // repeats.
    EXPECT_EQ(lib::list_items_in(dir.path()).size(), 2u);
}

// Each entry adds (time in nanoseconds XOR length of its name) + 1, and the stamp is the sum, so
// the order of listing does not matter. The + 1 lets an entry count even when the XOR gives 0,
// which keeps 0 for a missing or empty folder.
TEST(LibraryStamp, ComesFromNamesAndTimesOfEveryEntry) {
    TempDir dir;
    auto folder = dir / "lib";
    EnvGuard env;
    env.set("VELMORA_LIBRARY", folder.string());
    EXPECT_EQ(lib::library_stamp(), 0u);  // missing
    std::filesystem::create_directories(folder);
    EXPECT_EQ(lib::library_stamp(), 0u);  // empty

    write_file(folder / "a.json", item_json("a", "2025-01-01"));
    set_mtime(folder / "a.json", 1700000000, 123456700);
    const std::uint64_t ns = 1700000000ull * 1000000000ull + 123456700ull;
    // "a.json" has 6 characters, hence the 6.
    EXPECT_EQ(lib::library_stamp(), (ns ^ 6u) + 1);
    EXPECT_EQ(lib::library_stamp(), lib::library_stamp());
    EXPECT_EQ(ids(lib::list_items()), std::vector<std::string>{"a"});

    // A stray file and a sub-folder count too, although the items stay the same.
    auto s1 = lib::library_stamp();
    write_file(folder / "notes.txt", "x");
    set_mtime(folder / "notes.txt", 5, 0);
    auto s2 = lib::library_stamp();
    EXPECT_EQ(s2, s1 + ((5000000000ull ^ 9u) + 1));
    std::filesystem::create_directories(folder / "sub");
    // Adds (0 ^ 3) + 1 = 4 and nothing else, although making the sub-folder also changed the time
    // of the parent: the folder's own time is not part of the sum.
    set_mtime(folder / "sub", 0, 0);
    auto s3 = lib::library_stamp();
    EXPECT_EQ(s3, s2 + ((0ull ^ 3u) + 1));

    // Touched, renamed to a name of the same length (unchanged), removed.
    set_mtime(folder / "a.json", 1700000001, 0);
    auto s4 = lib::library_stamp();
    EXPECT_NE(s4, s3);
    // Names enter only by their length, and "notes.txt" and "other.txt" both have 9 characters, so
    // with the same time the stamp cannot tell them apart.
    std::filesystem::rename(folder / "notes.txt", folder / "other.txt");
    set_mtime(folder / "other.txt", 5, 0);
    EXPECT_EQ(lib::library_stamp(), s4);
    std::filesystem::remove(folder / "other.txt");
    EXPECT_NE(lib::library_stamp(), s4);

    // A time before 1970 counts as 0.
    TempDir old;
    write_file(old / "ab", "");
    // The expected stamp is (0 ^ 2) + 1 = 3, from the two characters of the name alone.
    set_mtime(old / "ab", -100, 0);
    EXPECT_EQ(lib::library_stamp_of(old.path()), (0ull ^ 2u) + 1);
}

// Neither the missing folder nor its empty listing may be remembered: the same calls must see the
// file once it is there.
TEST(LibraryStamp, FolderCreatedLaterIsPickedUp) {
    TempDir dir;
    EnvGuard env;
    env.set("VELMORA_LIBRARY", (dir / "later").string());
    EXPECT_EQ(lib::library_stamp(), 0u);
    EXPECT_TRUE(lib::list_items().empty());
    write_file(dir / "later" / "x.json", item_json("x", "2025-01-01"));
    EXPECT_NE(lib::library_stamp(), 0u);
    EXPECT_EQ(ids(lib::list_items()), std::vector<std::string>{"x"});
}

TEST(ItemDay, FirstTenBytesUnlessThatSplitsACharacter) {
    // Where byte 10 falls inside a character, the text comes back whole: "2025-03-0é" has 9 + 2 =
    // 11 bytes and keeps them all. The literal before "abc" is split because a hex escape would
    // take in those letters as digits.
    const std::pair<std::string, std::string> cases[] = {
        {"2025-03-02T09:30", "2025-03-02"}, {"2025-03-02", "2025-03-02"}, {"2025-3-2", "2025-3-2"},
        {"", ""}, {"2025-03-02x", "2025-03-02"},
        {"2025-03-0\xC3\xA9", "2025-03-0\xC3\xA9"},            // the cut would split é
        {"2025-03-\xC3\xA9" "abc", "2025-03-\xC3\xA9"},  // é ends at byte 10
    };
    for (const auto& [date, day] : cases) {
        lib::Item it;
        it.date = date;
        EXPECT_EQ(lib::item_day(it), day) << date;
    }
}

TEST(MainFile, ByRoleOrderOverTheWholeList) {
    using R = lib::FileRole;
    // The number is the index of the wanted file, -1 for none. Role beats position: Video wins
    // from the last place, and Clip, Image and Source each win from the second.
    const std::pair<std::vector<R>, int> cases[] = {
        {{R::Thumbnail, R::Audio, R::Video}, 2}, {{R::Captions, R::Other}, 0}, {{R::Image, R::Text}, 1},
        {{R::Audio, R::Clip}, 0},                {{R::Source, R::Clip}, 1},    {{R::Thumbnail, R::Image}, 1},
        {{R::Other, R::Source}, 1},              {{}, -1},
    };
    for (const auto& [roles, want] : cases) {
        lib::Item it;
        for (std::size_t i = 0; i < roles.size(); ++i) it.files.push_back({fmt::format("/f{}", i), roles[i]});
        const lib::File* f = lib::main_file(it);
        if (want < 0) EXPECT_EQ(f, nullptr);
        else {
            ASSERT_NE(f, nullptr);
            // Compares addresses, not contents: the result points into it.files, so it is valid
            // only as long as the item lives and its list is not changed.
            EXPECT_EQ(f, &it.files[static_cast<std::size_t>(want)]);
        }
    }
}

TEST(MainFile, APathHoldingNulIsNeverTheFileToOpen) {
    TempDir dir;
    write_file(dir / "only.json", R"({"id":"only","app":"library","kind":"video","title":"T","status":"ready","date":"2025-03-01",)"
                                  R"("files":[{"path":"/m/real.txt\u0000.mp4","role":"video"}]})");
    write_file(dir / "two.json", R"({"id":"two","app":"library","kind":"video","title":"T","status":"ready","date":"2025-03-01",)"
                                 R"("files":[{"path":"/m/a.txt\u0000.mp4","role":"video"},)"
                                 R"({"path":"/m/b.mp3","role":"audio"}]})");
    auto only = lib::read_item_file(dir / "only.json");
    ASSERT_TRUE(only);
    ASSERT_EQ(only->files.size(), 1u);
    // The length is given because the plain constructor would stop at the NUL: 11 + 1 + 4 = 16
    // bytes. Reading keeps such a path as it is; only main_file passes over it.
    EXPECT_EQ(only->files[0].path, std::string("/m/real.txt\0.mp4", 16));
    EXPECT_EQ(lib::main_file(*only), nullptr);
    auto two = lib::read_item_file(dir / "two.json");
    ASSERT_TRUE(two);
    ASSERT_NE(lib::main_file(*two), nullptr);
    // The video would win by role, but it is left out before the choice, so the audio file takes
    // its place.
    EXPECT_EQ(lib::main_file(*two)->path, "/m/b.mp3");
}
