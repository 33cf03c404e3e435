// The window's saver: whatever changed, the file ends up as the whole newest document, and a
// change another writer saved in between is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/runtime/blocking.hpp"
#include "platform/runtime/executor.hpp"
#include "src/main/saving.hpp"
#include "src/mcp/cycle.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"
#include "src/model/storage.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

namespace fs = std::filesystem;
using corvelo::main::CockpitSaver;
using corvelo::model::Cockpit;
using corvelo::model::TableKind;
using platform::webui::Signal;
using testsupport::read_file;

namespace {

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
    // A change in the window, handed to the saver as the save effect does.
    void change(const std::function<void(Cockpit&)>& f) {
        {
            auto w = doc.write();
            f(*w);
        }
        saver->save(doc.peek());
    }
};

std::optional<Cockpit> on_disk() {
    auto doc = corvelo::model::cockpit_from_json(read_file(corvelo::model::cockpit_path()));
    return doc ? std::optional<Cockpit>(std::move(*doc)) : std::nullopt;
}

// Another writer's save: the whole file replaced by a rename, as every writer does.
void other_writer_saves(const Cockpit& c) { ASSERT_TRUE(corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(c))); }

class Saver : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_DATA_HOME", dir.path().string());
        env.set("VELMORA_LIBRARY", (dir.path() / "library").string());
        corvelo::model::set_media_cache({});
    }
    void TearDown() override { corvelo::main::finish_pending_saves(); }
    bool settle(Window& w) { return ex.run_until([&] { return !w.saver->busy(); }); }
    fs::path folder() const { return dir.path() / "corvelo"; }

    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    platform::runtime::VirtualExecutor ex;
};

}  // namespace

TEST_F(Saver, TheFileIsTheWholeNewestDocumentAfterEveryKindOfChange) {
    other_writer_saves(start_doc());
    Window w(ex);
    const std::pair<const char*, std::function<void(Cockpit&)>> changes[] = {
        {"nothing (the first save)", [](Cockpit&) {}},
        {"one cell", [](Cockpit& c) { c.contacts[1].cells["name"] = "Paul Ré"; }},
        {"two lines in two tables", [](Cockpit& c) {
             c.goals[0].cells["status"] = "Done";
             c.contacts[0].cells["next"] = "Call";
         }},
        {"an added line", [](Cockpit& c) { corvelo::model::add_row(c, TableKind::Actions, {{"action", "Met"}}); }},
        {"a cell of the added line", [](Cockpit& c) { c.actions[0].cells["result"] = "Good"; }},
        {"a removed line", [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 2); }},
        {"the post log", [](Cockpit& c) { c.posts.since = "2025-03-03"; }},
        {"an emptied cell", [](Cockpit& c) { c.contacts[0].cells["name"] = ""; }},
    };
    for (const auto& [what, change] : changes) {
        w.change(change);
        const std::string expected = corvelo::model::cockpit_to_json(w.doc.peek());
        EXPECT_TRUE(ex.run_until([&] {
            return !w.saver->busy() && read_file(corvelo::model::cockpit_path()) == expected;
        })) << what;
    }
}

TEST_F(Saver, ChangesHandedOverWhileAJobRunsMergeIntoOneLaterSave) {
    other_writer_saves(start_doc());
    Window w(ex);
    w.change([](Cockpit&) {});
    // Several keystrokes before the executor runs: each one differs in another place.
    for (const char* name : {"I", "In", "Ine", "Ines B"}) {
        w.change([&](Cockpit& c) {
            c.contacts[0].cells["name"] = name;
            c.goals[0].cells["goal"] = std::string("Ship ") + name;
        });
    }
    const std::string expected = corvelo::model::cockpit_to_json(w.doc.peek());
    EXPECT_TRUE(settle(w));
    EXPECT_EQ(read_file(corvelo::model::cockpit_path()), expected);
    EXPECT_EQ(w.saver->problem().peek(), std::nullopt);
}

