// Import CSV and Export CSV through dialogs answered by the test.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdio>

#include <deque>

#include "platform/dialogs/file_dialogs.hpp"
#include "src/components/sheet/csv_dialogs.hpp"
#include "src/model/csv_import.hpp"
#include "tests/src/components/sheet/fixture.hpp"
#include "tests/support/temp_env.hpp"

namespace {

using namespace corvelo::components::sheet;
using namespace sheet_fixture;
namespace dialogs = platform::dialogs;

// Answers each dialog with the next scripted path (none: cancel); with no answer left the
// dialog stays open until the test answers it.
struct ScriptedDialogs : dialogs::FileDialogs {
    // Taken from the front, one for each dialog. An entry of nullopt is a cancel, which is not the
    // same as an empty queue: that leaves the dialog open.
    std::deque<dialogs::Choice> answers;
    std::vector<std::string> asked;
    // The dialog left unanswered last. Holding it here lets a test answer it after the page that
    // asked has gone.
    std::shared_ptr<dialogs::Answer> open;
    // Counts the open dialogs that were abandoned by whoever asked, which is how a test sees that
    // a dialog was closed.
    int closed = 0;

    void answer(const std::shared_ptr<dialogs::Answer>& a) {
        if (answers.empty()) {
            open = a;
            // The callback holds a plain this, so this object must live at least as long as a
            // dialog it left open.
            a->on_abandon([this] { ++closed; });
            return;
        }
        // Copied and removed before give() is called, so a dialog asked for as a result of this
        // answer would take the following entry and not the same one again.
        auto next = answers.front();
        answers.pop_front();
        a->give(next);
    }
    // Gives, for example, "CSV: csv txt tsv", so a single string comparison covers the filter's
    // name, its extensions and their order.
    static std::string filter_text(const dialogs::FileFilter& f) {
        std::string s = f.name + ":";
        for (const auto& e : f.extensions) s += " " + e;
        return s;
    }
    void open_file(const dialogs::OpenRequest& r, std::shared_ptr<dialogs::Answer> a) override {
        asked.push_back("open " + r.title + " " + filter_text(r.filter));
        answer(a);
    }
    void save_file(const dialogs::SaveRequest& r, std::shared_ptr<dialogs::Answer> a) override {
        asked.push_back("save " + r.title + " " + r.proposed_name + " " + filter_text(r.filter));
        answer(a);
    }
};

// Puts the scripted dialogs in place for the length of one test and takes them out again, so no
// later test meets them. The fixture keeps its own pointer to script answers and to read what was
// asked.
struct CsvPage : ::testing::Test {
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    testsupport::TempDir dir;
    void SetUp() override { dialogs::set_file_dialogs(dialogs_); }
    void TearDown() override { dialogs::set_file_dialogs(nullptr); }

    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        testsupport::write_file(dir / name, bytes);
        return dir / name;
    }
    // Clicks Import CSV and waits until the task has reported (or the time runs out).
    void import(TestHost& h, World& w) {
        // The wait ends when the notice differs from this one. An import that reports the very
        // same sentence again would run out the five seconds, so callers start from a new World,
        // clear the notice or make sure that the next sentence differs.
        const auto before = w.ui.notice.peek();
        // Import CSV is the first of the small tool buttons and Export CSV the last, so a button
        // added at either end would break these helpers.
        h.click(*h.find_all(".filters-tools .btn-small").front());
        h.executor().run_until([&] { return w.ui.notice.peek() != before; }, std::chrono::seconds(5));
        h.settle();
    }
    // Clicks Export CSV (or answers its open dialog) and waits for the written file's notice.
    void export_csv(TestHost& h, World& w, const std::optional<dialogs::Choice>& answer = std::nullopt) {
        const auto before = w.ui.notice.peek();
        // With an answer, a dialog must already be open, since its pointer is used unchecked.
        // Without one, a path has to be scripted beforehand, or the click leaves the dialog open
        // and the wait runs out.
        if (answer) dialogs_->open->give(*answer);
        else h.click(*h.find_all(".filters-tools .btn-small").back());
        h.executor().run_until([&] { return w.ui.notice.peek() != before; }, std::chrono::seconds(5));
        h.settle();
    }
};

