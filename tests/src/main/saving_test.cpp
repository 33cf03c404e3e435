// The window's saver: whatever changed, the file ends up as the whole newest document, and a
// change another writer saved in between is kept: the window's operations are applied to it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/os/lock.hpp"
#include "platform/runtime/blocking.hpp"
#include "platform/runtime/executor.hpp"
#include "src/main/saving.hpp"
#include "src/mcp/cycle.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"
#include "src/model/pipeline.hpp"
#include "src/model/storage.hpp"
#include "tests/src/model/fixture.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

namespace fs = std::filesystem;
using corvelo::main::CockpitSaver;
using corvelo::model::AddLine;
using corvelo::model::Cockpit;
using corvelo::model::DeleteLine;
using corvelo::model::DuplicateLine;
using corvelo::model::Operation;
using corvelo::model::RowId;
using corvelo::model::SetCell;
using corvelo::model::TableKind;
using nlohmann::json;
using platform::webui::Signal;
using testsupport::read_file;

namespace {

// The ids run on across the tables: the goal is 1 and the contacts are 2 and 3. Removing contact 2
// later therefore takes out Ines.
Cockpit start_doc() {
    Cockpit c;
    c.goals.push_back({1, {{"goal", "Ship"}, {"status", "To do"}}});
    c.contacts.push_back({2, {{"name", "Ines"}}});
    c.contacts.push_back({3, {{"name", "Paul"}}});
    return c;
}

// One window's document and saver, opened on the file as it is.
struct Window {
    Signal<Cockpit> doc;
    std::shared_ptr<CockpitSaver> saver;

    explicit Window(platform::runtime::Executor& ex) {
        corvelo::model::LoadedCockpit loaded = corvelo::model::load_cockpit_file();
        doc = Signal<Cockpit>(std::move(loaded.document));
        saver = std::make_shared<CockpitSaver>(ex, doc, loaded);
    }
    corvelo::model::Applied edit(Operation op) { return saver->edit(std::move(op)); }
    void set(TableKind t, RowId id, const char* key, std::string value) { edit({SetCell{t, id, key, std::move(value)}}); }
    RowId add(TableKind t, corvelo::model::Cells cells = {}) { return edit({AddLine{t, std::move(cells)}}).made.front(); }
    const corvelo::model::Row* line(TableKind t, RowId id) const { return corvelo::model::find_row(doc.peek(), t, id); }
};

std::optional<Cockpit> on_disk() {
    auto doc = corvelo::model::cockpit_from_json(read_file(corvelo::model::cockpit_path()));
    return doc ? std::optional<Cockpit>(std::move(*doc)) : std::nullopt;
}

// Another writer's save: the whole file replaced by a rename, as every writer does.
void other_writer_saves(const Cockpit& c) { ASSERT_TRUE(corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(c))); }

// The assistant's call, in this process as the server runs it.
json assistant(std::string_view tool, const json& args) {
    auto r = corvelo::mcp::run_tool_and_save(tool, args, std::chrono::year_month_day{});
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? *r : json();
}

class Saver : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_DATA_HOME", dir.path().string());
        env.set("VELMORA_LIBRARY", (dir.path() / "library").string());
        corvelo::model::set_media_cache({});
    }
    void TearDown() override { corvelo::main::finish_pending_saves(); }
    bool settle(Window& w) { return ex.run_until([&] { return !w.saver->busy(); }); }
    // A window on the start document, saved once.
    std::unique_ptr<Window> open() {
        other_writer_saves(start_doc());
        auto w = std::make_unique<Window>(ex);
        w->saver->save();
        EXPECT_TRUE(settle(*w));
        return w;
    }
    fs::path folder() const { return dir.path() / "corvelo"; }

    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    platform::runtime::VirtualExecutor ex;
};

}  // namespace

