/*
 * Checks how CSV text becomes rows of a cockpit's tables, from picking the delimiter and the
 * heading record to the cells each new row ends up with. Each import starts from a Cockpit built
 * in the test, gives import_rows_from_csv a table, a text and a fixed day, and looks at the
 * returned counts or error and at the rows now in the tables. Where the sentence for the user
 * matters, the result also goes through import_report_text. One test sets state outside the
 * cockpit, the media cache, which it fills before the import and empties after it.
 */
#include <gtest/gtest.h>

#include "src/model/csv_import.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"

namespace {

using namespace corvelo::model;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Passed in place of the real date, so that the expected defaults stay put: an empty date becomes
// 2025-03-10 and a missing week becomes W11, the ISO week that starts on this Monday.
const Day today{year{2025}, month{3}, day{10}};

// The row is read back from the end of its table once add_row has taken the cells. Adding to the
// same table again can move its rows, so don't keep the reference past the next add.
Row& add(Cockpit& c, TableKind t, Cells cells) {
    add_row(c, t, std::move(cells));
    return c.table(t).back();
}

// The first number is the rows added, the second the contacts left out because their name was
// already known. Leaving out the second still checks something: that nothing was skipped.
ImportCounts counts(std::uint64_t added, std::uint64_t skipped = 0) { return {added, skipped}; }

// The heading comes only after two byte order marks, a notes line, a quoted paragraph with commas
// in it and a blank line, so the import has to pass over all of these to find it.
TEST(CsvImport, ConnectionsExport) {
    Cockpit c;
    add(c, TableKind::Goals, {{"goal", "g"}});                     // id 1
    add(c, TableKind::Contacts, {{"name", "  ZAZ zirozori "}});  // id 2: already known
    // Of the six records below the heading, Zaz Zirozori matches the contact already there and the
    // second Mira Lund matches the one added earlier from this same text, which makes 2 skipped.
    // The record of bare commas gives no row and is counted on neither side. Mira, Okafor and Tess
    // are the 3 added.
    const std::string text =
        "\xEF\xBB\xBF\xEF\xBB\xBFNotes:\r\n"
        "\"When exporting your connection data, you may notice that some of the email addresses are missing. "
        "You will ONLY see email addresses for connections who have allowed their connections to see or "
        "download their email address using this setting https://www.example.com/psettings/privacy/email. "
        "You can learn more here https://www.example.com/help\"\r\n"
        "\r\n"
        "First Name,Last Name,URL,Email Address,Company,Position,Connected On\r\n"
        "Zaz,Zirozori,https://www.example.com/in/zaz,,Acme,Engineer,03 Sep 2025\r\n"
        "Mira,Lund,https://www.example.com/in/mira,mira@example.com,\"Lund, Berg & Co\",Founder,01 Sep 2025\r\n"
        ",Okafor,https://www.example.com/in/okafor,,,\"Head of \"\"Growth\"\"\",31 Aug 2025\r\n"
        ",,,,,,\r\n"
        "Mira,Lund,https://www.example.com/in/mira-2,,Other,Other,01 Sep 2025\r\n"
        "Tess,,,,Solo,,\r\n";
    auto out = import_rows_from_csv(c, TableKind::Contacts, text, today);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, counts(3, 2));
    ASSERT_EQ(c.contacts.size(), 4u);
    // Company and Position both feed the about cell and are joined by a middle dot between spaces,
    // while the comma inside the quoted company stays. Connected On matches no column and is
    // dropped; the stage is a default. The id is 3 because the goal took 1 and the first contact
    // 2.
    const Cells mira = {{"about", "Lund, Berg & Co \xC2\xB7 Founder"},
                        {"email", "mira@example.com"},
                        {"link", "https://www.example.com/in/mira"},
                        {"name", "Mira Lund"},
                        {"stage", "Lead"}};
    EXPECT_EQ(c.contacts[1], (Row{3, mira}));
    // Without a first name the last name stands alone, with no leading space, and without a
    // company the position stands alone, with no dot. Each doubled quote inside the quoted field
    // becomes one, and the empty email leaves no cell at all.
    const Cells okafor = {{"about", "Head of \"Growth\""},
                          {"link", "https://www.example.com/in/okafor"},
                          {"name", "Okafor"},
                          {"stage", "Lead"}};
    EXPECT_EQ(c.contacts[2], (Row{4, okafor}));
    EXPECT_EQ(c.contacts[3], (Row{5, {{"about", "Solo"}, {"name", "Tess"}, {"stage", "Lead"}}}));
    EXPECT_EQ(import_report_text(TableKind::Contacts, "Connections.csv", out),
              "3 lines added to Contacts from Connections.csv; 2 left out, already among the contacts.");
}