TEST_F(CsvPage, ImportReportsItsSentenceAndClearsFilterAndSearch) {
    struct Case {
        const char* what;
        TableKind table;
        std::string bytes;
        const char* notice;
        std::size_t lines_after;
    };
    Cockpit with_contacts;
    with_contacts.contacts = {line(1, {{"name", "Ann Lee"}}), line(2, {{"name", "Bo Chen"}})};
    // A row counts even when a cell is empty, as "C," does, and a file with only a heading is a
    // valid import of 0 lines. For contacts, Ann Lee and Bo Chen are already there, so only Cy Dee
    // is added: 2 + 1 = 3 lines after.
    const std::vector<Case> cases = {
        {"three goals", TableKind::Goals, "Goal,Status\nA,Done\nB,To do\nC,\n",
         "3 lines added to Weekly goals from in.csv.", 3},
        {"one goal", TableKind::Goals, "Goal\nA\n", "1 line added to Weekly goals from in.csv.", 1},
        {"a heading and nothing else", TableKind::Goals, "Goal\n", "0 lines added to Weekly goals from in.csv.", 0},
        {"two known contacts", TableKind::Contacts, "Name,Email\nAnn Lee,a@x\nBo Chen,b@x\nCy Dee,c@x\n",
         "1 line added to Contacts from in.csv; 2 left out, already among the contacts.", 3},
        {"no matching heading", TableKind::Goals, "Colour,Size\nred,3\n",
         "Nothing imported from in.csv. None of this file's columns match Weekly goals. Its first line should name them, "
         "for example: Week, Priority, Goal.",
         0},
        {"bad bytes become replacement characters", TableKind::Goals, "Goal\nCaf\xe9\n",
         "1 line added to Weekly goals from in.csv.", 1},
    };
    for (const auto& k : cases) {
        // A new World for each case, so the line counts start from a known table and no notice is
        // left over.
        World w(k.table == TableKind::Contacts ? with_contacts : Cockpit{});
        auto h = w.sheet(k.table);
        // Set beforehand so that the clearing can be seen. It is expected even when no column
        // matched, unlike the unreadable files further down, which leave both as they were.
        w.ui.filter.set("whatever");
        w.ui.search.set("something");
        h->settle();
        dialogs_->answers = {file("in.csv", k.bytes)};
        import(*h, w);
        EXPECT_EQ(w.ui.notice.peek(), k.notice) << k.what;
        EXPECT_EQ(w.cockpit.peek().table(k.table).size(), k.lines_after) << k.what;
        EXPECT_EQ(w.ui.filter.peek(), std::nullopt) << k.what;
        EXPECT_EQ(w.ui.search.peek(), "") << k.what;
        // The sentence has to be drawn on the page too, not only stored in the state.
        EXPECT_EQ(h->text(".notice > span"), k.notice) << k.what;
    }
    World w;
    auto h = w.sheet(TableKind::Goals);
    dialogs_->answers = {file("bad.csv", "Goal\nCaf\xe9\n")};
    import(*h, w);
    // The byte e9 followed by a line feed is not valid UTF-8. It is stored as U+FFFD, whose UTF-8
    // form is ef bf bd, and the rest of the cell is kept.
    EXPECT_EQ(corvelo::model::cell(w.cockpit.peek().goals.at(0), "goal"), "Caf\xef\xbf\xbd");
    EXPECT_EQ(dialogs_->asked.back(), "open Import into Weekly goals CSV: csv txt tsv");
}

TEST_F(CsvPage, CancellingEitherDialogChangesNothing) {
    World w(Cockpit{.goals = {line(1, {{"goal", "A"}})}});
    auto h = w.sheet(TableKind::Goals);
    w.ui.notice.set("earlier notice");
    w.ui.filter.set("Done");
    h->settle();
    // The first cancel is for the import dialog, the second for the export dialog.
    dialogs_->answers = {std::nullopt, std::nullopt};
    // Clicked directly and not through import(), which would wait its full five seconds for a
    // notice that a cancel doesn't bring.
    h->click(*h->find_all(".filters-tools .btn-small").front());
    h->click(*h->find_all(".filters-tools .btn-small").back());
    h->settle();
    // Shows that both dialogs were really asked for, so the unchanged state below comes from
    // cancelling and not from clicks that did nothing.
    EXPECT_EQ(dialogs_->asked.size(), 2u);
    EXPECT_EQ(w.ui.notice.peek(), "earlier notice");
    EXPECT_EQ(w.ui.filter.peek(), "Done");
    EXPECT_EQ(w.cockpit.peek().goals.size(), 1u);
}