TEST_F(Saver, TheFileIsTheWholeNewestDocumentAfterEveryKindOfChange) {
    auto w = open();
    const std::pair<const char*, Operation> changes[] = {
        {"one cell", {SetCell{TableKind::Contacts, 3, "name", "Paul Ré"}}},
        {"an added line", {AddLine{TableKind::Actions, {{"action", "Met"}}}}},
        {"a cell of the added line, with the contact rule", {SetCell{TableKind::Actions, 4, "contact", "2"}}},
        {"a duplicated line", {DuplicateLine{TableKind::Goals, 1}}},
        {"a removed line", {DeleteLine{TableKind::Contacts, 3}}},
        {"a follow-up moved on", {corvelo::model::PostponeFollowUp{TableKind::Contacts, 2, 7, std::chrono::year_month_day{}}}},
        {"an imported line", {corvelo::model::ImportLines{TableKind::Signals, fixture::csv_lines(TableKind::Signals, "Signal observed\nA tweet\n"), {}}}},
        {"an emptied cell", {SetCell{TableKind::Contacts, 2, "name", ""}}},
    };
    for (const auto& [what, op] : changes) {
        w->edit(op);
        const std::string expected = corvelo::model::cockpit_to_json(w->doc.peek());
        EXPECT_TRUE(ex.run_until([&] { return !w->saver->busy() && read_file(corvelo::model::cockpit_path()) == expected; }))
            << what;
    }
    EXPECT_EQ(w->line(TableKind::Actions, 4)->cells.at("contact"), "2");
}

TEST_F(Saver, KeysTypedWhileAJobRunsLandInOneLaterSave) {
    auto w = open();
    // Several keystrokes before the executor runs: each one differs in another place.
    for (const char* name : {"I", "In", "Ine", "Ines B"}) {
        w->set(TableKind::Contacts, 2, "name", name);
        w->set(TableKind::Goals, 1, "goal", std::string("Ship ") + name);
    }
    const std::string expected = corvelo::model::cockpit_to_json(w->doc.peek());
    EXPECT_TRUE(settle(*w));
    EXPECT_EQ(read_file(corvelo::model::cockpit_path()), expected);
    EXPECT_EQ(w->saver->problem().peek(), std::nullopt);
}

// Another writer saves after the window last read or wrote the file, then the window saves a
// change of its own: its operations run on the newer file, and the window takes the result.
TEST_F(Saver, TheWindowsOperationsRunOnTheFileAnotherWriterSavedInBetween) {
    struct Case {
        const char* what;
        std::function<void(Cockpit&)> theirs;
        std::function<void(Window&)> mine;
        std::function<void(Cockpit&)> expected;  // applied to the start document
    };
    auto set = [](Cockpit& c, TableKind t, RowId id, const char* key, const char* value) {
        corvelo::model::find_row(c, t, id)->cells.insert_or_assign(key, value);
    };
    const Case cases[] = {
        {"another line",
         [&](Cockpit& c) { set(c, TableKind::Contacts, 3, "stage", "Client"); },
         [](Window& w) { w.set(TableKind::Contacts, 2, "next", "Call"); },
         [&](Cockpit& c) {
             set(c, TableKind::Contacts, 3, "stage", "Client");
             set(c, TableKind::Contacts, 2, "next", "Call");
         }},
        {"another cell of the same line",
         [&](Cockpit& c) { set(c, TableKind::Contacts, 2, "stage", "Client"); },
         [](Window& w) { w.set(TableKind::Contacts, 2, "next", "Send the offer"); },
         [&](Cockpit& c) {
             set(c, TableKind::Contacts, 2, "stage", "Client");
             set(c, TableKind::Contacts, 2, "next", "Send the offer");
         }},
        {"the same cell: the later save, the window's, wins",
         [&](Cockpit& c) { set(c, TableKind::Goals, 1, "status", "Done"); },
         [](Window& w) { w.set(TableKind::Goals, 1, "status", "Doing"); },
         [&](Cockpit& c) { set(c, TableKind::Goals, 1, "status", "Doing"); }},
        {"a line added on each side: the window's takes the next id there",
         [](Cockpit& c) { c.contacts.push_back({4, {{"name", "Theirs"}}}); },
         [](Window& w) { w.set(TableKind::Actions, w.add(TableKind::Actions), "action", "Mine"); },
         [](Cockpit& c) {
             c.contacts.push_back({4, {{"name", "Theirs"}}});
             c.actions.push_back({5, {{"action", "Mine"}}});
         }},
        {"a line deleted there and edited here stays deleted",
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); },
         [](Window& w) { w.set(TableKind::Contacts, 3, "next", "Call"); },
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); }},
        {"a line deleted here and edited there stays deleted",
         [&](Cockpit& c) { set(c, TableKind::Contacts, 3, "next", "Call"); },
         [](Window& w) { w.edit({DeleteLine{TableKind::Contacts, 3}}); },
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); }},
        {"a contact deleted there that the window links: no link to a missing contact",
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); },
         [](Window& w) { w.edit({AddLine{TableKind::Actions, {{"action", "Met"}, {"contact", "3"}}}}); },
         [](Cockpit& c) {
             corvelo::model::delete_row(c, TableKind::Contacts, 3);
             c.actions.push_back({4, {{"action", "Met"}}});
         }},
        {"the contact rule runs on their stage: a client stays a client",
         [&](Cockpit& c) {
             set(c, TableKind::Contacts, 2, "stage", "Client");
             c.actions.push_back({4, {{"action", "Met"}, {"contact", "2"}, {"type", "Other"}}});
         },
         [](Window& w) { w.set(TableKind::Actions, 4, "type", "Call"); },
         [&](Cockpit& c) {
             set(c, TableKind::Contacts, 2, "stage", "Client");
             c.actions.push_back({4, {{"action", "Met"}, {"contact", "2"}, {"type", "Call"}}});
         }},
        {"lines that share an id keep their own cells",
         [](Cockpit& c) { c.goals.push_back({1, {{"goal", "Twin"}}}); },
         [](Window& w) { w.set(TableKind::Contacts, 2, "next", "Call"); },
         [&](Cockpit& c) {
             c.goals.push_back({1, {{"goal", "Twin"}}});
             set(c, TableKind::Contacts, 2, "next", "Call");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open();
        if (c.what == std::string_view("the contact rule runs on their stage: a client stays a client")) {
            // The window saw the action before the other writer moved the contact on.
            Cockpit seen = start_doc();
            seen.actions.push_back({4, {{"action", "Met"}, {"contact", "2"}, {"type", "Other"}}});
            other_writer_saves(seen);
            w = std::make_unique<Window>(ex);
        }
        Cockpit theirs = start_doc();
        c.theirs(theirs);
        other_writer_saves(theirs);
        c.mine(*w);
        ASSERT_TRUE(settle(*w));

        Cockpit expected = start_doc();
        c.expected(expected);
        EXPECT_EQ(on_disk(), expected);
        EXPECT_EQ(w->doc.peek(), expected) << "taken at once";
        EXPECT_EQ(w->saver->problem().peek(), std::nullopt);
    }
}

