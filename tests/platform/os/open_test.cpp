/*
 * Opens files and addresses on a fake desktop whose handlers record the arguments they were
 * started with, and compares those records with the exact path or address. The desktop is one
 * object shared by the tests, so its records are cleared before each of them. A missing record is
 * evidence too: it shows that a handler was not started. Revealing a file is tested without a file
 * manager, where the parent folder opens, and with one on the session bus.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/os/open.hpp"
#include "tests/support/fake_desktop.hpp"

namespace os = platform::os;
using namespace testsupport;

class OsOpen : public testing::Test {
protected:
    void SetUp() override { desk.clear(); }
    FakeDesktop& desk = FakeDesktop::get();
    TempDir dir;
};

TEST_F(OsOpen, FileGoesToTheDefaultApplicationOfItsTypeAsOneArgument) {
    // The spaces, the semicolon and the $( ) would split or run if the path went through a shell.
    auto clip = dir / "clip one; $(x).mp4";
    // The length is given because the bytes hold zeros. The literal is split after \x18 because
    // the f that follows is a hex digit and would be read into the escape.
    write_file(clip, std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24));
    ASSERT_TRUE(os::open_path(clip));
    EXPECT_EQ(desk.recorded("file"), std::vector<std::string>{clip.string()});
}

TEST_F(OsOpen, AnyFileCanBeOpenedAsText) {
    auto cfg = dir / "config file.json";
    write_file(cfg, "{}");
    ASSERT_TRUE(os::open_as_text(cfg));
    EXPECT_EQ(desk.recorded("text"), std::vector<std::string>{cfg.string()});
}

TEST_F(OsOpen, AddressGoesToTheSchemeHandlerUnchanged) {
    const std::string url = "https://example.com/a?b=1&c=%20d#x";
    ASSERT_TRUE(os::open_uri(url));
    EXPECT_EQ(desk.recorded("web"), std::vector<std::string>{url});
}

TEST_F(OsOpen, AFailureIsGiosOwnMessageWithNoMadeUpErrorNumber) {
    // No terminal on the path, whatever this machine has installed.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir / "empty").c_str(), 1);
    // Both calls run here, while PATH is changed. The results are stored so that PATH is back
    // before a failed check can end the test.
    const std::pair<std::string, std::expected<void, std::string>> cases[] = {
        {"no handler", os::open_uri("corvelo-no-such-scheme://x")},
        {"an application that needs a terminal", os::open_uri("corvelo-needs-terminal://x")},
    };
    ::setenv("PATH", path.c_str(), 1);
    for (const auto& [what, r] : cases) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().empty());
        EXPECT_EQ(r.error().find("os error"), std::string::npos) << r.error();
    }
    EXPECT_EQ(cases[1].second.error(), "Unable to find terminal required for application");
    EXPECT_FALSE(std::filesystem::exists(desk.record("terminal")));
}

TEST_F(OsOpen, RevealFallsBackToTheParentFolderWithoutAFileManager) {
    auto f = dir / "sub dir" / "a.txt";
    write_file(f, "x");
    ASSERT_TRUE(os::reveal_path(f));
    EXPECT_EQ(desk.recorded("dir"), std::vector<std::string>{(dir / "sub dir").string()});
}

TEST_F(OsOpen, RevealAsksTheFileManagerOnTheSessionBus) {
    ASSERT_TRUE(desk.start_bus());
    auto f = dir / "b c.txt";
    write_file(f, "x");
    {
        // The bus is there but no file manager answers: the parent folder opens.
        ASSERT_TRUE(os::reveal_path(f));
        EXPECT_EQ(desk.recorded("dir"), std::vector<std::string>{dir.path().string()});
    }
    // Removes the record of the fallback above, which would otherwise make the last check fail.
    desk.clear();
    FakeDesktop::FileManager fm(desk.bus_address());
    ASSERT_TRUE(fm.ready());
    ASSERT_TRUE(os::reveal_path(f));
    // The file manager gets a URI and not a path, so the space in the name is written as %20.
    EXPECT_EQ(fm.shown(), std::vector<std::string>{"file://" + dir.path().string() + "/b%20c.txt"});
    // A handler started by mistake would write its record a little later, so the check that there
    // is none waits first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(desk.record("dir")));
}