TEST_F(CsvPage, AnUnreadableFileChangesNothingButTheNotice) {
    // A sparse file just above the limit: refused from its size, without a byte read.
    std::filesystem::resize_file(file("huge.csv", ""), corvelo::model::kMaxImportBytes + 1);
    const std::pair<std::string, std::string> cases[] = {
        {"gone.csv", "Nothing imported from gone.csv. The file could not be read: No such file or directory (os error 2)."},
        {"huge.csv", "Nothing imported from huge.csv. The file could not be read: it is larger than 256 MiB."},
    };
    World w(Cockpit{.goals = {line(1, {{"goal", "A"}})}});
    auto h = w.sheet(TableKind::Goals);
    for (const auto& [name, notice] : cases) {
        SCOPED_TRACE(name);
        w.ui.filter.set("Done");
        w.ui.search.set("a");
        h->settle();
        // gone.csv is never created, while huge.csv was sized above. The first fails with the
        // system's error and the second with the importer's own limit.
        dialogs_->answers = {dir / name};
        import(*h, w);
        EXPECT_EQ(w.ui.notice.peek(), notice);
        EXPECT_EQ(w.ui.filter.peek(), "Done");
        EXPECT_EQ(w.ui.search.peek(), "a");
        EXPECT_EQ(w.cockpit.peek().goals.size(), 1u);
        w.ui.notice.set(std::nullopt);
    }
}

TEST_F(CsvPage, ExportWritesTheTableAsItWasAtTheClick) {
    Cockpit c;
    c.contacts = {line(1, {{"name", "Ann"}, {"stage", "Lead"}}), line(2, {{"name", "Bo, Jr"}})};
    World w(c);
    auto h = w.sheet(TableKind::Contacts);
    h->click(*h->find_all(".filters-tools .btn-small").back());  // the dialog stays open
    ASSERT_TRUE(dialogs_->open);
    EXPECT_EQ(dialogs_->asked.back(), "save Export Contacts contacts.csv CSV: csv");
    // Changed between the click and the answer. The file must hold the table as it was at the
    // click, so this text may not turn up in it.
    w.cockpit.write()->contacts[0].cells["name"] = "Changed meanwhile";
    h->settle();
    const auto path = dir / "out.csv";
    export_csv(*h, w, path);
    EXPECT_EQ(w.ui.notice.peek(), "2 lines saved to " + path.string());
    const std::string written = testsupport::read_file(path);
    // The file starts with the UTF-8 byte order mark, three bytes long, so the heading is read
    // from offset 3.
    EXPECT_EQ(written.substr(0, 3), "\xef\xbb\xbf");
    // The newline's position counts from the start of the file, hence the 3 taken off to get the
    // length. The exact match also shows that the line ends in a bare line feed, since a carriage
    // return would be left in the text.
    EXPECT_EQ(written.substr(3, written.find('\n') - 3),
              "Name,Next step,Next follow-up,Stage,Who they are,Where I found them,Profile or website,Email,Notes");
    EXPECT_NE(written.find("Ann,"), std::string::npos);
    // The comma inside the name forces quotes; without them the name would read as two cells.
    EXPECT_NE(written.find("\"Bo, Jr\""), std::string::npos);
    EXPECT_EQ(written.find("Changed meanwhile"), std::string::npos);
}