// The assistant adds a line while the window's "+ Goal" is on its way: the window's line takes
// the next id, and the typing, the delete and a link made afterwards follow it there.
TEST_F(Saver, AWindowLineThatTookAnotherIdIsTheOneItsLaterEditsReach) {
    auto w = open();
    RowId followed = 0;
    w->saver->on_renumbered([&](const corvelo::model::IdMap& m) { followed = m(4); });
    const json added = assistant("add_line", {{"table", "goals"}, {"cells", {{"goal", "The assistant's"}}}});
    ASSERT_EQ(added["id"], 4);
    const RowId mine = w->add(TableKind::Goals);
    ASSERT_EQ(mine, 4u) << "the window has not seen the file yet";
    w->set(TableKind::Goals, mine, "goal", "M");
    ex.run_until_idle();  // the save is on the lane
    // Typed while the save ran, and after it (at the id the line has now): both reach it.
    w->set(TableKind::Goals, mine, "goal", "Mi");
    ASSERT_TRUE(settle(*w));
    ASSERT_EQ(followed, 5u);
    EXPECT_EQ(corvelo::model::cell(*w->line(TableKind::Goals, 5), "goal"), "Mi");
    w->set(TableKind::Goals, followed, "goal", "Mine");
    const RowId contact = w->add(TableKind::Contacts, {{"name", "New contact"}});
    const RowId action = w->add(TableKind::Actions, {{"action", "Met"}});
    w->set(TableKind::Actions, action, "contact", corvelo::model::id_text(contact));
    ASSERT_TRUE(settle(*w));
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(corvelo::model::cell(*corvelo::model::find_row(*file, TableKind::Goals, 4), "goal"), "The assistant's");
    EXPECT_EQ(corvelo::model::cell(*corvelo::model::find_row(*file, TableKind::Goals, 5), "goal"), "Mine");
    EXPECT_EQ(corvelo::model::cell(*corvelo::model::find_row(*file, TableKind::Actions, action), "contact"),
              corvelo::model::id_text(contact));

    // The assistant adds a contact as the window links an action to its own new contact.
    assistant("add_line", {{"table", "contacts"}, {"cells", {{"name", "The assistant's contact"}}}});
    const RowId second = w->add(TableKind::Contacts, {{"name", "Mine too"}});
    w->set(TableKind::Actions, action, "contact", corvelo::model::id_text(second));
    w->edit({DeleteLine{TableKind::Goals, followed}});
    ASSERT_TRUE(settle(*w));
    file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, w->doc.peek());
    ASSERT_EQ(file->goals.size(), 2u) << "the deleted line is the window's, not the assistant's";
    EXPECT_EQ(corvelo::model::cell(file->goals[1], "goal"), "The assistant's");
    const auto* linked = corvelo::model::contact_by_id_text(*file, corvelo::model::cell(*corvelo::model::find_row(*file, TableKind::Actions, action), "contact"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(corvelo::model::cell(*linked, "name"), "Mine too");
}

// The assistant deletes the newest line, the one the window types in, and adds another: the
// new line gets another id, so the typing lands nowhere.
TEST_F(Saver, ALineTheAssistantDeletedGivesItsIdToNoNewLine) {
    auto w = open();
    assistant("delete_line", {{"table", "contacts"}, {"id", 3}});
    const json added = assistant("add_line", {{"table", "contacts"}, {"cells", {{"name", "New"}}}});
    const RowId theirs = added["id"].get<RowId>();
    EXPECT_GT(theirs, 3u) << "not the deleted line's id";
    w->set(TableKind::Contacts, 3, "name", "Paul typed");
    ASSERT_TRUE(settle(*w));
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(corvelo::model::find_row(*file, TableKind::Contacts, 3), nullptr);
    EXPECT_EQ(corvelo::model::cell(*corvelo::model::find_row(*file, TableKind::Contacts, theirs), "name"), "New");
    // And the window, having seen the assistant's line, gives a larger id after it is deleted.
    assistant("delete_line", {{"table", "contacts"}, {"id", theirs}});
    w->saver->look_again();
    ASSERT_TRUE(settle(*w));
    EXPECT_EQ(w->add(TableKind::Goals), theirs + 1);
}

// The window closes while a save that ran its operations on another writer's file is on the
// lane: the close takes that result, and what was typed since goes onto it.
TEST_F(Saver, ClosingWithAReplayedSaveOnTheLaneKeepsBothSides) {
    struct Case {
        const char* what;
        std::function<void(Cockpit&)> theirs;
    };
    const Case cases[] = {
        {"they deleted a line", [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 2); }},
        {"they deleted the last line", [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); }},
        {"they changed a cell", [](Cockpit& c) { c.goals[0].cells["status"] = "Done"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open();
        Cockpit theirs = start_doc();
        c.theirs(theirs);
        other_writer_saves(theirs);
        w->set(TableKind::Contacts, 3, "next", "Call");
        const RowId added = w->add(TableKind::Goals);
        w->set(TableKind::Goals, added, "goal", "Typed");
        ex.run_until_idle();  // the save is on the lane; the main loop does not come back to it
        w->set(TableKind::Goals, added, "goal", "Typed last");
        corvelo::main::finish_pending_saves();

        Cockpit expected = theirs;
        if (corvelo::model::Row* r = corvelo::model::find_row(expected, TableKind::Contacts, 3)) r->cells["next"] = "Call";
        expected.goals.push_back({4, {{"goal", "Typed last"}}});
        EXPECT_EQ(on_disk(), expected);
    }
}

TEST_F(Saver, TwoWindowsTypingInDifferentLinesKeepEveryKeyOfBoth) {
    other_writer_saves(start_doc());
    Window a(ex), b(ex);
    std::string typed_a, typed_b;
    for (int i = 0; i < 60; ++i) {
        typed_a += static_cast<char>('a' + i % 26);
        typed_b += static_cast<char>('A' + i % 26);
        a.set(TableKind::Contacts, 2, "next", typed_a);
        b.set(TableKind::Contacts, 3, "next", typed_b);
        // Now and then both jobs run before the next keys, now and then they pile up.
        if (i % 3 == 0) {
            ASSERT_TRUE(settle(a));
            ASSERT_TRUE(settle(b));
        }
        // The reload tick of each window.
        if (i % 7 == 0) {
            a.saver->look_again();
            b.saver->look_again();
        }
    }
    ASSERT_TRUE(settle(a));
    ASSERT_TRUE(settle(b));
    for (Window* w : {&a, &b}) w->saver->look_again();
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->contacts[0].cells["next"], typed_a);
    EXPECT_EQ(file->contacts[1].cells["next"], typed_b);
    EXPECT_EQ(a.doc.peek(), *file);
    EXPECT_EQ(b.doc.peek(), *file);
}