TEST(CsvImport, DelimiterChoice) {
    struct Case {
        const char* name;
        TableKind table;
        std::string text;
        std::vector<Cells> want;
    };
    // The delimiter whose reading names more columns is taken. Read with commas, "Name;Email" is a
    // single unknown heading; read with semicolons it gives name and email, so the comma in "Zaz,
    // Jr" stays part of the cell. In the last case the comma reading finds two columns, and the
    // quotes keep the semicolon as text.
    const Case cases[] = {
        {"semicolon", TableKind::Contacts, "Name;Email\nZaz, Jr;z@x.org\n",
         {{{"email", "z@x.org"}, {"name", "Zaz, Jr"}, {"stage", "Lead"}}}},
        {"tab", TableKind::Contacts, "Name\tE-mail\tBirthday\nMira\tm@x.org\t1990\n",
         {{{"email", "m@x.org"}, {"name", "Mira"}, {"stage", "Lead"}}}},
        // One named column and no other delimiter: every tie goes to the later delimiter, so the
        // tab reading keeps whole lines, commas and semicolons included.
        {"one column", TableKind::Questions, "Question\nWho pays, and when?\nWhy; really\n",
         {{{"question", "Who pays, and when?"}, {"status", "To clarify"}},
          {{"question", "Why; really"}, {"status", "To clarify"}}}},
        {"comma wins with more columns", TableKind::Signals, "Signal observed,Importance\n\"a;b\",high\n",
         {{{"date", "2025-03-10"}, {"importance", "High"}, {"signal", "a;b"}}}},
    };
    for (const auto& cs : cases) {
        Cockpit c;
        auto out = import_rows_from_csv(c, cs.table, cs.text, today);
        ASSERT_TRUE(out) << cs.name;
        std::vector<Cells> got;
        for (const auto& r : c.table(cs.table)) got.push_back(r.cells);
        EXPECT_EQ(got, cs.want) << cs.name;
    }
}

TEST(CsvImport, HeadingSearch) {
    // Each line is a record of two fields that name no column, so n is the number of records ahead
    // of the heading. With 19 the heading is the twentieth record and is still found; with 20 it
    // lies just outside the search.
    auto notes = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "note " + std::to_string(i) + ",nothing here\n";
        return s;
    };
    {
        Cockpit c;
        auto out = import_rows_from_csv(c, TableKind::Contacts, notes(4) + "Name\nAda\nBo\n", today);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, counts(2));
        EXPECT_EQ(c.contacts.size(), 2u);
    }
    {
        Cockpit c;
        auto out = import_rows_from_csv(c, TableKind::Contacts, notes(19) + "Name\nAda\n", today);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, counts(1));
    }
    {  // the heading on the twenty-first record is not looked at
        Cockpit c;
        auto out = import_rows_from_csv(c, TableKind::Contacts, notes(20) + "Name\nAda\n", today);
        ASSERT_FALSE(out);
        EXPECT_EQ(c, Cockpit{});
    }
    {  // equal scores: the earlier record is the heading, and the later one is imported as data
        Cockpit c;
        // Each of the first two records names one column, a tie at 1. The wrong choice would show
        // up as a single row with an email and no name.
        auto out = import_rows_from_csv(c, TableKind::Contacts, "Name\nEmail\nx\n", today);
        ASSERT_TRUE(out);
        ASSERT_EQ(c.contacts.size(), 2u);
        EXPECT_EQ(cell(c.contacts[0], "name"), "Email");
    }
    {  // a later record naming more columns wins
        Cockpit c;
        // The first record names one column and the second two. The count of 1 also shows that the
        // record above the chosen heading is dropped and doesn't become a contact called Name.
        auto out = import_rows_from_csv(c, TableKind::Contacts, "Name,x\nName,Email\nAda,a@x\n", today);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, counts(1));
        EXPECT_EQ(cell(c.contacts[0], "email"), "a@x");
    }
}

