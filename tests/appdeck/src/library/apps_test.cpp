/*
 * Tests display names, the URL check and the launching of installed apps. The launch tests point
 * the environment at a temporary folder and put recorder programs where the launcher looks. A
 * record.out file beside a recorder then tells whether that copy was started.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "appdeck/src/library/apps.hpp"
#include "appdeck/src/library/text.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/recorder.hpp"
#include "tests/support/temp_env.hpp"

namespace lib = appdeck::library;
using namespace testsupport;

// The lookup is case-sensitive: "REELWISE" comes back unchanged. An unknown or empty id serves as
// its own name.
TEST(AppDisplayName, OnlyExactIdsHaveANameOfTheirOwn) {
    const std::pair<const char*, const char*> cases[] = {
        {"sheenly", "Sheenly"}, {"reelwise", "Reelwise"}, {"quillora", "Quillora"}, {"Reelwise", "Reelwise"},
        {"REELWISE", "REELWISE"}, {"library", "library"}, {"", ""}, {"Sheenly", "Sheenly"},
    };
    for (auto [id, name] : cases) EXPECT_EQ(lib::app_display_name(id), name) << id;
}

TEST(IsSafeUrl, HttpOrHttpsWithoutSpacesOrQuoteCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a?b=1&c=%20d", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"Http://example.com", true},
        {"  https://example.com/x \t\n", true},
        {"\xC2\xA0https://example.com\xE3\x80\x80", true},  // no-break space, ideographic space around
        {"http://", true},
        {"https://example.com/\x01x", true},
        {"https://ex\xC3\xA4mple.com", true},
        {"", false},
        {" \t\n", false},
        {"ftp://example.com", false},
        {"mailto:a@example.com", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\tx", false},
        {"https://example.com/\xC2\xA0x", false},
        {"https://example.com/\xE2\x80\xA8x", false},
        {"https://example.com/\"", false},
        {"https://example.com/'", false},
        {"https://example.com/`", false},
        {"https://example.com/|", false},
        {"https://example.com/^", false},
        {"https://example.com/<", false},
        {"https://example.com/>", false},
        {"https:/example.com", false},
    };
    for (auto [text, safe] : cases) EXPECT_EQ(lib::is_safe_url(text), safe) << '"' << text << '"';
}

class LaunchApp : public testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_DATA_HOME", (root / "local").string());
        env.set("ProgramFiles", (root / "pf").string());
        // With this variable unset, a recorder writes beside itself, where the tests look for the
        // file.
        env.unset("RECORD_OUT");
    }
    // Puts a recorder at <base>/<name>/<file>; it writes <base>/<name>/record.out when started.
    std::filesystem::path install(const std::filesystem::path& base, const std::string& name, const std::string& file) {
        std::filesystem::create_directories(base / name);
        return write_recorder(base / name, file);
    }
    std::filesystem::path local() const { return root.path() / "local" / "Programs"; }
    std::filesystem::path pf() const { return root.path() / "pf"; }
    TempDir root;
    EnvGuard env;
};

TEST_F(LaunchApp, ProgramFilesCopyWhenItIsTheOnlyOne) {
    install(pf(), "Quillora", "quillora");
    ASSERT_TRUE(lib::launch_app("quillora"));
    EXPECT_TRUE(wait_for_file(pf() / "Quillora" / "record.out"));
    EXPECT_EQ(read_file(pf() / "Quillora" / "record.out"), "");  // started with no arguments
}

// Both copies are installed, so the place where the record appears shows which one was chosen.
TEST_F(LaunchApp, LocalProgramsCopyWinsOverProgramFiles) {
    install(pf(), "Quillora", "quillora");
    install(local(), "Quillora", "quillora");
    ASSERT_TRUE(lib::launch_app("quillora"));
    EXPECT_TRUE(wait_for_file(local() / "Quillora" / "record.out"));
    EXPECT_FALSE(std::filesystem::exists(pf() / "Quillora" / "record.out"));
}

// The sentence opens with the display name but the link ends with the id, and an id without a
// display name gets the same sentence.
TEST_F(LaunchApp, NotInstalledSentences) {
    EXPECT_EQ(lib::launch_app("quillora").error(), "Quillora isn't installed: get it at https://velmora.app/en/apps/quillora.");
    EXPECT_EQ(lib::launch_app("library").error(), "library isn't installed: get it at https://velmora.app/en/apps/library.");
    // A folder where the program should be is not a program.
    std::filesystem::create_directories(local() / "Reelwise" / "reelwise");
    EXPECT_EQ(lib::launch_app("reelwise").error(), "Reelwise isn't installed: get it at https://velmora.app/en/apps/reelwise.");
}

TEST_F(LaunchApp, AnIdIsOnlyEverOneNamePart) {
    // Files that a path built from these ids would reach all exist and would record a start.
    install(local() / "a/b", "a", "b");
    // On Linux a colon and a backslash are ordinary characters in a file name, so these folders
    // really exist. Only a check of the id itself can keep the programs in them from being
    // started.
    install(local(), "a:b", "a:b");
    install(local(), "a\\b", "a\\b");
    write_recorder(root.path() / "local", "x");  // reached through "../x"
    for (const char* id : {"a/b", "a\\b", "a:b", "..", ".", "../x"}) {
        auto r = lib::launch_app(id);
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error(), fmt::format("{} isn't installed: get it at https://velmora.app/en/apps/{}.", id, id));
    }
    // A started program writes its record a little later, so checking at once could miss a wrong
    // start.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto dir : {local() / "a:b", local() / "a\\b", local() / "a/b/a", root.path() / "local"})
        EXPECT_FALSE(std::filesystem::exists(dir / "record.out")) << dir;
}

// The current folder is moved to the one holding "pf", so a launcher that accepted the relative
// path would find the program there.
TEST_F(LaunchApp, ARelativeProgramFilesIsNotLookedUpFromTheCurrentFolder) {
    env.set("ProgramFiles", "pf");
    install(pf(), "Reelwise", "reelwise");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    auto r = lib::launch_app("reelwise");
    // The current folder belongs to the whole process, so it is put back before later tests run.
    std::filesystem::current_path(old);
    EXPECT_FALSE(r);
}

TEST_F(LaunchApp, AProgramThatCannotStartGivesTheSystemError) {
    // The program is found but has no execute permission left, so the start fails with EACCES,
    // which is error 13, and the message differs from the "isn't installed" one.
    auto p = install(local(), "Sheenly", "sheenly");
    ::chmod(p.c_str(), 0644);
    EXPECT_EQ(lib::launch_app("sheenly").error(), "Couldn't open Sheenly: Permission denied (os error 13)");
}