// Another writer saves after the window last read or wrote the file, then the window saves a
// change of its own: the file and the window end up with both.
TEST_F(Saver, AChangeAnotherWriterSavedInBetweenIsKeptBesideTheWindowsOwn) {
    struct Case {
        const char* what;
        std::function<void(Cockpit&)> theirs, mine;
        std::function<void(Cockpit&)> expected;  // applied to the start document
    };
    auto set = [](Cockpit& c, TableKind t, std::size_t i, const char* key, const char* value) {
        c.table(t)[i].cells.insert_or_assign(key, value);
    };
    const Case cases[] = {
        {"another line",
         [&](Cockpit& c) { set(c, TableKind::Contacts, 1, "stage", "Client"); },
         [&](Cockpit& c) { set(c, TableKind::Contacts, 0, "next", "Call"); },
         [&](Cockpit& c) {
             set(c, TableKind::Contacts, 1, "stage", "Client");
             set(c, TableKind::Contacts, 0, "next", "Call");
         }},
        {"another cell of the same line",
         [&](Cockpit& c) { set(c, TableKind::Contacts, 0, "stage", "Client"); },
         [&](Cockpit& c) { set(c, TableKind::Contacts, 0, "next", "Send the offer"); },
         [&](Cockpit& c) {
             set(c, TableKind::Contacts, 0, "stage", "Client");
             set(c, TableKind::Contacts, 0, "next", "Send the offer");
         }},
        {"the same cell: the later save, the window's, wins",
         [&](Cockpit& c) { set(c, TableKind::Goals, 0, "status", "Done"); },
         [&](Cockpit& c) { set(c, TableKind::Goals, 0, "status", "Doing"); },
         [&](Cockpit& c) { set(c, TableKind::Goals, 0, "status", "Doing"); }},
        {"a line added on each side with the same id: the window's takes the next",
         [](Cockpit& c) { corvelo::model::add_row(c, TableKind::Contacts, {{"name", "Theirs"}}); },
         [](Cockpit& c) { corvelo::model::add_row(c, TableKind::Actions, {{"action", "Mine"}}); },
         [](Cockpit& c) {
             c.contacts.push_back({4, {{"name", "Theirs"}}});
             c.actions.push_back({5, {{"action", "Mine"}}});
         }},
        {"a line deleted there and edited here stays deleted",
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); },
         [&](Cockpit& c) { set(c, TableKind::Contacts, 1, "next", "Call"); },
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); }},
        {"a line deleted here and edited there stays deleted",
         [&](Cockpit& c) { set(c, TableKind::Contacts, 1, "next", "Call"); },
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); },
         [](Cockpit& c) { corvelo::model::delete_row(c, TableKind::Contacts, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other_writer_saves(start_doc());
        Window w(ex);
        w.change([](Cockpit&) {});
        ASSERT_TRUE(settle(w));

        Cockpit theirs = start_doc();
        c.theirs(theirs);
        other_writer_saves(theirs);
        w.change(c.mine);
        ASSERT_TRUE(settle(w));

        Cockpit expected = start_doc();
        c.expected(expected);
        EXPECT_EQ(on_disk(), expected);
        EXPECT_EQ(w.doc.peek(), expected) << "adopted at once";
        EXPECT_EQ(w.saver->problem().peek(), std::nullopt);
        EXPECT_EQ(w.saver->look_again(), std::nullopt) << "nothing left to adopt";
    }
}

TEST_F(Saver, ANewerFileThatDoesNotReadHoldsTheSaveBackUntilItReads) {
    other_writer_saves(start_doc());
    Window w(ex);
    w.change([](Cockpit&) {});
    ASSERT_TRUE(settle(w));
    testsupport::write_file(corvelo::model::cockpit_path(), "{\"goals\": [");
    w.change([](Cockpit& c) { c.contacts[0].cells["next"] = "Call"; });
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(read_file(corvelo::model::cockpit_path()), "{\"goals\": [") << "held back";
    ASSERT_TRUE(w.saver->problem().peek());
    EXPECT_EQ(w.saver->problem().peek()->rfind("Couldn't read " + corvelo::model::cockpit_path().string() + ": ", 0), 0u);
    EXPECT_TRUE(w.saver->problem().peek()->ends_with(". Changes are not saved until it can be read."));

    Cockpit theirs = start_doc();
    theirs.goals[0].cells["status"] = "Done";
    other_writer_saves(theirs);
    EXPECT_EQ(w.saver->look_again(), std::nullopt) << "tried again, not adopted over the window's change";
    ASSERT_TRUE(settle(w));
    Cockpit expected = theirs;
    expected.contacts[0].cells["next"] = "Call";
    EXPECT_EQ(on_disk(), expected);
    EXPECT_EQ(w.doc.peek(), expected);
    EXPECT_EQ(w.saver->problem().peek(), std::nullopt);
}