// Another program empties or cuts the file: the window's document is not lost. Its save (or
// its close) moves the broken file aside and writes the window's document; the assistant,
// which answered that it could not read the file, then works on that.
TEST_F(Saver, AFileAnotherProgramBrokeIsMovedAsideAndTheWindowsDocumentWritten) {
    const std::string whole = corvelo::model::cockpit_to_json(start_doc());
    struct Case {
        const char* what;
        std::string broken;
        bool assistant_first;
        bool by_close;
    };
    const Case cases[] = {
        {"emptied, then a key", "", false, false},
        {"cut, then the close", whole.substr(0, whole.size() / 2), false, true},
        {"emptied, the assistant calls, then the tick", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        auto w = open();
        w->set(TableKind::Goals, 1, "goal", "Ship it");
        ASSERT_TRUE(settle(*w));
        testsupport::write_file(corvelo::model::cockpit_path(), c.broken);
        if (c.assistant_first) {
            auto answer = corvelo::mcp::run_tool_and_save("overview", json::object(), std::chrono::year_month_day{});
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().rfind("Couldn't read " + corvelo::model::cockpit_path().string(), 0), 0u);
        }
        if (c.by_close) {
            w->set(TableKind::Goals, 1, "goal", "Ship it now");
            corvelo::main::finish_pending_saves();
        } else {
            w->saver->look_again();
            ASSERT_TRUE(settle(*w));
        }
        EXPECT_EQ(on_disk(), w->doc.peek());
        EXPECT_EQ(read_file(folder() / "cockpit.unreadable.json"), c.broken);
        if (!c.by_close) {
            EXPECT_EQ(w->saver->moved_aside().peek(), folder() / "cockpit.unreadable.json");
        }
        const json goals = assistant("list_lines", {{"table", "goals"}});
        EXPECT_EQ(goals["matching"], 1) << "the window's document, not a sample week";
    }
}

