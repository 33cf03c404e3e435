/*
 * Checks the environment, folder, error-text and executable-path functions of platform::os against
 * the real process environment and errno. A test that depends on variables holds an EnvGuard and
 * sets or unsets them itself before the call that reads them, so the machine's own settings do not
 * decide the result. Lookups that find nothing usable are expected to give std::nullopt or a
 * fallback, not an error. The larger tests are tables whose rows pair one input with one expected
 * result.
 */
#include <gtest/gtest.h>

#include <future>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/env.hpp"
#include "platform/os/error.hpp"
#include "platform/os/folders.hpp"
#include "platform/os/self.hpp"
#include "tests/support/env_guard.hpp"

namespace os = platform::os;
using testsupport::EnvGuard;

// One variable passes through a padded value, an empty one and no value, so that "set but empty"
// and "unset" stay distinguishable for callers.
TEST(OsEnv, ValueIsTakenExactlyAndEmptyIsAValue) {
    EnvGuard env;
    env.set("CORVELO_T_VAR", "  spaced  ");
    EXPECT_EQ(os::env_var("CORVELO_T_VAR"), "  spaced  ");
    env.set("CORVELO_T_VAR", "");
    EXPECT_EQ(os::env_var("CORVELO_T_VAR"), "");
    EXPECT_TRUE(os::env_present("CORVELO_T_VAR"));
    env.unset("CORVELO_T_VAR");
    EXPECT_EQ(os::env_var("CORVELO_T_VAR"), std::nullopt);
    EXPECT_FALSE(os::env_present("CORVELO_T_VAR"));
    // The environment stores NAME=value entries, so neither an empty name nor one containing '='
    // can match a variable; both read as absent.
    EXPECT_EQ(os::env_var(""), std::nullopt);
    EXPECT_EQ(os::env_var("A=B"), std::nullopt);
}

TEST(OsFolders, XdgVariablesWinWhenAbsoluteElseHomeElseNone) {
    struct Case {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        // The expected data folder. With std::nullopt the config and cache folders must be missing
        // too, since each row sets or unsets the three XDG variables together.
        std::optional<std::string> local;
    };
    // A relative or empty XDG value is passed over in favour of HOME, and a relative or empty HOME
    // gives no folder at all. The last row shows that HOME is not needed while the XDG value is
    // absolute.
    const Case cases[] = {
        {"/x/data", "/h", "/x/data"},
        {"relative/data", "/h", "/h/.local/share"},
        {"", "/h", "/h/.local/share"},
        {nullptr, "/h", "/h/.local/share"},
        {nullptr, "relhome", std::nullopt},
        {nullptr, "", std::nullopt},
        {nullptr, nullptr, std::nullopt},
        {"/x/data", nullptr, "/x/data"},
    };
    for (const auto& c : cases) {
        EnvGuard env;
        c.xdg ? env.set("XDG_DATA_HOME", c.xdg) : env.unset("XDG_DATA_HOME");
        // The suffixes differ so that a function reading the wrong variable is caught: "/x/data"
        // must give "/x/data-cfg" here. With an empty c.xdg the value becomes "-cfg", which is
        // relative, so this folder also falls back to HOME.
        c.xdg ? env.set("XDG_CONFIG_HOME", std::string(c.xdg) + "-cfg") : env.unset("XDG_CONFIG_HOME");
        c.xdg ? env.set("XDG_CACHE_HOME", std::string(c.xdg) + "-cache") : env.unset("XDG_CACHE_HOME");
        c.home ? env.set("HOME", c.home) : env.unset("HOME");
        auto local = os::local_app_data();
        auto roaming = os::roaming_app_data();
        auto cache = os::cache_dir();
        // The trace lasts until the end of the iteration, so a failing check below names its row.
        SCOPED_TRACE(testing::Message() << "xdg=" << (c.xdg ? c.xdg : "(unset)") << " home=" << (c.home ? c.home : "(unset)"));
        if (!c.local) {
            EXPECT_EQ(local, std::nullopt);
            EXPECT_EQ(roaming, std::nullopt);
            EXPECT_EQ(cache, std::nullopt);
            continue;
        }
        // This has to stop the test before the three optionals are dereferenced below.
        ASSERT_TRUE(local && roaming && cache);
        EXPECT_EQ(local->string(), *c.local);
        if (*c.local == "/x/data") {
            EXPECT_EQ(roaming->string(), "/x/data-cfg");
            EXPECT_EQ(cache->string(), "/x/data-cache");
        } else {
            EXPECT_EQ(roaming->string(), "/h/.config");
            EXPECT_EQ(cache->string(), "/h/.cache");
        }
    }
}