TEST(CsvImport, NoHeadingFailsAndChangesNothing) {
    struct Case {
        TableKind table;
        std::string text;
        std::string sentence;
    };
    // An empty text and one of blank lines have no record that could name a column, so they fail
    // with the same kind of sentence as a file of unknown headings. Its example columns depend on
    // the table.
    const Case cases[] = {
        {TableKind::Contacts, "Birthday,Shoe size\n1990,42\n",
         "None of this file's columns match Contacts. Its first line should name them, for example: Name, Next "
         "step, Next follow-up."},
        {TableKind::Actions, "", "None of this file's columns match Field progress. Its first line should name "
                                 "them, for example: Date, Action taken, Type of action."},
        {TableKind::Goals, "\n\r\n\n", "None of this file's columns match Weekly goals. Its first line should name "
                                       "them, for example: Week, Priority, Goal."},
    };
    for (const auto& cs : cases) {
        Cockpit c;
        // With a row already in place, the comparison after the import would notice a row that was
        // lost or altered as well as one that was added.
        add(c, TableKind::Contacts, {{"name", "Ada"}});
        const Cockpit before = c;
        auto out = import_rows_from_csv(c, cs.table, cs.text, today);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), cs.sentence);
        EXPECT_EQ(c, before);
        EXPECT_EQ(import_report_text(cs.table, "x.csv", out), "Nothing imported from x.csv. " + cs.sentence);
    }
}

// The part about contacts left out appears only when something was skipped, and just a count of 1
// takes the singular "line".
TEST(CsvImport, ReportSentences) {
    EXPECT_EQ(import_report_text(TableKind::Goals, "g.csv", counts(0)), "0 lines added to Weekly goals from g.csv.");
    EXPECT_EQ(import_report_text(TableKind::Goals, "g.csv", counts(1)), "1 line added to Weekly goals from g.csv.");
    EXPECT_EQ(import_report_text(TableKind::Contacts, "c.csv", counts(0, 1)),
              "0 lines added to Contacts from c.csv; 1 left out, already among the contacts.");
    Cockpit c;
    // A heading with no records below it is a successful import of nothing, unlike a text without
    // a heading, so the report says 0 lines and carries no error.
    auto out = import_rows_from_csv(c, TableKind::Goals, "Week,Goal\n", today);  // heading only
    ASSERT_TRUE(out);
    EXPECT_EQ(import_report_text(TableKind::Goals, "g.csv", out), "0 lines added to Weekly goals from g.csv.");
}

