/*
 * Checks opening files, folders and web addresses against a fake desktop that records what was
 * launched under a kind such as "file", "dir" or "web". Refusals are proved by the absence of a
 * record.
 */
#include <gtest/gtest.h>

#include "appdeck/src/library/open.hpp"
#include "tests/support/fake_desktop.hpp"

namespace lib = appdeck::library;
using namespace testsupport;

class LibraryOpen : public testing::Test {
protected:
    // The fake desktop comes from a shared accessor, so records of an earlier test are cleared
    // first.
    void SetUp() override { desk.clear(); }
    FakeDesktop& desk = FakeDesktop::get();
    TempDir dir;
};

TEST_F(LibraryOpen, MissingPathsAreNamedAndNothingStarts) {
    auto gone = dir / "gone file.mp4";
    EXPECT_EQ(lib::reveal_in_explorer(gone).error(), gone.string() + " isn't there any more.");
    EXPECT_EQ(lib::open_in_explorer(gone).error(), gone.string() + " isn't there any more.");
    // A launch may finish after the call returns, so a wrong one gets time to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto k : {"dir", "file", "text"}) EXPECT_FALSE(std::filesystem::exists(desk.record(k))) << k;
}

TEST_F(LibraryOpen, OpenAndRevealPassThePathAsOneArgument) {
    auto clip = dir / "my clip.mp4";
    // An MP4 header of 0x18 = 24 bytes. The length is passed because of the zero bytes, and the
    // literal is split so that the "f" is not read as part of \x18.
    write_file(clip, std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24));
    ASSERT_TRUE(lib::open_in_explorer(clip));
    EXPECT_EQ(desk.recorded("file"), std::vector<std::string>{clip.string()});
    ASSERT_TRUE(lib::reveal_in_explorer(clip));  // no file manager on this desktop: its folder opens
    EXPECT_EQ(desk.recorded("dir"), std::vector<std::string>{dir.path().string()});
}

TEST_F(LibraryOpen, OnlySafeAddressesOpenAndTheyGoOutTrimmed) {
    EXPECT_FALSE(lib::open_url("example.com"));
    EXPECT_FALSE(lib::open_url("https://example.com/a b"));
    EXPECT_FALSE(lib::open_url("file:///etc/passwd"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(desk.record("web")));
    // Only the outer white space goes; letter case and the %2F escape stay as given.
    EXPECT_TRUE(lib::open_url("  http://Example.com/Q?a=1&b=%2F \n"));
    EXPECT_EQ(desk.recorded("web"), std::vector<std::string>{"http://Example.com/Q?a=1&b=%2F"});
}
