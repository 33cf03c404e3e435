/*
 * Checks a hook that lists a folder of JSON items and reloads the list when the folder changes.
 * Each test writes files into a temporary folder named by an environment variable, then moves the
 * host's time forward against a watch that looks every 800 ms. The two components print the ids
 * joined by blanks, so one string shows both the content and the order of the list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/webui/test_host.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

namespace fs = std::filesystem;
using namespace platform::webui;
using namespace std::chrono;
using appdeck::ui::library::use_library_items;
using testsupport::write_file;

namespace {

// Goes up at each render of ItemList, so the first render gives 1 and each replaced list adds one.
// It outlives a single test, which is why SetUp clears it.
int replaced = 0;  // how often the list was handed to its readers

Node ItemList(Scope& cx) {
    auto items = use_library_items(cx);
    ++replaced;
    std::string ids;
    for (const auto& it : items.read()) ids += (ids.empty() ? "" : " ") + it.id;
    return div({cls("ids")}, text(ids));
}

std::string item_json(const std::string& id, const std::string& date, const std::string& title = "T");

// Lists the library at its first render, then adds an item before the watch task first runs.
Node ListThenAdd(Scope& cx) {
    auto items = use_library_items(cx);
    // The flag is kept across renders and taken by reference, so the file is written in the first
    // render only.
    bool& first = use_once(cx, [] { return true; });
    if (first) {
        first = false;
        // Must come after use_library_items has listed the folder; otherwise b would already be in
        // the first list.
        write_file(fs::path(std::getenv("VELMORA_LIBRARY")) / "b.json", item_json("b", "2025-03-02"));
    }
    std::string ids;
    for (const auto& it : items.read()) ids += (ids.empty() ? "" : " ") + it.id;
    return div({cls("ids")}, text(ids));
}

std::string item_json(const std::string& id, const std::string& date, const std::string& title) {
    // Doubled braces print as single ones. The values go in unescaped, so they must not hold
    // quotes or backslashes.
    return fmt::format(R"({{"id":"{}","app":"reelwise","kind":"video","title":"{}","status":"ready","date":"{}"}})",
                       id, title, date);
}

class LibraryItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before a test builds its host; ListThenAdd also builds its path from this variable.
        env.set("VELMORA_LIBRARY", folder().string());
        replaced = 0;
    }
    fs::path folder() const { return dir / "library"; }
    testsupport::TempDir dir;
    testsupport::EnvGuard env;
};

}  // namespace

TEST_F(LibraryItemsTest, AFolderMadeLaterIsListedWithinATick) {
    TestHost host(component(ItemList));
    EXPECT_EQ(host.text(".ids"), "");
    host.advance(milliseconds(800));
    write_file(folder() / "a.json", item_json("a", "2025-03-01"));
    write_file(folder() / "b.json", item_json("b", "2025-03-02"));
    // 800 + 799 = 1599 ms, one short of the second look at 1600, so the list is still empty.
    host.advance(milliseconds(799));
    EXPECT_EQ(host.text(".ids"), "");
    host.advance(milliseconds(1));
    EXPECT_EQ(host.text(".ids"), "b a") << "newest first";
}

TEST_F(LibraryItemsTest, ARewrittenItemReplacesTheWholeListOnceAndAQuietFolderNever) {
    write_file(folder() / "a.json", item_json("a", "2025-03-01"));
    TestHost host(component(ItemList));
    EXPECT_EQ(host.text(".ids"), "a");
    // 2400 ms covers three looks, and none of them may hand out a list again.
    host.advance(milliseconds(2400));
    EXPECT_EQ(replaced, 1) << "nothing moved: no reload";
    // The longer title changes the size of the file as well as its content.
    write_file(folder() / "a.json", item_json("a", "2025-03-01", "A longer title"));
    host.advance(milliseconds(2400));
    // The first render plus one reload: of the three looks, only the one that first sees the
    // change replaces the list.
    EXPECT_EQ(replaced, 2);
}

TEST_F(LibraryItemsTest, AChangeBeforeTheFirstLookWaitsForTheNextChange) {
    write_file(folder() / "a.json", item_json("a", "2025-03-01"));
    TestHost host(component(ListThenAdd));
    EXPECT_EQ(host.text(".ids"), "a") << "listed at the first render, before b was written";
    host.advance(milliseconds(2400));
    EXPECT_EQ(host.text(".ids"), "a") << "the task's first stamp already counts b";
    // Any change reloads the whole folder, so c brings b in with it.
    write_file(folder() / "c.json", item_json("c", "2025-03-03"));
    host.advance(milliseconds(800));
    EXPECT_EQ(host.text(".ids"), "c b a");
}

TEST_F(LibraryItemsTest, DeletingTheLastItemGivesAnEmptyList) {
    write_file(folder() / "a.json", item_json("a", "2025-03-01"));
    TestHost host(component(ItemList));
    EXPECT_EQ(host.text(".ids"), "a");
    // The folder itself stays; only its last file goes.
    fs::remove(folder() / "a.json");
    host.advance(milliseconds(800));
    EXPECT_EQ(host.text(".ids"), "");
}
