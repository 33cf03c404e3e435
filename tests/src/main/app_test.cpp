// The window's root on the test host: loading, saving after every change, adopting a file
// another process wrote, following the media library, and the two storage problems it shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/os/error.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/webui/test_host.hpp"
#include "src/components/sheet/sheet_view.hpp"
#include "src/components/ui/edit.hpp"
#include "src/components/ui/ui.hpp"
#include "src/main/app.hpp"
#include "src/main/saving.hpp"
#include "src/main/window_exit.hpp"
#include "src/model/file_format.hpp"
#include "src/model/lines.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/temp_env.hpp"

namespace fs = std::filesystem;
using namespace platform::webui;
using namespace std::chrono;
using corvelo::main::CockpitState;
using corvelo::model::Cockpit;
using corvelo::model::TableKind;
using platform::runtime::Clock;
using testsupport::read_file;
using testsupport::write_file;

namespace {

// Posts dated 2025-03-04 in these tests fall between the start of the log on Monday and this day.
constexpr year_month_day kWednesday = 2025y / March / 5;  // the week of Monday 2025-03-03

// What the probe saw of the state, for the test to change it and look at it.
struct Seen {
    // Empty until the probe has rendered once; a test that builds its window without the probe
    // must not look in here.
    std::optional<CockpitState> cockpit;
    std::optional<corvelo::components::Ui> ui;
    int cockpit_renders = 0;
};
Seen seen;

// A component of its own, so that a library change renders this one again and leaves the probe's
// render count to speak for the document.
Node ItemsProbe(Scope& cx) {
    auto& items = use_context<appdeck::ui::library::LibraryItems>(cx);
    return span({cls("items")}, text(std::to_string(items.read().size())));
}

// Stands in the workspace's place: shows what the views would read from the three contexts.
Node Probe(Scope& cx) {
    auto& cockpit = use_context<CockpitState>(cx);
    auto& ui = use_context<corvelo::components::Ui>(cx);
    seen.cockpit = cockpit;
    seen.ui = ui;
    // Counts renders of this component, so an unchanged count shows that neither the document nor
    // the page was set to something new.
    ++seen.cockpit_renders;
    const Cockpit& doc = cockpit.read();
    // A copy of the handle, because the click handler captures it by value and outlives this
    // render.
    CockpitState state = cockpit;
    return div({cls("probe")}, span({cls("actions")}, text(std::to_string(doc.actions.size()))),
               span({cls("contacts")}, text(std::to_string(doc.contacts.size()))),
               component(ItemsProbe),
               span({cls("page")}, text(std::to_string(static_cast<int>(ui.page.read())))),
               button({cls("add"), on_click([state] {
                           // The change goes in as an operation, so a save can run it again on a
                           // file another writer has changed in the meantime.
                           corvelo::components::edit(state, {corvelo::model::AddLine{TableKind::Contacts, {{"name", "Typed in the window"}}}});
                       })},
                      text("+")));
}

// The program's own tree around the probe: loading, saving and the storage lines are the real
// ones.
Node ProbeApp(Scope& cx) { return corvelo::main::app_tree(cx, component(Probe)); }

// The actions' page as the workspace shows it.
Node ActionsApp(Scope& cx) {
    return corvelo::main::app_tree(
        cx, component(corvelo::components::sheet::SheetView, corvelo::components::sheet::SheetProps{TableKind::Actions}));
}

std::string video_json(const std::string& id, const std::string& title) {
    return fmt::format(R"({{"id":"{}","app":"reelwise","kind":"video","title":"{}","status":"ready","date":"2025-03-01"}})",
                       id, title);
}

// The default status and kind make a post that went out, which the window logs as an action. With
// "ready" and "video" the item shows in the library but is not logged.
std::string post_json(const std::string& id, const std::string& date, const std::string& status = "published",
                      const std::string& kind = "blog") {
    return fmt::format(R"({{"id":"{}","app":"quillora","kind":"{}","title":"Post {}","status":"{}","date":"{}"}})", id,
                       kind, id, status, date);
}

// Ids 1 and 2 are taken, so the next line added gets 3. The log's start is already set, so the
// window has nothing to fill in and a test can expect this document back byte for byte.
Cockpit two_contacts() {
    Cockpit c;
    c.contacts.push_back({1, {{"name", "Ines"}, {"stage", "Lead"}}});
    c.contacts.push_back({2, {{"name", "Paul"}, {"stage", "Client"}}});
    c.posts.since = "2025-03-03";
    return c;
}

class AppTest : public ::testing::Test {
protected:
    // The folders and the date must be in place before a window is built, since it loads its file
    // at the first render.
    void SetUp() override {
        env.set("XDG_DATA_HOME", (dir / "data").string());
        env.set("VELMORA_LIBRARY", library().string());
        Clock::get().set_today(kWednesday);
        seen = {};
    }
    void TearDown() override {
        // A save still on its way must not land in the next test's remembered bytes.
        corvelo::main::finish_pending_saves();
        // The window goes before the clock is given back, so it never meets the real date.
        host.reset();
        Clock::get().reset();
    }