TEST_F(CsvPage, AFailedWriteReportsThePathAndTheSystemsError) {
    World w(Cockpit{.goals = {line(1, {{"goal", "A"}})}});
    auto h = w.sheet(TableKind::Goals);
    // The folder "missing" is not created, so the file cannot be opened for writing there, and the
    // notice gives the system's reason after the full path.
    const auto path = dir / "missing" / "out.csv";
    dialogs_->answers = {path};
    export_csv(*h, w);
    EXPECT_EQ(dialogs_->asked.back(), "save Export Weekly goals weekly-goals.csv CSV: csv");
    EXPECT_EQ(w.ui.notice.peek(), "Could not save " + path.string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(w.cockpit.peek().goals.size(), 1u);
}

TEST_F(CsvPage, LeavingForTheGuideClosesAnOpenDialogAndWritesNothing) {
    World w(Cockpit{.goals = {line(1, {{"goal", "A"}})}});
    // The page is read inside the render function, so a change of page draws again. Going to the
    // guide replaces the sheet with an empty div, which ends the sheet's life and its pending
    // dialog with it.
    auto h = w.show([&] {
        return w.ui.page.read() == Page::Guide
                   ? platform::webui::div()
                   : platform::webui::component(SheetView, SheetProps{TableKind::Goals});
    });
    w.ui.page.set(Page::Goals);
    h->settle();
    h->click(*h->find_all(".filters-tools .btn-small").back());
    ASSERT_TRUE(dialogs_->open);
    // Checked before leaving, so the 1 below can only come from the change of page.
    EXPECT_EQ(dialogs_->closed, 0);
    w.ui.show_page(Page::Guide);
    h->settle();
    EXPECT_EQ(dialogs_->closed, 1);
    const auto path = dir / "late.csv";
    // The test still holds the answer and gives it after the sheet has gone. Such a late answer
    // must neither write a file nor raise a notice.
    dialogs_->open->give(path);
    h->settle();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(w.ui.notice.peek(), std::nullopt);
}

TEST_F(CsvPage, ATaskGoesOnAcrossTablePagesAndImportsIntoItsOwnTable) {
    World w;
    auto h = w.show([&] {
        // page_table yields a table for the table pages and nothing for the others, so going from
        // Goals to Signals keeps a sheet on screen and changes only its table.
        auto t = corvelo::components::page_table(w.ui.page.read());
        return t ? platform::webui::component(SheetView, SheetProps{*t}) : platform::webui::div();
    });
    w.ui.page.set(Page::Goals);
    h->settle();
    h->click(*h->find_all(".filters-tools .btn-small").front());
    ASSERT_TRUE(dialogs_->open);
    w.ui.show_page(Page::Signals);
    h->settle();
    // Given while Signals is showing. The lines still belong in Goals, the table whose button was
    // clicked.
    dialogs_->open->give(file("g.csv", "Goal\nA\n"));
    // Waits here by hand because the dialog is already open; import() would click the button
    // again.
    h->executor().run_until([&] { return w.ui.notice.peek().has_value(); }, std::chrono::seconds(5));
    h->settle();
    EXPECT_EQ(w.cockpit.peek().goals.size(), 1u);
    // The notice speaks of Weekly goals while the title below says Weak signals: the result is
    // reported on the page now shown.
    EXPECT_EQ(h->text(".notice > span"), "1 line added to Weekly goals from g.csv.");
    EXPECT_EQ(h->text(".col-title"), "Weak signals");
}

TEST_F(CsvPage, APipeADeviceOrAFolderIsAnsweredAtOnceAndNothingWaitsOnIt) {
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);  // no writer: a read would wait for good
    std::filesystem::create_directories(dir / "folder.csv");
    // A listening socket: opening it would fail with a misleading "No such device or address".
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (dir / "socket.csv").c_str());
    // Binding creates the socket's entry in the folder under the .csv name, which is what gets
    // picked below.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(sock, 1), 0);
    const std::string not_regular = "it is not a regular file (a pipe, a device or a socket)";
    struct Case {
        std::filesystem::path path;
        std::string import_notice, export_notice;
    };
    // An import notice gives just the file name, so /dev/zero becomes "zero", while an export
    // notice gives the whole path. The folder is refused with the system's own error and not with
    // the shared sentence.
    const std::vector<Case> cases = {
        {dir / "pipe.csv", "Nothing imported from pipe.csv. The file could not be read: " + not_regular + ".",
         "Could not save " + (dir / "pipe.csv").string() + ": " + not_regular},
        {"/dev/zero", "Nothing imported from zero. The file could not be read: " + not_regular + ".",
         "Could not save /dev/zero: " + not_regular},
        {dir / "socket.csv", "Nothing imported from socket.csv. The file could not be read: " + not_regular + ".",
         "Could not save " + (dir / "socket.csv").string() + ": " + not_regular},
        {dir / "folder.csv", "Nothing imported from folder.csv. The file could not be read: Is a directory (os error 21).",
         "Could not save " + (dir / "folder.csv").string() + ": Is a directory (os error 21)"},
    };
    World w(Cockpit{.goals = {line(1, {{"goal", "A"}})}});
    auto h = w.sheet(TableKind::Goals);
    // More refused picks than the blocking pool has threads: none of them holds one.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path.string());
            // The answer is scripted anew before each step because each dialog uses one up. Import
            // and export sentences differ, so each wait sees the notice change without a reset in
            // between.
            dialogs_->answers = {c.path};
            import(*h, w);
            EXPECT_EQ(w.ui.notice.peek(), c.import_notice);
            dialogs_->answers = {c.path};
            export_csv(*h, w);
            EXPECT_EQ(w.ui.notice.peek(), c.export_notice);
        }
    }
    EXPECT_EQ(w.cockpit.peek().goals.size(), 1u);
    // An export replaces an old file whole, so a refused one must be shown to have left the pipe
    // and the socket in place.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.csv"));
    EXPECT_TRUE(std::filesystem::is_socket(dir / "socket.csv"));
    ::close(sock);
    // An ordinary import still goes through after 16 refusals: four paths, each imported and
    // exported, in two rounds.
    dialogs_->answers = {file("in.csv", "Goal\nB\n")};
    import(*h, w);
    EXPECT_EQ(w.ui.notice.peek(), "1 line added to Weekly goals from in.csv.");
    EXPECT_EQ(w.cockpit.peek().goals.size(), 2u);
}

