/*
 * Starts real child processes through platform::os and checks what they received, where they ran
 * and how they ended. The children are a recorder script, which writes what it was given to files,
 * or /bin/sh with a short command. A test first waits for the child, by its pid or by polling for
 * a file after a detached start, and only then reads the files, because they are complete only at
 * that point. Refused or failed starts are compared by errno.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform/os/process.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/recorder.hpp"
#include "tests/support/temp_env.hpp"

namespace os = platform::os;
using namespace testsupport;

// Success becomes 0, which is no errno, so a start that should have failed cannot match the
// expected code.
template <class E>
static int err(const E& r) { return r ? 0 : r.error(); }

TEST(OsSpawn, EveryArgumentArrivesAsOneArgumentWithoutAShell) {
    TempDir dir;
    auto rec = write_recorder(dir.path());
    auto out = dir / "args";
    // The values are ones a shell would split, expand or run: the two "touch" arguments would
    // create the pwned files checked below. The empty string must survive as an argument of its
    // own.
    const std::vector<std::string> args = {
        "plain", "", "with space", "tab\there", "quote\"s 'single'", "back\\slash\\\"",
        "$(touch " + (dir / "pwned").string() + ")", "; touch " + (dir / "pwned2").string(), "*", "line\nfeed",
        "/select," + (dir / "a b.txt").string(), "-dash", "ünïcödé"};
    os::SpawnOptions opt;
    opt.env = {{"RECORD_OUT", out.string()}, {"RECORD_VAR", "v=1 2"}};
    auto pid = os::spawn(rec, args, opt);
    ASSERT_TRUE(pid) << pid.error();
    EXPECT_EQ(os::wait_child(*pid), 0);
    // An argument cannot contain a NUL byte, so splitting there stays exact even for the argument
    // with a line feed.
    EXPECT_EQ(split_nul(read_file(out)), args);
    EXPECT_EQ(read_file(out.string() + ".var"), "v=1 2");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned2"));
}

TEST(OsSpawn, RefusesWhatCouldBeLookedUpOrCutShort) {
    TempDir dir;
    // The program really exists in what becomes the current folder, so a lookup of "prog" or
    // "./prog" would succeed if one took place.
    write_recorder(dir.path(), "prog");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // A bare or relative name is never looked for in the current folder or on PATH.
    EXPECT_EQ(err(os::spawn("prog", {})), EINVAL);
    EXPECT_EQ(err(os::spawn("./prog", {})), EINVAL);
    EXPECT_EQ(err(os::spawn("sh", {"-c", "true"})), EINVAL);
    // The current folder belongs to the whole process, so it is put back before dir goes away and
    // other tests run.
    std::filesystem::current_path(old);
    EXPECT_EQ(err(os::spawn("", {})), EINVAL);
    // The length 3 keeps the NUL inside the string; passed on as a C string, the argument would
    // arrive as just "a".
    EXPECT_EQ(err(os::spawn(dir / "prog", {std::string("a\0b", 3)})), EINVAL);
    os::SpawnOptions bad_env;
    // Joined as NAME=value this would read "A=B=x", which sets A to "B=x" instead.
    bad_env.env = {{"A=B", "x"}};
    EXPECT_EQ(err(os::spawn(dir / "prog", {}, bad_env)), EINVAL);
    EXPECT_FALSE(std::filesystem::exists(dir / "record.out"));
    EXPECT_EQ(err(os::spawn(dir / "missing", {})), ENOENT);
    // A detached start also reports that the program could not be run.
    EXPECT_EQ(err(os::spawn_detached(dir / "missing", {})), ENOENT);
}

TEST(OsSpawn, WorkingFolderExitCodeAndDetachedStart) {
    TempDir dir;
    auto rec = write_recorder(dir.path());
    auto out = dir / "args";
    os::SpawnOptions opt;
    opt.env = {{"RECORD_OUT", out.string()}, {"RECORD_EXIT", "3"}};
    opt.cwd = dir.path() / "sub";
    std::filesystem::create_directories(*opt.cwd);
    opt.null_stdio = true;
    auto pid = os::spawn(rec, {"x"}, opt);
    ASSERT_TRUE(pid);
    EXPECT_EQ(os::wait_child(*pid), 3);
    // canonical() resolves links in the temporary path, so the two spellings of the folder can be
    // compared.
    EXPECT_EQ(read_file(out.string() + ".cwd"), std::filesystem::canonical(*opt.cwd).string() + "\n");

    auto out2 = dir / "detached";
    os::SpawnOptions d;
    d.env = {{"RECORD_OUT", out2.string()}};
    ASSERT_TRUE(os::spawn_detached(rec, {"one arg"}, d));
    ASSERT_TRUE(wait_for_file(out2));
    EXPECT_EQ(split_nul(read_file(out2)), std::vector<std::string>{"one arg"});
}

TEST(OsSpawn, ErrorOutputToAFilePollingAndAStartInASessionOfItsOwn) {
    TempDir dir;
    os::SpawnOptions opt;
    opt.null_stdio = true;
    opt.stderr_file = dir / "err.txt";
    // Null input makes "read x" meet end of file at once, and the sleep keeps the child alive for
    // the first poll. "out" goes to the null device, so just "oops" may reach the file.
    auto pid = os::spawn("/bin/sh", {"-c", "echo out; echo oops >&2; read x; sleep 0.3; exit 4"}, opt);
    ASSERT_TRUE(pid);
    auto running = os::try_wait_child(*pid);
    // The outer result says that the poll worked; the empty inner optional says that the child is
    // still running.
    ASSERT_TRUE(running);
    EXPECT_FALSE(*running);
    std::optional<int> code;
    // Waits at most 100 times 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !code; ++i) {
        usleep(50000);
        auto r = os::try_wait_child(*pid);
        ASSERT_TRUE(r);
        code = *r;
    }
    EXPECT_EQ(code, 4);
    EXPECT_EQ(read_file(dir / "err.txt"), "oops\n");
    // The poll that returned the code also reaped the child, so there is no child left to ask
    // about.
    EXPECT_EQ(err(os::try_wait_child(*pid)), ECHILD);

    auto ids = dir / "ids";
    os::SpawnOptions d;
    d.new_session = true;
    d.env = {{"IDS", ids.string()}};
    // The shell reads its group and session from its own stat line. Renaming the finished file
    // means the waiting test cannot see it half written.
    ASSERT_TRUE(os::spawn_detached("/bin/sh", {"-c", "read -r _ _ _ _ pgrp sid _ < /proc/$$/stat; echo \"$sid $pgrp $$\" > \"$IDS.tmp\"; mv \"$IDS.tmp\" \"$IDS\""}, d));
    ASSERT_TRUE(wait_for_file(ids));
    std::istringstream in(read_file(ids));
    long sid = 0, pgid = 0, self = 0;
    in >> sid >> pgid >> self;
    // The leader of a new session has one number as session, group and process id.
    EXPECT_EQ(sid, self);
    EXPECT_EQ(pgid, self);
    EXPECT_NE(sid, getsid(0));
}

// A child that must die with us starts the same way as any other: its options hold, a failed
// start reports the errno, and the child carries the parent-death signal.
TEST(OsSpawn, AChildThatDiesWithItsParentKeepsEveryOtherOption) {
    TempDir dir;
    os::SpawnOptions opt;
    opt.die_with_parent = true;
    opt.null_stdio = true;
    opt.stderr_file = dir / "err.txt";
    opt.cwd = dir.path();
    opt.env = {{"GREETING", "hello there"}};
    auto pid = os::spawn("/bin/sh", {"-c", "echo \"$GREETING\" >&2; pwd > where; grep '^SigBlk' /proc/self/status > signals; exit 5"}, opt);
    ASSERT_TRUE(pid);
    EXPECT_EQ(os::wait_child(*pid), 5);
    EXPECT_EQ(read_file(dir / "err.txt"), "hello there\n");
    EXPECT_EQ(read_file(dir / "where"), dir.path().string() + "\n");
    // A signal mask survives exec, so signals blocked around the start must be unblocked again in
    // the child.
    EXPECT_NE(read_file(dir / "signals").find("SigBlk:\t0000000000000000"), std::string::npos) << read_file(dir / "signals");

    struct Case { const char* program; std::optional<std::filesystem::path> cwd; int error; };
    const Case cases[] = {
        {"/nowhere/program", std::nullopt, ENOENT},
        {"relative/program", std::nullopt, EINVAL},
        {"/bin/true", dir / "no such folder", ENOENT},
    };
    // /bin/true is a valid program path, so its ENOENT comes from the missing working folder.
    for (const auto& c : cases) {
        os::SpawnOptions o;
        o.die_with_parent = true;
        o.cwd = c.cwd;
        EXPECT_EQ(err(os::spawn(c.program, {}, o)), c.error) << c.program;
    }
}
