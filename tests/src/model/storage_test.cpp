/*
 * Runs the cockpit's loading, checking and saving against real files in a temporary data folder. A
 * load gives the file's document, or the sample week when there is none to be had; text that does
 * not parse is moved aside, while a file that cannot be read stays and holds saves back. Saves
 * replace the whole file, through links too, and must leave no temporary file of their own. Other
 * tests use child processes, a held lock and known stamps to check what happens when several
 * writers share the file.
 */
#include "src/model/storage.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/os/lock.hpp"
#include "platform/runtime/clock.hpp"
#include "src/model/file_format.hpp"
#include "src/model/sample_week.hpp"
#include "tests/src/model/fixture.hpp"
#include "tests/support/temp_env.hpp"

using namespace corvelo::model;
using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Each test gets its own data folder through the environment, as the program finds it.
class Storage : public ::testing::Test {
protected:
    // The folder is only named here, not created, so a test can start from a first run; tests that
    // put something odd in the file's place create it themselves.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        folder = dir.path() / "corvelo";
        file = folder / "cockpit.json";
    }
    // Sorted, because a directory is listed in no fixed order; a folder that does not exist gives
    // an empty list. Tests compare the full list, so a stray temporary file makes them fail.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    testsupport::TempDir dir;
    fs::path folder, file;
};

Cockpit doc(std::string goal) {
    Cockpit c;
    c.goals = {row(1, {{"goal", std::move(goal)}})};
    return c;
}

// Told by its row counts alone, because the dates in the sample week change with the day the tests
// run.
bool is_sample(const Cockpit& c) { return c.contacts.size() == 5 && c.goals.size() == 3 && c.actions.size() == 5; }

// A writer's save of a whole document.
void save(const Cockpit& c) { ASSERT_TRUE(write_cockpit_bytes(cockpit_to_json(c))); }

}  // namespace

TEST_F(Storage, DataFolderFollowsTheEnvironment) {
    EXPECT_EQ(data_folder(), folder);
    EXPECT_EQ(cockpit_path(), file);
    // Copied into a string, because the pointer from getenv may not outlive the changes to the
    // environment below, and HOME has to be put back for the tests that follow.
    std::string home = std::getenv("HOME");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    // A relative XDG_DATA_HOME is passed over as if it were not set, and the folder under HOME is
    // used.
    EXPECT_EQ(data_folder(), fs::path(home) / ".local/share/corvelo");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With neither variable to go by, the folder is relative to the working directory.
    EXPECT_EQ(data_folder(), fs::path("corvelo"));
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(Storage, FirstStartGivesTheSampleWeekAndWritesNothing) {
    LoadedCockpit c = load_cockpit_file();
    EXPECT_TRUE(is_sample(c.document));
    // No known file goes with the sample, so a caller can tell it from a document that was read
    // from disk.
    EXPECT_EQ(c.known, std::nullopt);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Storage, TheSampleWeekIsTheWeekOfTheClocksToday) {
    auto& clock = platform::runtime::Clock::get();
    clock.set_today(day(2026, 12, 16));
    const Cockpit c = load_cockpit();
    // The clock is shared by the whole process, so it is reset before the check; a day left set
    // would reach later tests.
    clock.reset();
    EXPECT_EQ(c, sample_week(day(2026, 12, 16)));
}

TEST_F(Storage, EmptyObjectIsAnEmptyDocument) {
    testsupport::write_file(file, "{}");
    EXPECT_EQ(load_cockpit(), Cockpit{});
}

TEST_F(Storage, UnparsableFileIsMovedAsideWithoutReplacingEarlierOnes) {
    // A complete object followed by more text still counts as unparsable: the whole file has to be
    // one JSON value.
    testsupport::write_file(file, "{} trailing");
    EXPECT_TRUE(is_sample(load_cockpit()));
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.unreadable.json"}));
    EXPECT_EQ(testsupport::read_file(folder / "cockpit.unreadable.json"), "{} trailing");

    testsupport::write_file(file, "second");
    load_cockpit();
    testsupport::write_file(file, "third");
    Cockpit sample = load_cockpit();
    // The first file keeps the plain name and later ones count from 2. In the sorted list the
    // numbered names come first, since "2" sorts before "j".
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.unreadable.2.json", "cockpit.unreadable.3.json",
                                                 "cockpit.unreadable.json"}));
    EXPECT_EQ(testsupport::read_file(folder / "cockpit.unreadable.json"), "{} trailing");
    EXPECT_EQ(testsupport::read_file(folder / "cockpit.unreadable.2.json"), "second");
    EXPECT_EQ(testsupport::read_file(folder / "cockpit.unreadable.3.json"), "third");
    // Nothing protects a file that has been moved: the sample may be saved.
    EXPECT_EQ(saves_held_back(), std::nullopt);
}

