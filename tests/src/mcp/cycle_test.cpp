/*
 * Runs MCP tools through run_tool_and_save against a real cockpit.json in a temporary data folder,
 * then checks the answer and what is on disk. A call reads the file, lets the post sync and the
 * tool work on the document, and saves only if something changed. The tests tell a save from no
 * save by the file's bytes or its inode. The rest covers the edges of that path: files that can't
 * be read, saves that fail, other writers, the folder lock, links and the size limit.
 */
#include "src/mcp/cycle.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/os/lock.hpp"
#include "src/model/lines.hpp"

#include "src/model/storage.hpp"
#include "src/model/file_format.hpp"
#include "src/model/media_cache.hpp"
#include "tests/src/mcp/fixture.hpp"
#include "tests/support/temp_env.hpp"

using nlohmann::json;
using namespace corvelo::mcp;
using namespace mcptest;
namespace fs = std::filesystem;

namespace {

// Each case gets its own data folder.
class Cycle : public ::testing::Test {
protected:
    // Runs after home is constructed and before each test body, so no call can reach the user's
    // own data folder. The media cache is set through a free function and not held by the fixture,
    // so it is set anew for every case.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        corvelo::model::set_media_cache({});
    }
    // Must name the same path that the tools derive from XDG_DATA_HOME, or the tests would look at
    // a file that no call touches.
    fs::path file() const { return home.path() / "corvelo" / "cockpit.json"; }
    // Writes past the tools, as another program would, and in the printer's own layout, so that
    // later byte comparisons hold.
    void write_document(const Cockpit& c) { testsupport::write_file(file(), corvelo::model::cockpit_to_json(c)); }
    // The file's identity: a save replaces it by a rename, so its inode changes.
    ino_t inode() const {
        struct stat st {};
        // stat follows a link, so this is the inode of the link's target. 0 stands for a file that
        // isn't there.
        return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Folds success and failure into one string. A success is a dumped JSON object and starts with
    // "{", which several tests check by its first character; an error is plain text, on which
    // json::parse would throw. The day is fixed at 2025-03-05, so answers don't depend on the
    // clock.
    std::string call(std::string_view tool, const json& args) {
        auto r = run_tool_and_save(tool, args, kWednesday);
        return r ? r->dump() : r.error();
    }
    testsupport::TempDir home;
};

// With since already at the Monday of the test's week, the sync finds nothing to change. Any write
// seen after starting from this document is therefore the tool's own.
Cockpit synced_small() {
    Cockpit c = small_cockpit();
    c.posts.since = "2025-03-03";
    return c;
}

// Tool names match exactly, including case and spaces. The check runs once with no file, where
// none may be created, and once with a document that the sync would alter, where the bytes must
// stay.
TEST_F(Cycle, NoToolWritesNothingEvenWhenTheSyncChangedTheDocument) {
    for (const char* name : {"Overview", "overview ", ""}) EXPECT_EQ(call(name, json::object()), std::string("no tool ") + name);
    EXPECT_FALSE(fs::exists(file()));
    write_document(small_cockpit());  // empty since: the sync sets it
    const std::string bytes = testsupport::read_file(file());
    EXPECT_EQ(call("overview ", nullptr), "no tool overview ");
    EXPECT_EQ(testsupport::read_file(file()), bytes);
}

// The first read fills the empty since and saves it, although the tool itself changes nothing. The
// second read finds it filled and must not save again.
TEST_F(Cycle, AReadingToolSavesWhatTheSyncAddedOnce) {
    write_document(small_cockpit());
    const ino_t first = inode();
    EXPECT_EQ(json::parse(call("get_line", json{{"table", "goals"}, {"id", 10}}))["goal"], "Ship the pilot");
    const ino_t second = inode();
    // The replacement is created while the old file still exists, so the two can't share an inode
    // number and a save always shows here.
    EXPECT_NE(second, first);
    auto saved = corvelo::model::cockpit_from_json(testsupport::read_file(file()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->posts.since, "2025-03-03");
    EXPECT_EQ(call("get_line", json{{"table", "goals"}, {"id", 10}}).substr(0, 1), "{");
    EXPECT_EQ(inode(), second);
}

// A failed tool also holds back the sync's change: since is still empty in the file after both
// errors and reaches the disk only with the next call that succeeds.
TEST_F(Cycle, FailingToolsAndUnchangedDocumentsWriteNothing) {
    write_document(small_cockpit());
    const std::string bytes = testsupport::read_file(file());
    EXPECT_EQ(call("get_line", json{{"table", "deals"}}),
              "no table deals; the tables are goals, actions, signals, questions, contacts");
    EXPECT_EQ(call("add_line", json{{"table", "contacts"}, {"cells", {{"name", "Ann Lee"}}}}),
              "Ann Lee is already a contact, id 1: update_line it instead");
    EXPECT_EQ(testsupport::read_file(file()), bytes);

    // The next successful call saves the sync's change with its own.
    EXPECT_EQ(json::parse(call("update_line", json{{"table", "goals"}, {"id", 10}, {"cells", {{"status", "blocked"}}}}))["status"],
              "Blocked");
    auto saved = corvelo::model::cockpit_from_json(testsupport::read_file(file()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->posts.since, "2025-03-03");
    // The status was given as "blocked" and is stored in its listed spelling, as the answer above
    // already shows.
    EXPECT_EQ(saved->goals[0].cells.at("status"), "Blocked");

    // Two updates that succeed without changing anything: one with no cells, one with the value
    // the cell already has. Neither may replace the file.
    const ino_t now = inode();
    EXPECT_EQ(json::parse(call("update_line", json{{"table", "goals"}, {"id", 10}, {"cells", json::object()}}))["id"], 10);
    EXPECT_EQ(json::parse(call("update_line", json{{"table", "goals"}, {"id", 10}, {"cells", {{"status", "Blocked"}}}}))["id"], 10);
    EXPECT_EQ(inode(), now);
}

TEST_F(Cycle, AHandWrittenLayoutIsKeptUntilSomethingChanges) {
    const std::string canonical = corvelo::model::cockpit_to_json(synced_small());
    // The two extra newlines make the bytes differ from the printed form while the document stays
    // the same. A save decided by comparing bytes would rewrite the file here.
    testsupport::write_file(file(), canonical + "\n\n");
    const ino_t first = inode();
    // The second round checks that the first left nothing behind that would make a later unchanged
    // call save.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(json::parse(call("update_line", json{{"table", "goals"}, {"id", 10}, {"cells", {{"goal", "Ship the pilot"}}}}))["id"], 10);
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(testsupport::read_file(file()), canonical + "\n\n");
    EXPECT_EQ(json::parse(call("update_line", json{{"table", "goals"}, {"id", 10}, {"cells", {{"goal", "Ship it"}}}}))["goal"], "Ship it");
    // A real change prints the file in the standard layout, so the extra newlines are gone from
    // the expected text.
    Cockpit expected = synced_small();
    expected.goals[0].cells["goal"] = "Ship it";
    EXPECT_EQ(testsupport::read_file(file()), corvelo::model::cockpit_to_json(expected));
}

TEST_F(Cycle, EditsOfOneLineLeaveTheFileInPrintedForm) {
    // Each edit replaces one line in the file; the file must stay exactly what the printer
    // writes for its document, whichever line, table position or text (escapes, growth).
    Cockpit start = synced_small();
    // With the questions gone, the one added below gets id 31, the number after signal 30. The
    // update that follows it in the list relies on that id.
    start.questions.clear();  // a table that gets its only line below
    write_document(start);
    struct Edit {
        std::string tool;
        json args;
    };
    // The order matters, as each edit works on the result of those before it. Goal 12 first grows
    // by 3000 characters and is emptied later, so both a much longer and a much shorter line are
    // put in place among unchanged neighbours.
    const std::vector<Edit> edits = {
        {"update_line", {{"table", "contacts"}, {"id", 1}, {"cells", {{"notes", "a \"quoted\"\nline\t\u001b"}}}}},
        {"update_line", {{"table", "contacts"}, {"id", 8}, {"cells", {{"name", "Éva"}, {"email", "e@x.org"}}}}},
        {"update_line", {{"table", "contacts"}, {"id", 2}, {"cells", {{"about", ""}}}}},
        {"set_follow_up", {{"table", "contacts"}, {"name", "Bo Chen"}, {"in_days", 4}, {"what", "Ring"}}},
        {"update_line", {{"table", "goals"}, {"id", 12}, {"cells", {{"comment", std::string(3000, 'x')}}}}},
        {"update_line", {{"table", "goals"}, {"id", 10}, {"cells", {{"comment", "short"}}}}},
        {"update_line", {{"table", "signals"}, {"id", 30}, {"cells", {{"meaning", "more"}}}}},
        {"add_line", {{"table", "questions"}, {"cells", {{"question", "Why?"}}}}},
        {"update_line", {{"table", "questions"}, {"id", 31}, {"cells", {{"status", "clarified"}}}}},
        {"update_line", {{"table", "goals"}, {"id", 12}, {"cells", {{"comment", ""}}}}},
        {"update_line", {{"table", "contacts"}, {"id", 1}, {"cells", {{"notes", "x"}}}}},
        {"set_follow_up", {{"table", "contacts"}, {"id", 7}, {"done", true}}},
        {"update_line", {{"table", "contacts"}, {"id", 7}, {"cells", {{"stage", "client"}}}}},
    };
    // A second copy that never goes through the file: each edit is applied to it in memory by
    // call_cockpit_tool, and its full printout is what the file must equal.
    Cockpit expected = start;
    for (const auto& e : edits) {
        // ASSERT and not EXPECT, because after one edit has gone wrong every later comparison
        // would fail as well.
        ASSERT_EQ(call(e.tool, e.args).substr(0, 1), "{") << e.args.dump();
        ASSERT_EQ(corvelo::mcp::call_cockpit_tool(expected, e.tool, e.args, kWednesday).has_value(), true);
        const std::string bytes = testsupport::read_file(file());
        ASSERT_EQ(bytes, corvelo::model::cockpit_to_json(expected)) << e.args.dump();
    }
    // Another process's write in between is taken as it is, and edits go on from it.
    expected.contacts[0].cells["name"] = "Ann Other";
    // Puts a name on disk that no tool call has written. Had the next call built on its own last
    // document, "Ann Other" would be lost from the file.
    write_document(expected);
    const json edit{{"table", "contacts"}, {"id", 2}, {"cells", {{"next", "Lunch"}}}};
    ASSERT_EQ(call("update_line", edit).substr(0, 1), "{");
    ASSERT_TRUE(corvelo::mcp::call_cockpit_tool(expected, "update_line", edit, kWednesday));
    EXPECT_EQ(testsupport::read_file(file()), corvelo::model::cockpit_to_json(expected));
}

TEST_F(Cycle, EveryCallSeesTheFileAsItIsOnDisk) {
    write_document(synced_small());
    EXPECT_EQ(json::parse(call("get_line", json{{"table", "contacts"}, {"id", 2}}))["name"], "Bo Chen");
    // Another process replaces the file with a document of the same size.
    Cockpit other = synced_small();
    // "Bo Chen" and "Bo Chan" have the same length, so the file's size can't reveal this change.
    other.contacts[1].cells["name"] = "Bo Chan";
    write_document(other);
    EXPECT_EQ(json::parse(call("get_line", json{{"table", "contacts"}, {"id", 2}}))["name"], "Bo Chan");
    // A change by the tool, then a write by the other process, then a read.
    EXPECT_EQ(json::parse(call("update_line", json{{"table", "contacts"}, {"id", 2}, {"cells", {{"name", "Bo"}}}}))["name"], "Bo");
    // This copy never received the tool's "Bo", so writing it replaces the whole document, as a
    // program with its own copy in memory would.
    other.contacts[1].cells["name"] = "Window";
    write_document(other);
    EXPECT_EQ(json::parse(call("get_line", json{{"table", "contacts"}, {"id", 2}}))["name"], "Window");
    // The answer names the deleted line by its text on disk, which shows that changing tools read
    // afresh too.
    EXPECT_EQ(json::parse(call("delete_line", json{{"table", "contacts"}, {"id", 2}}))["was"], "Window");
    EXPECT_EQ(call("get_line", json{{"table", "contacts"}, {"id", 2}}), "contacts has no line 2");
}

TEST_F(Cycle, AFileThatCannotBeReadIsNeverReplaced) {
    fs::create_directories(file());  // a folder where the file should be
    // The wording ends in the system's message and number; 21 is EISDIR, the error for reading a
    // directory.
    const std::string expected = "Couldn't read " + file().string() + ": Is a directory (os error 21)";
    // The unknown tool gets the read error as well: the file is read before the tool's name is
    // looked up, so "no tool" is answered only when the document can be read.
    for (const auto& [tool, args] : std::vector<std::pair<std::string, json>>{
             {"overview", nullptr},
             {"add_line", json{{"table", "goals"}, {"cells", json::object()}}},
             {"no_such_tool", nullptr}}) {
        EXPECT_EQ(call(tool, args), expected) << tool;
    }
    EXPECT_TRUE(fs::is_directory(file()));
    // Still empty, so no temporary file was left inside the folder either.
    EXPECT_TRUE(fs::is_empty(file()));
    EXPECT_FALSE(fs::exists(home.path() / "corvelo" / "cockpit.unreadable.json"));
}

// Opening a pipe for reading normally blocks until someone opens it for writing, which would hang
// the server. The call has to answer with EINVAL, 22, instead.
TEST_F(Cycle, APipeInPlaceOfTheFileIsRefusedLikeAnUnreadableFileWithoutWaiting) {
    fs::create_directories(file().parent_path());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    ::alarm(10);  // a call that waits for a writer ends the test here
    const std::string expected = "Couldn't read " + file().string() + ": Invalid argument (os error 22)";
    EXPECT_EQ(call("overview", nullptr), expected);
    EXPECT_EQ(call("add_line", json{{"table", "goals"}, {"cells", {{"goal", "New"}}}}), expected);
    ::alarm(0);
    // Still a pipe: the changing tool did not put a regular file in its place.
    EXPECT_TRUE(fs::is_fifo(file()));
    EXPECT_FALSE(fs::exists(home.path() / "corvelo" / "cockpit.unreadable.json"));
}

TEST_F(Cycle, AFailedSaveIsAnErrorAndLeavesTheFile) {
    write_document(synced_small());
    const std::string bytes = testsupport::read_file(file());
    // Files may not grow beyond a few bytes: writing the new document fails with EFBIG.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return EFBIG, which the call can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards. Both the limit and the signal setting apply to the whole process and are
    // put back before any check runs.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string answer = call("add_line", json{{"table", "goals"}, {"cells", {{"goal", "New"}}}});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(answer, "Couldn't save " + file().string() + ": File too large (os error 27)");
    // The old bytes are complete, so the failed write went to another file and not over this one.
    EXPECT_EQ(testsupport::read_file(file()), bytes);
    // and the next call works on the file as it is
    EXPECT_EQ(json::parse(call("list_lines", json{{"table", "goals"}}))["matching"], 3);
}

TEST_F(Cycle, ADataFolderThatCannotBeMadeFailsOnlyTheChanges) {
    // A regular file takes the folder's name, so the folder can't be created and nothing can be
    // saved below it.
    testsupport::write_file(home.path() / "corvelo", "a file where the folder should be");
    // A reading tool still answers: only the post sync's start day was not kept.
    EXPECT_EQ(json::parse(call("overview", nullptr))["today"], "2025-03-05");
    const std::string answer = call("add_line", json{{"table", "goals"}, {"cells", {{"goal", "New"}}}});
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The system's reason is left open; the next check asks only that an error number is given.
    EXPECT_EQ(answer.rfind("Couldn't save " + file().string() + ": ", 0), 0u) << answer;
    EXPECT_NE(answer.find("(os error "), std::string::npos) << answer;
    EXPECT_EQ(testsupport::read_file(home.path() / "corvelo"), "a file where the folder should be");
}

// A file that is there but does not read is never stood in for: a window holding its document
// moves it aside and writes what it holds; a sample week here would be taken for the cockpit.
TEST_F(Cycle, AnEmptyOrCutFileIsAnsweredAsUnreadableAndLeftAsItIs) {
    // Half of a valid document stands for a write that was cut off. Together with no bytes at all
    // and text that isn't JSON, it must give a read error and not a fresh document.
    const std::string whole = corvelo::model::cockpit_to_json(synced_small());
    for (const std::string& broken : {std::string(), whole.substr(0, whole.size() / 2), std::string("not a cockpit")}) {
        testsupport::write_file(file(), broken);
        for (const auto& [tool, args] : std::vector<std::pair<std::string, json>>{
                 {"overview", nullptr}, {"add_line", json{{"table", "goals"}, {"cells", {{"goal", "New"}}}}}}) {
            const std::string answer = call(tool, args);
            EXPECT_EQ(answer.rfind("Couldn't read " + file().string() + ": ", 0), 0u) << answer;
        }
        // Checked after both tools, so neither the reading nor the changing one wrote over the
        // broken content.
        EXPECT_EQ(testsupport::read_file(file()), broken);
        EXPECT_FALSE(fs::exists(home.path() / "corvelo" / "cockpit.unreadable.json"));
    }
    write_document(synced_small());
    EXPECT_EQ(json::parse(call("list_lines", json{{"table", "goals"}}))["matching"], 3) << "whole again: read as it is";
}

// A missing file, unlike an unreadable one, is no error. The document starts with sample lines,
// and even a reading tool such as overview leaves it saved.
TEST_F(Cycle, NoFileStartsFromTheSampleWeek) {
    json o = json::parse(call("overview", nullptr));
    EXPECT_GT(o["tables"][4]["lines"].get<int>(), 0);
    EXPECT_TRUE(fs::exists(file()));
}

}  // namespace

// Another writer holds the lock while the call starts and saves: the call waits for it and runs
// on what it saved.
TEST_F(Cycle, ACallWaitsForTheLockAndRunsOnWhatItsHolderSaved) {
    // One scenario: the call to make, the change the other writer saves while holding the lock,
    // and the checks on the call's answer and the resulting file.
    struct Case {
        const char* tool;
        json args;
        std::function<void(Cockpit&)> theirs;
        std::function<void(const json& answer, const Cockpit& file)> check;
    };
    const Case cases[] = {
        {"add_line", json{{"table", "contacts"}, {"cells", {{"name", "From the call"}}}},
         [](Cockpit& c) { corvelo::model::add_row(c, corvelo::model::TableKind::Contacts, {{"name", "Theirs"}}); },
         [](const json& answer, const Cockpit& file) {
             // The other writer's line took 41. A call that had read the document before waiting
             // would have given out 41 a second time.
             EXPECT_EQ(answer["id"], 42) << "a new id, after the line the other writer added";
             // Guards the indexing below. A failed ASSERT leaves only this lambda, and the test
             // goes on after it.
             ASSERT_EQ(file.contacts.size(), 6u);
             EXPECT_EQ(file.contacts[4].id, 41u);
             EXPECT_EQ(file.contacts[5].id, 42u);
             EXPECT_EQ(file.contacts[5].cells.at("name"), "From the call");
         }},
        {"update_line", json{{"table", "contacts"}, {"id", 1}, {"cells", {{"next", "Send the offer"}}}},
         [](Cockpit& c) { c.contacts[1].cells["stage"] = "Proposal sent"; },
         [](const json& answer, const Cockpit& file) {
             // The two writers change different contacts, and both changes must survive. Running
             // on a document read before the wait would undo the other's "Proposal sent".
             EXPECT_EQ(answer["next"], "Send the offer");
             EXPECT_EQ(file.contacts[0].cells.at("next"), "Send the offer");
             EXPECT_EQ(file.contacts[1].cells.at("stage"), "Proposal sent");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        write_document(synced_small());
        Cockpit theirs = synced_small();
        c.theirs(theirs);

        // Held in an optional so that reset() can release the lock at a chosen point. A wait of 0
        // ms means it must be free at once, and it is checked before the thread starts.
        std::optional<platform::os::FolderLock> lock;
        lock.emplace(file().parent_path(), std::chrono::milliseconds(0));
        ASSERT_TRUE(lock->held());
        std::string answer;
        // The thread writes answer by reference, so the string may be read only after join().
        std::thread server([&] { answer = call(c.tool, c.args); });
        // The result is kept and asserted after the join. A failing ASSERT here would return while
        // the thread is still joinable, and destroying it then ends the whole program.
        const bool wrote = corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(theirs)).has_value();
        // Must come before join(): the call is waiting for this lock, so joining first would leave
        // each side waiting for the other.
        lock.reset();
        server.join();
        ASSERT_TRUE(wrote);

        auto on_disk = corvelo::model::cockpit_from_json(testsupport::read_file(file()));
        ASSERT_TRUE(on_disk);
        const json got = json::parse(answer);
        c.check(got, *on_disk);
        // The answer describes the line as the file holds it.
        EXPECT_EQ(json::parse(call("get_line", json{{"table", "contacts"}, {"id", got["id"]}}))["name"], got["name"]);
    }
}

// A save through a link has to replace the link's target. Renaming the new file over the link
// itself would leave the synced copy behind with old content.
TEST_F(Cycle, ALinkedFileStaysALinkAndAFileAboveOneGibibyteIsNotRead) {
    const fs::path synced = home.path() / "synced";
    fs::create_directories(synced);
    fs::create_directories(file().parent_path());
    testsupport::write_file(synced / "cockpit.json", corvelo::model::cockpit_to_json(synced_small()));
    fs::create_symlink(synced / "cockpit.json", file());
    EXPECT_EQ(json::parse(call("update_line", json{{"table", "goals"}, {"id", 10}, {"cells", {{"status", "To do"}}}}))["status"],
              "To do");
    EXPECT_TRUE(fs::is_symlink(file()));
    // The change is looked for in the target by its own path, which shows that it went through the
    // link.
    EXPECT_NE(testsupport::read_file(synced / "cockpit.json").find("\"status\": \"To do\""), std::string::npos);

    // Removes the link and not its target. Otherwise the fopen below would follow the link and
    // empty the synced file.
    fs::remove(file());
    {
        std::FILE* f = std::fopen(file().c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Sets the size to one byte over the limit without writing any data, so on most file
        // systems the file takes up almost no space.
        ASSERT_EQ(::ftruncate(::fileno(f), static_cast<off_t>(corvelo::model::kMaxCockpitBytes) + 1), 0);
        std::fclose(f);
    }
    EXPECT_EQ(call("overview", json::object()), "Couldn't read " + file().string() + ": File too large (os error 27)");
    EXPECT_EQ(call("add_line", json{{"table", "goals"}, {"cells", {{"goal", "x"}}}}),
              "Couldn't read " + file().string() + ": File too large (os error 27)");
    // The size is unchanged, so the refused add_line neither cut the file nor replaced it.
    EXPECT_EQ(fs::file_size(file()), corvelo::model::kMaxCockpitBytes + 1);
    fs::remove(file());
}