TEST(CsvImport, ConversionsAndDefaults) {
    Cockpit c;
    // The written, slashed and dotted days all come out as 2025-09-03, with 03/09/2025 read day
    // first. A text that isn't wholly a day, such as "2025-09-03 10:00" or "someday", is kept as
    // written. Types match a choice in any letter case and take its spelling, so INTERVIEW becomes
    // Interview; "Calls" matches none and leaves the default, Message sent.
    const std::string text =
        "Date,Action taken,Type of action,Follow up on\n"
        "3 Sep 2025,a,call,03/09/2025\n"
        "03.09.2025,b,INTERVIEW,2025/09/03\n"
        "2025-09-03 10:00,c,Calls,someday\n"
        ",d,,\n";
    auto out = import_rows_from_csv(c, TableKind::Actions, text, today);
    ASSERT_TRUE(out);
    ASSERT_EQ(c.actions.size(), 4u);
    EXPECT_EQ(c.actions[0].cells,
              (Cells{{"action", "a"}, {"date", "2025-09-03"}, {"follow_up_on", "2025-09-03"}, {"type", "Call"}}));
    EXPECT_EQ(c.actions[1].cells, (Cells{{"action", "b"},
                                         {"date", "2025-09-03"},
                                         {"follow_up_on", "2025-09-03"},
                                         {"type", "Interview"}}));
    EXPECT_EQ(c.actions[2].cells, (Cells{{"action", "c"},
                                         {"date", "2025-09-03 10:00"},
                                         {"follow_up_on", "someday"},
                                         {"type", "Message sent"}}));
    // Empty fields leave the defaults standing, here today's date and the type Message sent. A
    // follow-up day has no default, so that cell is absent.
    EXPECT_EQ(c.actions[3].cells, (Cells{{"action", "d"}, {"date", "2025-03-10"}, {"type", "Message sent"}}));

    Cockpit g;
    // Goals treat choices the same way: "in progress" takes the choice's spelling, while "done!"
    // and 4 match none and leave To do and 1. There is no Week column, so the week comes from
    // today.
    ASSERT_TRUE(import_rows_from_csv(g, TableKind::Goals, "Goal,Status,Priority\nx,in progress,3\ny,done!,4\n", today));
    EXPECT_EQ(g.goals[0].cells,
              (Cells{{"goal", "x"}, {"priority", "3"}, {"status", "In progress"}, {"week", "W11"}}));
    EXPECT_EQ(g.goals[1].cells, (Cells{{"goal", "y"}, {"priority", "1"}, {"status", "To do"}, {"week", "W11"}}));
}

TEST(CsvImport, ShortAndLongRecordsAndJoining) {
    Cockpit c;
    // Fields are trimmed before they are joined, and an empty one adds neither text nor separator,
    // so the first record gives "Zirozori" and not " Zirozori". A record may stop early: its
    // missing fields count as empty, and "Ada" alone is a full contact.
    auto out = import_rows_from_csv(
        c, TableKind::Contacts,
        "First Name,Last Name,Company,Position\n"
        "  ,Zirozori ,Acme\n"          // short: missing position, empty first name
        "Zaz,Z,,Engineer,extra,more\n"  // long: the extra fields are ignored
        "Ada\n",
        today);
    ASSERT_TRUE(out);
    ASSERT_EQ(c.contacts.size(), 3u);
    EXPECT_EQ(c.contacts[0].cells, (Cells{{"about", "Acme"}, {"name", "Zirozori"}, {"stage", "Lead"}}));
    EXPECT_EQ(c.contacts[1].cells, (Cells{{"about", "Engineer"}, {"name", "Zaz Z"}, {"stage", "Lead"}}));
    EXPECT_EQ(c.contacts[2].cells, (Cells{{"name", "Ada"}, {"stage", "Lead"}}));
}

TEST(CsvImport, ContactsWithoutNameColumnAreAllAdded) {
    Cockpit c;
    add(c, TableKind::Contacts, {{"name", ""}});
    // Neither record has a name, and nor does the contact already there. If two empty names
    // counted as equal, both records would be skipped. The repeated email doesn't matter, since
    // contacts are told apart by name.
    auto out = import_rows_from_csv(c, TableKind::Contacts, "Email\na@x\na@x\n", today);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, counts(2));
}