TEST_F(Storage, ExistingButUnreadableFileHoldsSavesBackUntilItIsGoneOrTakenIn) {
    fs::create_directories(folder);
    // A file that exists but cannot be opened, for any user (root included): a symlink loop.
    fs::create_symlink("cockpit.json", file);
    EXPECT_TRUE(is_sample(load_cockpit()));
    ASSERT_TRUE(saves_held_back());
    // rfind with position 0 tests for a prefix; the system's own reason after it is left open.
    EXPECT_EQ(saves_held_back()->rfind("Couldn't read " + file.string() + ": ", 0), 0u);
    EXPECT_TRUE(saves_held_back()) << "still there";
    // Releasing ends the hold although the link is still in place. The load below meets the same
    // link and sets the hold again.
    release_hold();
    EXPECT_EQ(saves_held_back(), std::nullopt) << "read and taken in";

    load_cockpit();
    ASSERT_TRUE(saves_held_back());
    // Removes the link itself. The hold ends without a release this time, because asking looks at
    // whether the file still exists.
    fs::remove(file);
    EXPECT_EQ(saves_held_back(), std::nullopt) << "gone: nothing to protect";
}

TEST_F(Storage, NoReadPermissionIsProtectedToo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    testsupport::write_file(file, cockpit_to_json(doc("secret")));
    ::chmod(file.c_str(), 0);
    load_cockpit();
    EXPECT_TRUE(saves_held_back());
    ::chmod(file.c_str(), 0600);
}