// Another program deletes the file: the window writes its document back at its next tick, so
// the assistant's next call runs on it and not on a sample week started in its place.
TEST_F(Saver, AFileDeletedUnderTheWindowIsWrittenBackBeforeTheAssistantCalls) {
    auto w = open();
    fs::remove(corvelo::model::cockpit_path());
    w->saver->look_again();
    ASSERT_TRUE(settle(*w));
    EXPECT_EQ(on_disk(), start_doc());
    assistant("add_line", {{"table", "goals"}, {"cells", {{"goal", "Theirs"}}}});
    w->saver->look_again();
    ASSERT_TRUE(settle(*w));
    ASSERT_EQ(w->doc.peek().goals.size(), 2u);
    EXPECT_EQ(corvelo::model::cell(w->doc.peek().goals[0], "goal"), "Ship");
    EXPECT_EQ(corvelo::model::cell(w->doc.peek().goals[1], "goal"), "Theirs");
    EXPECT_EQ(on_disk(), w->doc.peek());
}

// A writer stopped while it holds the lock: the window waits, then gives up without writing,
// keeps its change and says so; once the lock is free the next tick saves it.
TEST_F(Saver, AStoppedLockHolderHoldsTheSaveBackWithoutLosingIt) {
    auto w = open();
    std::optional<platform::os::FolderLock> stopped;
    stopped.emplace(folder(), std::chrono::milliseconds(0));
    ASSERT_TRUE(stopped->held());
    w->set(TableKind::Goals, 1, "goal", "Waited for");
    ASSERT_TRUE(ex.run_until([&] { return !w->saver->busy(); }, corvelo::model::kLockPatience + std::chrono::seconds(5)));
    EXPECT_EQ(w->saver->problem().peek(), corvelo::model::lock_not_had_text(EWOULDBLOCK));
    EXPECT_EQ(on_disk(), start_doc());
    EXPECT_TRUE(w->saver->unsaved());

    stopped.reset();
    w->saver->look_again();
    ASSERT_TRUE(settle(*w));
    EXPECT_EQ(on_disk(), w->doc.peek());
    EXPECT_EQ(corvelo::model::cell(w->doc.peek().goals[0], "goal"), "Waited for");
    EXPECT_EQ(w->saver->problem().peek(), std::nullopt);
}