TEST_F(CsvPage, ExportReplacesAnOldFileWholeAndKeepsALinkAndAPrivateMode) {
    World w(Cockpit{.goals = {line(1, {{"goal", "A"}})}});
    auto h = w.sheet(TableKind::Goals);
    const auto real = file("real.csv", "old bytes");
    std::filesystem::create_symlink(real, dir / "link.csv");
    std::filesystem::create_directories(dir / "synced");
    // The target is relative, so it counts from the folder of the link, and it doesn't exist yet.
    // The export has to create it inside synced.
    std::filesystem::create_symlink("synced/not-yet.csv", dir / "dangling.csv");
    ::chmod(file("private.csv", "old contacts").c_str(), 0600);
    namespace fs = std::filesystem;
    struct Case {
        std::string chosen, written;
        fs::perms mode;
    };
    // The permissions a plain new file gets here depend on the process's umask, so they are read
    // from a sample and not written down as a number.
    const fs::perms usual = fs::status(file("usual.csv", "")).permissions() & fs::perms::all;
    // For the links, chosen is the link and written the file behind it that must receive the
    // bytes. The private file is its own target and has to keep 0600, even though a newly made
    // file would get the usual mode.
    const Case cases[] = {
        {"link.csv", "real.csv", usual},
        {"dangling.csv", "synced/not-yet.csv", usual},
        {"private.csv", "private.csv", fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs_->answers = {dir / c.chosen};
        export_csv(*h, w);
        EXPECT_EQ(w.ui.notice.peek(), "1 lines saved to " + (dir / c.chosen).string());
        // "Week," is from the heading line, so finding it in the target shows that the new content
        // arrived there.
        EXPECT_NE(testsupport::read_file(dir / c.written).find("Week,"), std::string::npos);
        EXPECT_EQ(fs::status(dir / c.written).permissions() & fs::perms::all, c.mode);
        w.ui.notice.set(std::nullopt);
    }
    // Had the export put a new file over the chosen path itself, the link would now be a regular
    // file.
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    // Lists the folder to show that the exports leave no helper file behind beside their targets.
    // The names are sorted because a directory iterator gives them in no set order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.csv", "link.csv", "private.csv", "real.csv", "synced",
                                               "usual.csv"}));
}

}  // namespace