TEST_F(Storage, ConcurrentSavesFromTwoProcessesLeaveAWholeFile) {
    // Large documents make a torn write likely if the two shared one temporary file.
    auto big = [](std::string mark) {
        Cockpit c;
        for (RowId i = 1; i <= 3000; ++i) c.contacts.push_back(row(i, {{"name", mark + std::to_string(i)}}));
        return c;
    };
    // A file is there before the children start, so each read in the loop below should find a
    // whole document, never a missing one.
    save(big("start"));
    const std::string a = cockpit_to_json(big("a")), b = cockpit_to_json(big("b"));
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        // The child leaves through _exit, so it runs neither the remaining checks nor the
        // fixture's clean-up, which belong to the parent.
        if (kids[k] == 0) {
            Cockpit mine = big(k == 0 ? "a" : "b");
            for (int i = 0; i < 40; ++i) (void)write_cockpit_bytes(cockpit_to_json(mine));
            ::_exit(0);
        }
    }
    int torn = 0;
    for (int i = 0; i < 200; ++i) {
        std::string now = testsupport::read_file(file);
        // A file cut short or mixed from two writes would not parse, so a failed parse counts as
        // torn.
        if (!cockpit_from_json(now)) ++torn;
    }
    for (pid_t k : kids) {
        int status = 0;
        ::waitpid(k, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(torn, 0);
    std::string last = testsupport::read_file(file);
    // Either child may be last, but the result has to be one of the two documents byte for byte,
    // not a blend.
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.json"}));
}

// Once the rename happened the file is saved: a folder that then fails to sync (here its
// opening fails, in a child process whose system calls say so) is logged, not reported.
TEST_F(Storage, AFolderThatFailsToSyncAfterTheRenameDoesNotFailTheSave) {
    fs::create_directories(folder);
    save(doc("before"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A seccomp filter cannot be taken off again, so it is put on a child. In the filter, a call
    // other than openat jumps 3 ahead to the ALLOW line, and an openat with other flags jumps 1
    // ahead to the same line; only a match on both falls through to the EIO line. Opening the
    // temporary file therefore still works.
    if (child == 0) {
        // openat with exactly the flags a folder is opened with to sync it fails with EIO.
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog prog{static_cast<unsigned short>(std::size(code)), code};
        // Without no_new_privs the kernel refuses a filter from a process that lacks privileges.
        // Exit code 2 keeps a failed setup apart from a failed save, which gives 1.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) ::_exit(2);
        ::_exit(write_cockpit_bytes(cockpit_to_json(doc("after"))) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as failed, 2: no filter";
    EXPECT_EQ(testsupport::read_file(file), cockpit_to_json(doc("after")));
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.json"}));
}

// Every save's write: the whole file replaced, or the system's reason, with no temporary
// file left behind.
TEST_F(Storage, WritingBytesReplacesTheFileOrSaysWhyNot) {
    // The data folder does not exist yet, so this save has to create it as well.
    ASSERT_TRUE(write_cockpit_bytes("{}\n"));
    EXPECT_EQ(testsupport::read_file(file), "{}\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.json"}));

    fs::remove(file);
    // A directory in the file's place makes the final rename fail, after the temporary file was
    // written. The listing below then shows only that directory, so the temporary file was
    // removed.
    fs::create_directories(file / "inside");
    auto failed = write_cockpit_bytes("{}");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Couldn't save " + file.string() + ": Is a directory (os error 21)");
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.json"}));
    fs::remove_all(folder);

    // Here the data folder's own name is taken by a plain file, so the save fails before it can
    // write anything inside.
    testsupport::write_file(folder, "not a folder");
    failed = write_cockpit_bytes("{}");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("Couldn't save " + file.string() + ": ", 0), 0u) << failed.error();
    EXPECT_EQ(testsupport::read_file(folder), "not a folder");
}

TEST_F(Storage, APipeInPlaceOfTheFileNeitherBlocksNorIsReplaced) {
    fs::create_directories(folder);
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here; a load that waited would hang the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    Cockpit sample = load_cockpit();  // must not wait for a writer
    EXPECT_TRUE(is_sample(sample));
    EXPECT_TRUE(saves_held_back());
    EXPECT_EQ(check_cockpit(std::nullopt).kind, FileCheck::Kind::Unreadable);
    EXPECT_TRUE(fs::is_fifo(file));
}

TEST_F(Storage, ASaveRemovesOnlyTheTemporaryFilesOfProcessesThatNoLongerRun) {
    pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    // Waiting for the child matters: until it is reaped, an ended process still keeps its id and
    // would look as if it were running.
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    pid_t alive = ::fork();
    ASSERT_GE(alive, 0);
    if (alive == 0) {
        ::pause();
        ::_exit(0);
    }
    // Temporary files are named by process id and a number. Each name in the kept list misses one
    // condition for removal: the process is this one or still runs, the id is no number, the
    // number is absent, or the start or ending differs.
    const std::string mine = fmt::format("cockpit.{}-7.json.tmp", ::getpid());
    const std::string running = fmt::format("cockpit.{}-0.json.tmp", alive);
    const std::vector<std::string> kept = {
        mine, running, "cockpit.json.tmp", "cockpit.x-1.json.tmp", "notes.1-1.json.tmp",
        fmt::format("cockpit.{}-1.json", dead), fmt::format("cockpit.{}-.json.tmp", dead),
    };
    for (const auto& name : kept) testsupport::write_file(folder / name, "kept");
    // Both of these belong to the ended process and have to go, whatever they hold: half a
    // document or nothing.
    testsupport::write_file(folder / fmt::format("cockpit.{}-0.json.tmp", dead), "{\n  \"go");
    testsupport::write_file(folder / fmt::format("cockpit.{}-12.json.tmp", dead), "");

    save(doc("saved"));
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);

    std::vector<std::string> want = kept;
    want.push_back("cockpit.json");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(), want);
    EXPECT_EQ(testsupport::read_file(file), cockpit_to_json(doc("saved")));
}