// A relative TMPDIR counts as if it were unset, and both cases end at "/tmp". Unlike the folders
// above, this one always has an answer in these cases.
TEST(OsFolders, TempDirFollowsAbsoluteTmpdir) {
    EnvGuard env;
    env.set("TMPDIR", "/var/tmp/x");
    EXPECT_EQ(os::temp_dir(), "/var/tmp/x");
    env.set("TMPDIR", "rel");
    EXPECT_EQ(os::temp_dir(), "/tmp");
    env.unset("TMPDIR");
    EXPECT_EQ(os::temp_dir(), "/tmp");
}

TEST(OsError, SystemDescriptionThenNumber) {
    EXPECT_EQ(os::os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os::os_error_text(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(os::os_error_text(std::error_code(ENOTDIR, std::system_category())), "Not a directory (os error 20)");
    // A code that is no errno keeps its own message, with no number.
    EXPECT_EQ(os::os_error_text(std::make_error_code(std::future_errc::no_state)),
              std::make_error_code(std::future_errc::no_state).message());
    // errno is set directly before the call because other library calls in between could overwrite
    // it.
    errno = EEXIST;
    EXPECT_EQ(os::last_os_error_text(), "File exists (os error 17)");
}

TEST(OsSelf, ExecutableAndProcessId) {
    EnvGuard env;
    // With both variables gone the call gives the plain path of this test program, which the table
    // below then uses as its fallback result.
    env.unset("APPIMAGE");
    env.unset("APPDIR");
    auto exe = os::current_exe();
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->filename(), "test_platform_os");
    // Both folders come from the running program, so the rows hold in any build folder:
    // /b/t/test_platform_os would give "/b/t" and "/b".
    const std::string here = exe->parent_path().string();
    const std::string above = exe->parent_path().parent_path().string();
    // The AppImage counts only while this program runs from inside the image's mount.
    struct Case { const char* image; std::string appdir; std::optional<std::filesystem::path> expected; };
    // The image path is expected when it is absolute and APPDIR is an absolute folder around the
    // program, with or without a trailing slash. Every other row falls back to exe, even "/",
    // although all absolute paths lie below it.
    const std::vector<Case> cases = {
        {"/opt/Corvelo.AppImage", here, std::filesystem::path("/opt/Corvelo.AppImage")},
        {"/opt/Corvelo.AppImage", above, std::filesystem::path("/opt/Corvelo.AppImage")},
        {"/opt/Corvelo.AppImage", here + "/", std::filesystem::path("/opt/Corvelo.AppImage")},
        {"/opt/Editor.AppImage", "/tmp/.mount_EditorQx1", exe},  // inherited from another image
        {"/opt/Corvelo.AppImage", "", exe},
        {"/opt/Corvelo.AppImage", "relative/mount", exe},
        {"/opt/Corvelo.AppImage", "/", exe},
        {"/opt/Corvelo.AppImage", exe->string(), exe},  // the program itself is no folder
        {"relative.AppImage", here, exe},
        {"", here, exe},
    };
    for (const auto& c : cases) {
        env.set("APPIMAGE", c.image);
        // An empty appdir in a row stands for an unset variable, not for one set to "".
        if (c.appdir.empty()) env.unset("APPDIR");
        else env.set("APPDIR", c.appdir);
        EXPECT_EQ(os::current_exe(), c.expected) << c.image << " in " << c.appdir;
    }
    EXPECT_GT(os::process_id(), 0);
}

// A plain prefix test would place "/tmp/.mount_CorvAb/corvelo" inside "/tmp/.mount_Corv". The
// folder itself is not inside itself, and a ".." that leads out of the folder must not count as
// inside.
TEST(OsSelf, LiesInsideComparesWholeComponents) {
    struct Case { const char* exe; const char* folder; bool inside; };
    const std::vector<Case> cases = {
        {"/tmp/.mount_CorvAb/usr/bin/corvelo", "/tmp/.mount_CorvAb", true},
        {"/tmp/.mount_CorvAb/usr/bin/corvelo", "/tmp/.mount_CorvAb/", true},
        {"/tmp/.mount_CorvAb/corvelo", "/tmp/.mount_Corv", false},
        {"/tmp/.mount_CorvAb", "/tmp/.mount_CorvAb", false},
        {"/tmp/.mount_CorvAb/../elsewhere/corvelo", "/tmp/.mount_CorvAb", false},
        {"/usr/bin/corvelo", "/", false},
        {"/usr/bin/corvelo", "/usr/lib", false},
    };
    for (const auto& c : cases) EXPECT_EQ(os::lies_inside(c.exe, c.folder), c.inside) << c.exe << " in " << c.folder;
}
