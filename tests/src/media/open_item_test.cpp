/*
 * Runs open_media_item against scripts and files in test folders and reads the outcome from the
 * returned value, the hand-over file, what a started script wrote and the opens the fake desktop
 * recorded. A sibling's item with an open text is handed over as JSON in a file named after its
 * app, and then that app is started; other items open the file they list. The tests share the
 * process environment and one desktop object, so SetUp resets both folders and the records before
 * each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "src/media/open_item.hpp"
#include "tests/support/fake_desktop.hpp"

namespace lib = appdeck::library;
using corvelo::media::open_media_item;
using namespace testsupport;

namespace {

lib::Item item(std::string app, std::string open, std::vector<lib::File> files = {}) {
    lib::Item it;
    it.id = "i1";
    it.app = std::move(app);
    it.open = std::move(open);
    it.files = std::move(files);
    return it;
}

}  // namespace

class OpenMediaItem : public testing::Test {
protected:
    void SetUp() override {
        desk.clear();
        ::setenv("ProgramFiles", (dir / "no-program-files").c_str(), 1);
        // Both variables must be set before the fixture runs, since a path can't be built from a
        // null getenv result.
        programs = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Programs";
        handoff = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "velmora" / "handoff";
        // Some tests assert that handoff does not exist, which means something only once the
        // folder of an earlier test is gone.
        std::filesystem::remove_all(programs);
        std::filesystem::remove_all(handoff);
    }
    FakeDesktop& desk = FakeDesktop::get();
    TempDir dir;
    std::filesystem::path programs, handoff;
};

TEST_F(OpenMediaItem, SiblingsItemIsHandedOverThenItsApplicationStarts) {
    std::filesystem::create_directories(programs / "Reelwise");
    write_recorder(programs / "Reelwise", "reelwise");
    ASSERT_TRUE(open_media_item(item("reelwise", "take:42", {{(dir / "x.mp4").string(), lib::FileRole::Video}})));
    EXPECT_TRUE(wait_for_file(programs / "Reelwise" / "record.out"));
    auto written = nlohmann::json::parse(read_file(handoff / "reelwise-open.json"));
    EXPECT_EQ(written["open"], "take:42");
    EXPECT_EQ(written["from"], "corvelo");
    EXPECT_TRUE(written["at"].is_number_unsigned());
    // The count rules out any key besides the three checked above.
    EXPECT_EQ(written.size(), 3u);
}

TEST_F(OpenMediaItem, HandOverFirstThenTheInstalledSentence) {
    EXPECT_EQ(open_media_item(item("quillora", "draft:1")).error(),
              "Quillora isn't installed: get it at https://velmora.app/en/apps/quillora.");
    // The call failed, yet the file is there: it is written before the application is looked for.
    EXPECT_TRUE(std::filesystem::exists(handoff / "quillora-open.json"));
}

TEST_F(OpenMediaItem, AnAppIdThatIsNoPlainNameWritesAndStartsNothing) {
    // Both programs record their start in one log, so what started is seen in one place.
    const auto log = dir / "started.log";
    const auto logger = [&](const std::filesystem::path& at, const std::string& name) {
        // The script appends, so a second start adds a line instead of hiding the first.
        write_file(at / name, "#!/bin/sh\necho " + name + " >> '" + log.string() + "'\n");
        std::filesystem::permissions(at / name, std::filesystem::perms::owner_all);
    };
    // From the handoff folder, "../../evil" climbs past handoff and velmora to this directory.
    logger(std::getenv("XDG_CONFIG_HOME"), "evil");
    auto r = open_media_item(item("../../evil", "x"));
    ASSERT_FALSE(r);
    EXPECT_FALSE(std::filesystem::exists(handoff));
    // A plain name started afterwards is the only start recorded.
    std::filesystem::create_directories(programs / "Reelwise");
    logger(programs / "Reelwise", "reelwise");
    ASSERT_TRUE(open_media_item(item("reelwise", "take:1")));
    ASSERT_TRUE(wait_for_file(log));
    // The shell creates the log before echo fills it, so wait for the line end too, for up to 1000
    // * 10 ms = 10 s.
    for (int i = 0; i < 1000 && read_file(log).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_file(log), "reelwise\n");
    EXPECT_FALSE(std::filesystem::exists(handoff / "evil-open.json"));
}

TEST_F(OpenMediaItem, OtherwiseTheMainFileOpens) {
    auto clip = dir / "final cut.mp4";
    // The length is given because the text starts with zero bytes; 4 + 8 + 4 + 8 = 24. The literal
    // is split after \x18 because the f that follows would be read as a hex digit.
    write_file(clip, std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24));
    // Listed ahead of the clip below, so taking the first file instead of going by role would
    // fail.
    auto thumb = dir / "thumb.png";
    // A library item with an open text, and a sibling's item without one, open their file.
    for (auto it : {item("library", "idea:7", {{thumb.string(), lib::FileRole::Thumbnail}, {clip.string(), lib::FileRole::Video}}),
                    item("sheenly", "", {{clip.string(), lib::FileRole::Video}})}) {
        desk.clear();
        ASSERT_TRUE(open_media_item(it)) << it.app;
        EXPECT_EQ(desk.recorded("file"), std::vector<std::string>{clip.string()});
    }
    EXPECT_FALSE(std::filesystem::exists(handoff));
    EXPECT_EQ(open_media_item(item("library", "", {{(dir / "gone.mp4").string(), lib::FileRole::Video}})).error(),
              (dir / "gone.mp4").string() + " isn't there any more.");
}

TEST_F(OpenMediaItem, NothingToOpen) {
    EXPECT_EQ(open_media_item(item("sheenly", "")).error(), "It has no file to open yet.");
    EXPECT_EQ(open_media_item(item("library", "")).error(), "It has no file to open yet.");
}