TEST_F(Storage, ALinkedFileStaysALinkAndTheFileItPointsToIsReplaced) {
    const fs::path synced = dir.path() / "synced";
    fs::create_directories(synced);
    fs::create_directories(folder);
    testsupport::write_file(synced / "mine.json", cockpit_to_json(doc("before")));
    fs::create_symlink(synced / "mine.json", file);
    // The target is the file behind the link. The save replaces that one, since a rename onto the
    // link's own name would turn the link into a plain file.
    EXPECT_EQ(cockpit_target(), synced / "mine.json");
    EXPECT_EQ(load_cockpit(), doc("before"));
    save(doc("after"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(testsupport::read_file(synced / "mine.json"), cockpit_to_json(doc("after")));
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.json"})) << "no temporary file left here";
    std::vector<std::string> there;
    for (const auto& e : fs::directory_iterator(synced)) there.push_back(e.path().filename().string());
    EXPECT_EQ(there, (std::vector<std::string>{"mine.json"})) << "nor beside the target";

    // A relative link, through a second link, to a file that is not there yet.
    fs::remove(file);
    fs::create_symlink("hop.json", file);
    // A relative link counts from the folder that holds it, not from the working directory. The
    // target keeps the ".." as written, so the path below is compared unshortened.
    fs::create_symlink("../synced/new.json", folder / "hop.json");
    EXPECT_EQ(cockpit_target(), folder / "../synced/new.json");
    ASSERT_TRUE(write_cockpit_bytes("{}"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(testsupport::read_file(synced / "new.json"), "{}");
}

TEST_F(Storage, AnUnparsableLinkedFileIsMovedAsideBesideItselfAndTheLinkStays) {
    const fs::path synced = dir.path() / "synced";
    fs::create_directories(synced);
    fs::create_directories(folder);
    testsupport::write_file(synced / "mine.json", "not json");
    fs::create_symlink("../synced/mine.json", file);
    LoadedCockpit loaded = load_cockpit_file();
    EXPECT_TRUE(is_sample(loaded.document));
    ASSERT_TRUE(loaded.moved_to);
    // Compared as files rather than as text, because the path reached through the relative link
    // may be spelled with "..".
    EXPECT_TRUE(fs::equivalent(*loaded.moved_to, synced / "cockpit.unreadable.json")) << *loaded.moved_to;
    EXPECT_EQ(testsupport::read_file(synced / "cockpit.unreadable.json"), "not json");
    ASSERT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), "../synced/mine.json");
    // Both processes go on writing the synced file through the link.
    save(loaded.document);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(testsupport::read_file(synced / "mine.json"), cockpit_to_json(loaded.document));
    EXPECT_EQ(names(), (std::vector<std::string>{"cockpit.json"}));
}

TEST_F(Storage, AFileAboveOneGibibyteIsNotReadAndNeverReplaced) {
    fs::create_directories(folder);
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // One byte above the limit is enough to be refused. The size is set without writing data,
        // so the file takes almost no disk space.
        ASSERT_EQ(::ftruncate(::fileno(f), static_cast<off_t>(kMaxCockpitBytes) + 1), 0);  // sparse
        std::fclose(f);
    }
    EXPECT_TRUE(is_sample(load_cockpit()));
    EXPECT_EQ(held_back_reason(), "Couldn't read " + file.string() + ": File too large (os error 27)");
    EXPECT_TRUE(saves_held_back());
    EXPECT_EQ(check_cockpit(std::nullopt).kind, FileCheck::Kind::Unreadable);
    EXPECT_EQ(fs::file_size(file), kMaxCockpitBytes + 1);
    fs::remove(file);
}

TEST_F(Storage, TheCheckTrustsTheStampOnlyOfTheFileItHoldsAndElseComparesTheBytes) {
    using Kind = FileCheck::Kind;
    EXPECT_EQ(check_cockpit(std::nullopt).kind, Kind::Missing);
    // The function passed in gets the result of the check and returns the bytes to write, or
    // nothing to leave the file alone.
    Replaced first = replace_cockpit_checked(std::nullopt, true, [](const FileCheck&) { return std::optional<std::string_view>("{}"); });
    ASSERT_TRUE(first.written && first.held);
    const KnownFile held{"{}", *first.written, first.held};
    EXPECT_EQ(check_cockpit(held.seen()).kind, Kind::Same);
    EXPECT_EQ(check_cockpit(std::nullopt).kind, Kind::Changed) << "a file where there was none";

    // The same bytes written again by someone else: the same document, with its new stamp.
    auto again = write_cockpit_bytes("{}");
    FileCheck same = check_cockpit(held.seen());
    EXPECT_EQ(same.kind, Kind::Same);
    // The check hands back the stamp of the second write, so a caller can go on from there without
    // loading the document again.
    EXPECT_EQ(same.stamp, *again);
    EXPECT_EQ(check_cockpit(FileSeen{{}, *first.written, true, first.held}).kind, Kind::Changed)
        << "without the bytes, another file is a change";

    // Another document of the same size, given the very stamp the writer knows (an inode that
    // came back, a file time that repeats): without the file held, the bytes tell.
    ASSERT_TRUE(write_cockpit_bytes("[]"));
    auto now = platform::os::stamp_of(file);
    ASSERT_TRUE(now);
    // Both documents are two bytes long and the stamp is the current one, so neither size nor
    // stamp gives the change away; only comparing "{}" with "[]" does.
    const KnownFile by_stamp{"{}", *now, nullptr};
    FileCheck changed = check_cockpit(by_stamp.seen());
    EXPECT_EQ(changed.kind, Kind::Changed);
    EXPECT_EQ(changed.bytes, "[]");

    fs::remove(file);
    // A directory can be opened but not read as a file, which gives EISDIR: something is there, so
    // it is Unreadable and not Missing.
    fs::create_directories(file);
    FileCheck unreadable = check_cockpit(held.seen());
    EXPECT_EQ(unreadable.kind, Kind::Unreadable);
    EXPECT_EQ(unreadable.error, EISDIR);
    fs::remove(file);
    EXPECT_EQ(check_cockpit(held.seen()).kind, Kind::Missing);
}

// The lock is waited for; a writer that cannot have it writes nothing.
TEST_F(Storage, ACheckAndReplaceWithoutTheLockInTimeWritesNothing) {
    fs::create_directories(folder);
    save(doc("theirs"));
    // Wants to write whatever the check finds, so only the missing lock can keep the file as it
    // was.
    auto write_mine = [](const FileCheck&) -> std::optional<std::string_view> { return "{}"; };
    auto started = std::chrono::steady_clock::now();
    {
        // Another writer holds the lock and never lets go (stopped, say).
        platform::os::FolderLock other(folder, std::chrono::milliseconds(0));
        // Nobody else has the lock yet, so a patience of zero is enough to get it. Both holders
        // are in this process, so the lock has to keep them apart even there.
        ASSERT_TRUE(other.held());
        Replaced r = replace_cockpit_checked(std::nullopt, true, write_mine);
        EXPECT_FALSE(r.locked);
        EXPECT_FALSE(r.attempted);
        ASSERT_FALSE(r.written);
        EXPECT_EQ(r.written.error(), "Couldn't save " + file.string() + ": another process holds the cockpit");
        const auto waited = std::chrono::steady_clock::now() - started;
        // The 100 ms below and the 2 s above leave room for timer rounding and a slow machine.
        EXPECT_GE(waited, kLockPatience - std::chrono::milliseconds(100));
        EXPECT_LT(waited, kLockPatience + std::chrono::seconds(2));
    }
    EXPECT_EQ(testsupport::read_file(file), cockpit_to_json(doc("theirs")));

    // Once it is free it is not waited for, and the decision sees the check.
    started = std::chrono::steady_clock::now();
    // The writer believes the file holds "[]" and has no stamp, but it holds the other document.
    // The check gives Changed, the function returns nothing, and no write is attempted although
    // the lock was had.
    Replaced kept = replace_cockpit_checked(KnownFile{"[]", std::nullopt, nullptr}.seen(), true,
                                            [](const FileCheck& f) -> std::optional<std::string_view> {
                                                if (f.kind != FileCheck::Kind::Same) return std::nullopt;
                                                return "lost";
                                            });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_TRUE(kept.locked);
    EXPECT_FALSE(kept.attempted);
    EXPECT_EQ(kept.found.kind, FileCheck::Kind::Changed);
    EXPECT_EQ(testsupport::read_file(file), cockpit_to_json(doc("theirs")));
}

TEST_F(Storage, AMovedAsideFileIsNamedByTheLoad) {
    testsupport::write_file(file, "not json");
    LoadedCockpit first = load_cockpit_file();
    EXPECT_EQ(first.moved_to, folder / "cockpit.unreadable.json");
    // A file that was moved aside is not known either: nothing is left under its name to compare
    // with later.
    EXPECT_EQ(first.known, std::nullopt);
    testsupport::write_file(file, "again not json");
    EXPECT_EQ(load_cockpit_file().moved_to, folder / "cockpit.unreadable.2.json");
    testsupport::write_file(file, "{}");
    LoadedCockpit read = load_cockpit_file();
    EXPECT_EQ(read.moved_to, std::nullopt);
    ASSERT_TRUE(read.known);
    // The known bytes are the file's own text, which later checks compare with what is on disk.
    EXPECT_EQ(read.known->bytes, "{}");
}