TEST_F(Saver, TwoWindowsTypingInDifferentLinesKeepEveryKeyOfBoth) {
    other_writer_saves(start_doc());
    Window a(ex), b(ex);
    std::string typed_a, typed_b;
    for (int i = 0; i < 60; ++i) {
        typed_a += static_cast<char>('a' + i % 26);
        typed_b += static_cast<char>('A' + i % 26);
        a.change([&](Cockpit& c) { c.contacts[0].cells["next"] = typed_a; });
        b.change([&](Cockpit& c) { c.contacts[1].cells["next"] = typed_b; });
        // Now and then both jobs run before the next keys, now and then they pile up.
        if (i % 3 == 0) {
            ASSERT_TRUE(settle(a));
            ASSERT_TRUE(settle(b));
        }
        // The reload tick of each window.
        if (i % 7 == 0) {
            if (auto doc = a.saver->look_again()) a.doc.set(std::move(*doc));
            if (auto doc = b.saver->look_again()) b.doc.set(std::move(*doc));
        }
    }
    ASSERT_TRUE(settle(a));
    ASSERT_TRUE(settle(b));
    for (Window* w : {&a, &b})
        if (auto doc = w->saver->look_again()) w->doc.set(std::move(*doc));
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->contacts[0].cells["next"], typed_a);
    EXPECT_EQ(file->contacts[1].cells["next"], typed_b);
    EXPECT_EQ(a.doc.peek(), *file);
    EXPECT_EQ(b.doc.peek(), *file);
}

// The data folder becomes a file (as a full disk would, every save fails), the assistant saves
// once the folder is back, and the window tries again at its next tick.
TEST_F(Saver, AFailedSaveThenAnotherWritersSaveThenRoomAgainKeepsBoth) {
    other_writer_saves(start_doc());
    Window w(ex);
    w.change([](Cockpit&) {});
    ASSERT_TRUE(settle(w));

    fs::rename(folder(), dir.path() / "away");
    testsupport::write_file(folder(), "in the way");
    w.change([](Cockpit& c) { c.contacts[0].cells["next"] = "Typed while it failed"; });
    ASSERT_TRUE(settle(w));
    ASSERT_TRUE(w.saver->problem().peek());
    EXPECT_EQ(w.saver->problem().peek()->rfind("Couldn't save ", 0), 0u);
    EXPECT_TRUE(w.saver->unsaved());

    fs::remove(folder());
    fs::rename(dir.path() / "away", folder());
    auto answer = corvelo::mcp::run_tool_and_save(
        "update_line", {{"table", "contacts"}, {"id", 3}, {"cells", {{"stage", "Client"}}}}, std::chrono::year_month_day{});
    ASSERT_TRUE(answer) << answer.error();

    EXPECT_EQ(w.saver->look_again(), std::nullopt) << "the tick tries the save again";
    ASSERT_TRUE(settle(w));
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->contacts[0].cells["next"], "Typed while it failed");
    EXPECT_EQ(file->contacts[1].cells["stage"], "Client");
    EXPECT_EQ(w.doc.peek(), *file);
    EXPECT_EQ(w.saver->problem().peek(), std::nullopt);
}

TEST_F(Saver, ClosingAfterAFailedSaveWithNoEditSinceSavesIt) {
    other_writer_saves(start_doc());
    Window w(ex);
    w.change([](Cockpit&) {});
    ASSERT_TRUE(settle(w));
    fs::rename(folder(), dir.path() / "away");
    testsupport::write_file(folder(), "in the way");
    w.change([](Cockpit& c) { c.goals[0].cells["status"] = "Done"; });
    ASSERT_TRUE(settle(w));
    ASSERT_TRUE(w.saver->unsaved());

    fs::remove(folder());
    fs::rename(dir.path() / "away", folder());
    corvelo::main::finish_pending_saves();
    auto file = on_disk();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->goals[0].cells["status"], "Done");
}

TEST_F(Saver, ClosingWhileSavesStillFailGivesUpAfterOneMoreTry) {
    other_writer_saves(start_doc());
    Window w(ex);
    w.change([](Cockpit&) {});
    ASSERT_TRUE(settle(w));
    fs::rename(folder(), dir.path() / "away");
    testsupport::write_file(folder(), "in the way");
    w.change([](Cockpit& c) { c.goals[0].cells["status"] = "Done"; });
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
    w.change([](Cockpit& c) { c.goals[0].cells["status"] = "Done"; });
    EXPECT_TRUE(ex.run_until([&] { return !w.saver->busy(); }, std::chrono::seconds(5)));
    EXPECT_EQ(on_disk(), w.doc.peek());
    gate->set_value();
    for (auto& h : stuck) EXPECT_TRUE(ex.run_until([&] { return h.is_finished(); }));
}