TEST(CsvImport, ActionContactByNameOrTarget) {
    Cockpit c;
    add(c, TableKind::Contacts, {{"name", "Mira Lund"}, {"stage", "Lead"}});  // 1
    auto out = import_rows_from_csv(c, TableKind::Actions,
                                    "Action taken,Contact,Person / target\n"
                                    "wrote, mira lund ,\n"
                                    "met,Nobody Known,\n"
                                    "called,Nobody Known,Their office\n",
                                    today);
    ASSERT_TRUE(out);
    ASSERT_EQ(c.actions.size(), 3u);
    // The contact cell holds the contact's id as text, not the name: " mira lund " is trimmed,
    // matched in any letter case and stored as 1.
    EXPECT_EQ(cell(c.actions[0], "contact"), "1");
    EXPECT_EQ(cell(c.actions[0], "target"), "");
    // A name that no contact has can't become an id, so it is kept as the target. In the third
    // record the target column has a text of its own, and that one stays.
    EXPECT_FALSE(c.actions[1].cells.contains("contact"));
    EXPECT_EQ(cell(c.actions[1], "target"), "Nobody Known");
    EXPECT_EQ(cell(c.actions[2], "target"), "Their office");
    // the default type "Message sent" moved the contact along
    EXPECT_EQ(cell(c.contacts[0], "stage"), "Contacted");

    // no target column in the file: the name becomes a target entry of its own
    Cockpit d;
    ASSERT_TRUE(import_rows_from_csv(d, TableKind::Actions, "Action taken,Contact\nmet,Somebody\n", today));
    EXPECT_EQ(cell(d.actions[0], "target"), "Somebody");
}

// The values of a record are set one after the other in the file's column order, each with the
// cell rules: a follow-up day set while the new action is still dated today counts for the
// contact even when the record's own date, set later, is older than the contact's last action.
TEST(CsvImport, PipelineFollowsColumnOrder) {
    // Every run builds its own cockpit, so no order of columns affects the next. The check is
    // EXPECT_TRUE because a failing ASSERT_TRUE returns without a value, which doesn't compile in
    // a lambda that returns cells.
    auto run = [](const std::string& heading, const std::string& record) {
        Cockpit c;
        add(c, TableKind::Contacts, {{"name", "Ada"}, {"stage", "Lead"}});  // 1
        // The day an imported action is measured against: 2025-03-01 lies before it, so that
        // action isn't Ada's latest, while one still dated today, 2025-03-10, is.
        add(c, TableKind::Actions, {{"action", "older"}, {"contact", "1"}, {"date", "2025-03-05"}});
        EXPECT_TRUE(import_rows_from_csv(c, TableKind::Actions, heading + "\n" + record + "\n", today));
        return c.contacts[0].cells;
    };
    // type before or after the contact: the stage moves either way
    EXPECT_EQ(run("Type of action,Contact,Action taken", "Call,Ada,rang")["stage"], "In conversation");
    EXPECT_EQ(run("Action taken,Contact,Type of action", "rang,Ada,Call")["stage"], "In conversation");
    // the date first: the imported action is not the latest, its follow-up stays with it
    auto date_first = run("Date,Contact,Action taken,Follow up on,Follow-up", "2025-03-01,Ada,rang,2025-03-20,call back");
    EXPECT_FALSE(date_first.contains("follow_up"));
    EXPECT_FALSE(date_first.contains("next"));
    // the date last: the follow-up was handed over while the action was dated today
    auto date_last = run("Contact,Action taken,Follow-up,Follow up on,Date", "Ada,rang,call back,2025-03-20,2025-03-01");
    EXPECT_EQ(date_last["follow_up"], "2025-03-20");
    EXPECT_EQ(date_last["next"], "call back");
}

TEST(CsvImport, NewIdsFollowTheLargestOfAllTables) {
    Cockpit c;
    // Pushed straight into the tables so that the test can choose the ids. The largest id in the
    // whole cockpit counts, not that of the table imported into: 41 leads to 42 and 43 for the
    // questions, and then to 44 for the contact.
    c.goals.push_back(Row{41, {}});
    c.signals.push_back(Row{7, {}});
    ASSERT_TRUE(import_rows_from_csv(c, TableKind::Questions, "Question\na\nb\n", today));
    ASSERT_EQ(c.questions.size(), 2u);
    EXPECT_EQ(c.questions[0].id, 42u);
    EXPECT_EQ(c.questions[1].id, 43u);
    ASSERT_TRUE(import_rows_from_csv(c, TableKind::Contacts, "Name\nx\n", today));
    EXPECT_EQ(c.contacts[0].id, 44u);
}