// Another writer's file with the size and the file time of the window's own: the window keeps
// its file open, so the other file is another inode and is seen for what it is.
TEST_F(Saver, AnotherFileWithTheWindowsSizeAndFileTimeIsSeenAsChanged) {
    auto w = open();
    struct stat mine {};
    ASSERT_EQ(::stat(corvelo::model::cockpit_path().c_str(), &mine), 0);
    Cockpit theirs = start_doc();
    theirs.goals[0].cells["status"] = "To da";  // the same length
    other_writer_saves(theirs);
    const struct timespec times[2] = {mine.st_atim, mine.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, corvelo::model::cockpit_path().c_str(), times, 0), 0);
    w->set(TableKind::Contacts, 2, "next", "Call");
    ASSERT_TRUE(settle(*w));
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->goals[0].cells["status"], "To da");
    EXPECT_EQ(file->contacts[0].cells["next"], "Call");
}

// The data folder becomes a file (as a full disk would, every save fails), the assistant saves
// once the folder is back, and the window tries again at its next tick.
TEST_F(Saver, AFailedSaveThenAnotherWritersSaveThenRoomAgainKeepsBoth) {
    auto w = open();
    fs::rename(folder(), dir.path() / "away");
    testsupport::write_file(folder(), "in the way");
    w->set(TableKind::Contacts, 2, "next", "Typed while it failed");
    ASSERT_TRUE(settle(*w));
    ASSERT_TRUE(w->saver->problem().peek());
    EXPECT_EQ(w->saver->problem().peek()->rfind("Couldn't save ", 0), 0u);
    EXPECT_TRUE(w->saver->unsaved());

    fs::remove(folder());
    fs::rename(dir.path() / "away", folder());
    assistant("update_line", {{"table", "contacts"}, {"id", 3}, {"cells", {{"stage", "Client"}}}});

    w->saver->look_again();  // the tick tries the save again
    ASSERT_TRUE(settle(*w));
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->contacts[0].cells["next"], "Typed while it failed");
    EXPECT_EQ(file->contacts[1].cells["stage"], "Client");
    EXPECT_EQ(w->doc.peek(), *file);
    EXPECT_EQ(w->saver->problem().peek(), std::nullopt);
}

TEST_F(Saver, ClosingAfterAFailedSaveWithNoEditSinceSavesIt) {
    auto w = open();
    fs::rename(folder(), dir.path() / "away");
    testsupport::write_file(folder(), "in the way");
    w->set(TableKind::Goals, 1, "status", "Done");
    ASSERT_TRUE(settle(*w));
    ASSERT_TRUE(w->saver->unsaved());

    fs::remove(folder());
    fs::rename(dir.path() / "away", folder());
    corvelo::main::finish_pending_saves();
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->goals[0].cells["status"], "Done");
}

TEST_F(Saver, ClosingWhileSavesStillFailGivesUpAfterOneMoreTry) {
    auto w = open();
    fs::rename(folder(), dir.path() / "away");
    testsupport::write_file(folder(), "in the way");
    w->set(TableKind::Goals, 1, "status", "Done");
    testing::internal::CaptureStderr();
    corvelo::main::finish_pending_saves();  // returns: nothing waits for the folder to come back
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Couldn't save "), std::string::npos) << logged;
    EXPECT_EQ(read_file(folder()), "in the way");
}

TEST_F(Saver, JobsThatHoldEveryThreadOfTheBlockingPoolDoNotDelayASave) {
    other_writer_saves(start_doc());
    Window w(ex);
    // Imports stuck on files that never end, say: more than the pool has threads.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    std::vector<platform::runtime::BlockingHandle<std::monostate>> stuck;
    for (int i = 0; i < 8; ++i) stuck.push_back(platform::runtime::spawn_blocking([open] { open.wait(); }));
    w.set(TableKind::Goals, 1, "status", "Done");
    EXPECT_TRUE(ex.run_until([&] { return !w.saver->busy(); }, std::chrono::seconds(5)));
    EXPECT_EQ(on_disk(), w.doc.peek());
    gate->set_value();
    for (auto& h : stuck) EXPECT_TRUE(ex.run_until([&] { return h.is_finished(); }));
}