    fs::path folder() const { return dir / "data" / "corvelo"; }
    fs::path file() const { return folder() / "cockpit.json"; }
    fs::path library() const { return dir / "library"; }
    // Needs a probe that has rendered. The reference follows the live document, so tests copy the
    // counts they compare before they change something.
    const Cockpit& state() const { return seen.cockpit->peek(); }

    // Returns once the saves made at start are on disk and finished. Tests whose file cannot be
    // read or written build the host themselves, because there the file would not come to match
    // the state.
    TestHost& open() {
        host = std::make_unique<TestHost>(component(ProbeApp));
        settle_saves(*host);
        idle();
        return *host;
    }
    // Waits (in real time: saves are written on the blocking pool) until the file holds the
    // state's printed form.
    bool settle_saves(TestHost& host) {
        // The state is printed anew at each turn, as it may still change while this waits. A
        // missing file or a folder in its place counts as not yet there. The result is false when
        // the wait runs out.
        return host.executor().run_until([&] {
            std::error_code ec;
            return fs::is_regular_file(file(), ec) && seen.cockpit &&
                   read_file(file()) == corvelo::model::cockpit_to_json(state());
        });
    }
    // Waits until no save is on its way, so that the next tick is not skipped for one.
    void idle() { ASSERT_TRUE(host->executor().run_until([] { return !corvelo::main::saves_pending(); })); }
    // A save replaces the file by a rename, which gives it another inode, so this shows a rewrite
    // even when the bytes are the same. A path that cannot be looked up gives 0.
    static ino_t inode(const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    std::unique_ptr<TestHost> host;
};

}  // namespace

TEST_F(AppTest, FirstStartShowsTheSampleWeekAndWritesItWithThePostLogStarted) {
    open();
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_GT(std::stoi(host->text(".contacts")), 0) << "the sample week";
    EXPECT_EQ(host->text(".page"), "5") << "the guide";
    // Derived from the fixed date: Wednesday 5 March gives Monday 3 March.
    EXPECT_EQ(state().posts.since, "2025-03-03") << "the second save at start carries the log's start";
    EXPECT_EQ(host->find(".storage-problem"), nullptr);
}

TEST_F(AppTest, EveryChangeIsSavedAndTheLatestOfSeveralWins) {
    open();
    const std::size_t before = state().contacts.size();
    // The clicks do not wait for a save in between, so the file has to end up with the sum of the
    // five and not with the state at one of them.
    for (int i = 0; i < 5; ++i) host->click(".add");
    ASSERT_TRUE(settle_saves(*host));
    auto on_disk = corvelo::model::cockpit_from_json(read_file(file()));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ(on_disk->contacts.size(), before + 5);
    EXPECT_EQ(*on_disk, state());
}

TEST_F(AppTest, BeforeTheProcessEndsTheChangesOnTheirWayAreWritten) {
    open();
    const std::size_t before = state().contacts.size();
    // Typed while "Installing…" shows, or just before the window closed: the exit follows at
    // once, without another turn of the main loop.
    for (int i = 0; i < 3; ++i) host->click(".add");
    corvelo::main::before_window_exit();
    // Read without waiting: the call above may return only when the changes are in the file.
    auto on_disk = corvelo::model::cockpit_from_json(read_file(file()));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ(on_disk->contacts.size(), before + 3);
    EXPECT_EQ(*on_disk, state());
}

TEST_F(AppTest, TheFileRewrittenWithTheWindowsOwnBytesChangesNothing) {
    open();
    const std::string bytes = read_file(file());
    const int renders = seen.cockpit_renders;
    write_file(file(), bytes);
    // Taken after the test's own write, so that a later difference can only come from the window.
    const ino_t written = inode(file());
    // The file is looked at every 1500 ms, so this covers three ticks.
    host->advance(milliseconds(4500));
    EXPECT_EQ(seen.cockpit_renders, renders);
    EXPECT_EQ(inode(file()), written) << "not written back";
}

TEST_F(AppTest, AnotherProcesssDocumentIsAdoptedAtTheNextTickAndWrittenBackOnceAsItWas) {
    open();
    const std::string theirs = corvelo::model::cockpit_to_json(two_contacts());
    host->advance(milliseconds(100));
    write_file(file(), theirs);
    const ino_t written = inode(file());
    // 100 + 1399 = 1499 ms since the window opened, one short of the tick; the single millisecond
    // further down reaches it.
    host->advance(milliseconds(1399));
    EXPECT_NE(host->text(".contacts"), "2") << "not before the tick";
    host->advance(milliseconds(1));
    EXPECT_EQ(host->text(".contacts"), "2");
    // The clock of the ticks stands still here; the save runs on another thread in real time, so
    // the test waits for the new inode.
    ASSERT_TRUE(host->executor().run_until([&] { return inode(file()) != written; }))
        << "the window saves the adopted document";
    EXPECT_EQ(read_file(file()), theirs) << "written back byte for byte";
    const ino_t back = inode(file());
    // Two more ticks: a window that took its own save for another writer's would go on adopting
    // and writing the file.
    host->advance(milliseconds(3000));
    EXPECT_EQ(inode(file()), back) << "once";
}

// A file cut short by another program is kept aside at the next tick and the window's document,
// which is whole, goes in its place; the window says where the file went.
TEST_F(AppTest, ACutFileIsKeptAsideAndTheWindowsDocumentWrittenInItsPlace) {
    open();
    const std::string theirs = corvelo::model::cockpit_to_json(two_contacts());
    const std::string mine = host->text(".contacts");
    // Half of the text is no complete JSON document, so it cannot be taken for a smaller cockpit.
    write_file(file(), theirs.substr(0, theirs.size() / 2));
    host->advance(milliseconds(1500));
    ASSERT_TRUE(settle_saves(*host));
    // The file can match before the save has ended. The save must end first, then the window must
    // settle, before the line about the moved file can be checked.
    idle();
    host->settle();
    EXPECT_EQ(host->text(".contacts"), mine);
    EXPECT_EQ(read_file(folder() / "cockpit.unreadable.json"), theirs.substr(0, theirs.size() / 2));
    EXPECT_EQ(host->text(".storage-moved .storage-problem-text"),
              fmt::format("Couldn't read {}; it was kept as {}. This window's cockpit was saved in its place.",
                          file().string(), (folder() / "cockpit.unreadable.json").string()));
    // The earlier trouble must leave nothing behind: a whole file is adopted at the next tick as
    // usual.
    write_file(file(), theirs);
    host->advance(milliseconds(1500));
    EXPECT_EQ(host->text(".contacts"), "2");
}

// The window's document is the only copy left: the next tick writes it back, before an
// assistant's call could find no file and start a sample week there.
TEST_F(AppTest, ADeletedFileIsWrittenBackAtTheNextTickAndChangesNothingShown) {
    open();
    const std::string mine = host->text(".contacts");
    // A tick is skipped while a save is on its way, and then the file would not be written back in
    // the time allowed below.
    idle();
    fs::remove(file());
    host->advance(milliseconds(1500));
    ASSERT_TRUE(settle_saves(*host));
    EXPECT_EQ(host->text(".contacts"), mine);
    host->click(".add");
    ASSERT_TRUE(settle_saves(*host));
    // One more than before the removal, so the document written back had kept its lines.
    EXPECT_EQ(corvelo::model::cockpit_from_json(read_file(file()))->contacts.size(), std::stoul(mine) + 1);
}

TEST_F(AppTest, APostThatWentOutIsLoggedOnceAndALibraryChangeWithNothingToLogTouchesNothing) {
    open();
    const std::size_t actions = state().actions.size();
    EXPECT_EQ(host->text(".items"), "0");
    write_file(library() / "p1.json", post_json("p1", "2025-03-04"));
    // Long enough for a library tick and well short of the file's 1500 ms, so what changes here
    // comes from the library.
    host->advance(milliseconds(800));
    EXPECT_EQ(host->text(".items"), "1");
    ASSERT_EQ(state().actions.size(), actions + 1);
    EXPECT_EQ(state().actions.back().cells.at("type"), "Post");
    EXPECT_EQ(state().actions.back().cells.at("media"), "p1");
    // The post's id has to reach the file together with its action, or a later start could log the
    // same post again.
    ASSERT_TRUE(settle_saves(*host));
    EXPECT_TRUE(state().posts.logged.contains("p1"));

    // Both marks are taken after the save, so the second library change is measured from a state
    // at rest.
    const ino_t saved = inode(file());
    const int renders = seen.cockpit_renders;
    write_file(library() / "v1.json", post_json("v1", "2025-03-04", "ready", "video"));
    host->advance(milliseconds(800));
    EXPECT_EQ(host->text(".items"), "2");
    EXPECT_EQ(seen.cockpit_renders, renders) << "the document was not touched";
    EXPECT_EQ(inode(file()), saved) << "nor the file";
}

TEST_F(AppTest, ALibraryChangeWhileTheFileChangedAdoptsTheFileAndAddsThePostsInOneStep) {
    open();
    // Both files are written before a tick, so the library's tick finds the document out of date
    // and has to take the newer one before it adds the post.
    write_file(file(), corvelo::model::cockpit_to_json(two_contacts()));
    write_file(library() / "p1.json", post_json("p1", "2025-03-04"));
    host->advance(milliseconds(800));  // the library's tick comes before the file's
    EXPECT_EQ(host->text(".contacts"), "2");
    // The other document has no actions, so the one counted here is the post.
    EXPECT_EQ(host->text(".actions"), "1");
    ASSERT_TRUE(settle_saves(*host));
    auto on_disk = corvelo::model::cockpit_from_json(read_file(file()));
    EXPECT_EQ(on_disk->contacts.size(), 2u);
    EXPECT_EQ(on_disk->actions.size(), 1u);
}

TEST_F(AppTest, AnUnreadableFileIsNeverReplacedAndSavingResumesOnceItIsAdopted) {
    fs::create_directories(file());  // a folder where the file should be: it cannot be read
    // Not opened through the helper, which waits for a regular file equal to the state and would
    // not find one here.
    host = std::make_unique<TestHost>(component(ProbeApp));
    const std::string line = fmt::format("Couldn't read {}: {}. Changes are not saved until it can be read.",
                                         file().string(), platform::os::os_error_text(EISDIR));
    EXPECT_GT(std::stoi(host->text(".contacts")), 0) << "the sample week";
    host->executor().run_until([&] { return host->find(".storage-problem") != nullptr; });
    EXPECT_EQ(host->text(".storage-problem"), line);
    // This line lives in the window alone and is dropped when the readable file is adopted: the
    // count is then 2, and 3 after the next click.
    host->click(".add");
    idle();
    // Two ticks pass, so neither the edit nor a retry may put a file in the folder's place.
    host->advance(milliseconds(3000));
    EXPECT_TRUE(fs::is_directory(file())) << "held back";
    EXPECT_EQ(host->text(".storage-problem"), line);

    fs::remove(file());
    write_file(file(), corvelo::model::cockpit_to_json(two_contacts()));
    host->advance(milliseconds(1500));
    EXPECT_EQ(host->text(".contacts"), "2") << "adopted";
    host->click(".add");
    ASSERT_TRUE(settle_saves(*host));
    idle();  // the file is in place before the save has ended (its folder is synced after)
    host->settle();
    EXPECT_EQ(host->find(".storage-problem"), nullptr);
    EXPECT_EQ(corvelo::model::cockpit_from_json(read_file(file()))->contacts.size(), 3u);
}

TEST_F(AppTest, AFailedSaveIsShownUntilALaterSaveSucceeds) {
    // With a plain file at the folder's path, the cockpit file cannot be created below it and the
    // first save fails.
    write_file(folder(), "a file where the data folder should be");
    host = std::make_unique<TestHost>(component(ProbeApp));
    host->executor().run_until([&] { return host->find(".storage-problem") != nullptr; });
    const std::string shown = host->text(".storage-problem");
    // Searching backwards from position 0 tests for a prefix; the reason given by the system
    // follows it and is left open.
    EXPECT_EQ(shown.rfind(fmt::format("Couldn't save {}: ", file().string()), 0), 0u) << shown;
    EXPECT_EQ(host->attr(".storage-problem", "role"), "alert");

    fs::remove(folder());
    // The obstacle is gone, but the line stays until a save succeeds, so a change is made to start
    // one.
    host->click(".add");
    ASSERT_TRUE(settle_saves(*host));
    idle();  // the file is in place before the save has ended (its folder is synced after)
    host->settle();
    EXPECT_EQ(host->find(".storage-problem"), nullptr);
}

TEST_F(AppTest, TheLayoutStartsWithBothWindowsClosedAndTheWorkspaceLast) {
    open();
    ASSERT_NE(host->find(".probe"), nullptr);
    EXPECT_EQ(host->find(".deck-set-actions"), nullptr);
    EXPECT_NE(std::find_if(host->scripts().begin(), host->scripts().end(),
                           [](const std::string& s) { return s.ends_with("deckSetLight(false);\n"); }),
              host->scripts().end())
        << "the theme starts dark";
    // The banner strip comes first, before the header, empty until something is on offer.
    ASSERT_NE(host->find(".deck-banners"), nullptr);
    // Matches come in document order, so the first of them tells which of the two stands higher on
    // the page.
    EXPECT_TRUE(host->find_all(".deck-banners, .deck-header")[0]->has_class("deck-banners"));
    EXPECT_EQ(host->count(".deck-banner"), 0u);
}

TEST_F(AppTest, TheSettingsWindowOpensFreshAndShowingAFileThatIsGoneDoesNothingVisible) {
    open();
    EXPECT_EQ(host->find(".deck-set-actions"), nullptr) << "closed at start";
    host->click(R"(button[title="Settings"])");
    ASSERT_NE(host->find(".deck-set-actions"), nullptr);
    // Time is not advanced after this, since the next tick would write the file back and the last
    // check would fail.
    fs::remove(file());
    const std::string before = host->html();
    host->click(".deck-set-btn");
    EXPECT_EQ(host->html(), before);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(AppTest, AFileMovedAsideIsNamedAboveTheWorkspaceUntilDismissed) {
    // Broken before the window starts, so there is no earlier document to keep and the line speaks
    // of the sample week instead of this window's cockpit.
    write_file(file(), "{\"goals\": [");
    open();
    const std::string line = fmt::format("Couldn't read {}; it was kept as {}. The sample week shows in its place.",
                                         file().string(), (folder() / "cockpit.unreadable.json").string());
    ASSERT_NE(host->find(".storage-moved"), nullptr);
    EXPECT_EQ(host->text(".storage-moved .storage-problem-text"), line);
    EXPECT_EQ(host->attr(".storage-moved", "role"), "alert");
    EXPECT_EQ(read_file(folder() / "cockpit.unreadable.json"), "{\"goals\": [");
    EXPECT_GT(std::stoi(host->text(".contacts")), 0) << "the sample week";
    // Three ticks go by with a good file in place; the line must still wait for the user to close
    // it.
    host->advance(milliseconds(4500));
    EXPECT_NE(host->find(".storage-moved"), nullptr) << "shown while the window is open";
    host->click(".storage-problem-close");
    EXPECT_EQ(host->find(".storage-moved"), nullptr);
    EXPECT_EQ(host->find(".storage-problem"), nullptr);
}

TEST_F(AppTest, AFileReadAsADocumentShowsNoMovedLine) {
    write_file(file(), corvelo::model::cockpit_to_json(two_contacts()));
    open();
    EXPECT_EQ(host->find(".storage-moved"), nullptr);
}

// The assistant adds a contact while the window adds one of its own, with the same new id:
// the window's line takes the next id, and the open editor follows it.
TEST_F(AppTest, AWindowLineThatTakesAnotherIdKeepsItsSelection) {
    write_file(file(), corvelo::model::cockpit_to_json(two_contacts()));
    open();
    Cockpit theirs = two_contacts();
    // Takes id 3, the same id the window will give, because the window has not seen this document
    // yet.
    corvelo::model::add_row(theirs, TableKind::Contacts, {{"name", "Added by the assistant"}});
    // No time passes before the click below, so the window still works on the older document.
    ASSERT_TRUE(corvelo::model::write_cockpit_bytes(corvelo::model::cockpit_to_json(theirs)));
    const corvelo::components::Ui ui = *seen.ui;
    ui.show_page(corvelo::components::Page::Contacts);
    host->click(".add");
    ASSERT_EQ(state().contacts.back().id, 3u);
    // Selected while the line still has id 3. The save then runs the add on the newer file, where
    // 3 is taken, so the line becomes 4 and the selection has to move with it.
    ui.selected.set(corvelo::model::RowId(3));
    ASSERT_TRUE(settle_saves(*host));
    idle();
    ASSERT_EQ(state().contacts.size(), 4u);
    EXPECT_EQ(state().contacts[2].cells.at("name"), "Added by the assistant");
    EXPECT_EQ(state().contacts[2].id, 3u);
    EXPECT_EQ(state().contacts[3].cells.at("name"), "Typed in the window");
    EXPECT_EQ(state().contacts[3].id, 4u);
    EXPECT_EQ(ui.selected.peek(), corvelo::model::RowId(4));
}

TEST_F(AppTest, TheGridAndTheSearchFollowARenamedThenRemovedLibraryItemAtOnce) {
    Cockpit c;
    c.actions.push_back({1, {{"action", "Sent the teaser"}, {"media", "v1"}}});
    c.posts.since = "2025-03-03";
    write_file(file(), corvelo::model::cockpit_to_json(c));
    write_file(library() / "v1.json", video_json("v1", "Launch teaser"));
    // The probe is not in this tree, so the state helpers cannot be used and the checks go by what
    // the page shows.
    host = std::make_unique<TestHost>(component(ActionsApp));
    const char* media_cell = "tr.row td:nth-child(5)";
    // The titles of the lines shown.
    auto shown = [&] {
        // The titles are joined without a separator: an empty result means no line matched, and
        // with one action the result is exactly its title.
        std::string titles;
        for (auto* n : host->find_all("tr.row .row-open")) titles += n->text();
        return titles;
    };
    EXPECT_EQ(host->text(media_cell), "Launch teaser") << "at the first render";

    struct Step {
        const char* what;
        std::optional<std::string> title;  // none: the item is removed
        std::string cell;
        std::string finds_it;  // the old title's words, searched for while the library changes
        std::string misses_it;
    };
    // The order matters: the words that find the line after the rename are the ones that must stop
    // finding it after the removal. The text shown for a missing item can be searched as well.
    const Step steps[] = {
        {"renamed", "Teaser, final cut", "Teaser, final cut", "final cut", "launch"},
        {"removed", std::nullopt, "No longer in the library", "no longer", "final cut"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Typed before the library changes, so the filter is already active and must be worked out
        // again without another key.
        host->input(".search", step.misses_it);
        ASSERT_EQ(shown(), "Sent the teaser") << "found by its title before the change";
        if (step.title)
            write_file(library() / "v1.json", video_json("v1", *step.title));
        else
            fs::remove(library() / "v1.json");
        host->advance(appdeck::ui::library::kLibraryTick);
        EXPECT_EQ(shown(), "") << "the old title no longer finds it";
        host->input(".search", step.finds_it);
        EXPECT_EQ(shown(), "Sent the teaser");
        // The filter is cleared so that the cell is checked on the unfiltered table and the next
        // step starts from there.
        host->input(".search", "");
        EXPECT_EQ(host->text(media_cell), step.cell);
    }
}