TEST(CsvImport, IdsNeverRepeatAtTheTopOfTheRange) {
    Cockpit c;
    // One more than this id would wrap round to 0, so counting on from the largest doesn't work
    // here. The test names no particular ids; the new ones only have to differ from each other and
    // from the one in use.
    c.goals.push_back(Row{UINT64_MAX, {}});
    ASSERT_TRUE(import_rows_from_csv(c, TableKind::Questions, "Question\na\nb\n", today));
    ASSERT_EQ(c.questions.size(), 2u);
    EXPECT_NE(c.questions[0].id, UINT64_MAX);
    EXPECT_NE(c.questions[1].id, UINT64_MAX);
    EXPECT_NE(c.questions[0].id, c.questions[1].id);
}

TEST(CsvImport, MediaReferences) {
    MediaItem a;
    a.id = "vid-1";
    a.title = "Launch Video";
    MediaItem b;
    b.id = "post-2";
    b.title = "Same";
    // The copy differs from b in its id alone, so the title "Same" belongs to two items and can't
    // say which one is meant.
    MediaItem b2 = b;
    b2.id = "post-3";
    set_media_cache({a, b, b2});
    Cockpit c;
    // A reference can be a title, trimmed and in any letter case, or an id, and the cell stores
    // the id either way. A text that doesn't lead to exactly one item leaves no cell, but its goal
    // is still imported.
    auto out = import_rows_from_csv(c, TableKind::Goals,
                                    "Goal,Video or post\n"
                                    "g1,  launch video \n"
                                    "g2,vid-1\n"
                                    "g3,Same\n"
                                    "g4,missing\n",
                                    today);
    // The cache isn't part of the cockpit, and a failing ASSERT leaves the test at once, so it is
    // emptied before the first one. Otherwise these items could stay for tests that run later in
    // the same process.
    set_media_cache({});
    ASSERT_TRUE(out);
    ASSERT_EQ(c.goals.size(), 4u);
    EXPECT_EQ(cell(c.goals[0], "media"), "vid-1");
    EXPECT_EQ(cell(c.goals[1], "media"), "vid-1");
    EXPECT_FALSE(c.goals[2].cells.contains("media"));  // two items of that title
    EXPECT_FALSE(c.goals[3].cells.contains("media"));
}



// Names are compared trimmed of any Unicode white space and fully lower-cased, also for names
// added earlier in the same import.
TEST(CsvImport, ExistingContactsBeyondAscii) {
    Cockpit c;
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, \xA4 would swallow the f and e of "fer".
    add(c, TableKind::Contacts, {{"name", "\xC3\x89lodie Sch\xC3\xA4" "fer"}});  // Élodie Schäfer
    auto out = import_rows_from_csv(c, TableKind::Contacts,
                                    "Name\n"
                                    "\xC3\xA9LODIE SCH\xC3\x84" "FER\n"      // éLODIE SCHÄFER
                                    "\xC2\xA0\xC3\xA9lodie sch\xC3\xA4" "fer\xE2\x80\x83\n"  // NBSP ... EM SPACE
                                    "\xE1\xBA\x9E" "ach\n"                    // ẞach
                                    "\xC3\x9F" "ACH\n"                          // ßACH: same lower-case form
                                    "\xC4\xB0pek\n"                             // İpek
                                    "i\xCC\x87PEK\n",                           // i + combining dot, PEK
                                    Day{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{10}});
    ASSERT_TRUE(out);
    // Both spellings of Élodie match the contact already there, ßACH matches ẞach, and the last
    // name matches İpek: 4 skipped, with ẞach and İpek the 2 added.
    EXPECT_EQ(*out, counts(2, 4));
    ASSERT_EQ(c.contacts.size(), 3u);
    // The row keeps the spelling that came first. The lower-cased form serves for comparing and
    // isn't stored.
    EXPECT_EQ(cell(c.contacts[1], "name"), "\xE1\xBA\x9E" "ach");
    EXPECT_EQ(cell(c.contacts[2], "name"), "\xC4\xB0pek");
    for (const auto& r : c.contacts) EXPECT_NE(contact_by_name(c, cell(r, "name")), nullptr);
}

}  // namespace
