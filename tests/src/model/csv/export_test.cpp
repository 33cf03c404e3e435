/*
 * Checks the CSV text that export_table_csv makes from a Cockpit's tables, and what
 * import_rows_from_csv makes of that text. Cells that hold a contact or media id are exported as
 * the name or title they lead to, so the tests fill both the Cockpit's contacts and the shared
 * media cache. Expected texts are written out in full, or built cell by cell with
 * cell_display_text and compared with the export.
 */
#include <gtest/gtest.h>

#include "platform/csv/csv.hpp"
#include "src/model/cell_text.hpp"
#include "src/model/csv_export.hpp"
#include "src/model/csv_import.hpp"
#include "src/model/lines.hpp"
#include "src/model/media_cache.hpp"

namespace {

using namespace corvelo::model;

// The UTF-8 byte order mark, which comes once, ahead of the label line.
const std::string bom = "\xEF\xBB\xBF";

MediaItem item(std::string id, std::string title) {
    MediaItem m;
    m.id = std::move(id);
    m.title = std::move(title);
    return m;
}

// Restores an empty media cache after each test, whatever it set.
class WithMedia : public ::testing::Test {
protected:
    // The cache is set apart from any Cockpit, so titles left in it would change what a later test
    // sees for the same ids.
    void TearDown() override {
        set_media_cache({});
    }
};

using CellText = WithMedia;
using CsvExport = WithMedia;

TEST_F(CellText, EveryKind) {
    set_media_cache({item("m1", "Launch"), item("m2", "")});
    Cockpit c;
    c.contacts.push_back(Row{7, {{"name", "Ada Lund"}}});
    c.contacts.push_back(Row{8, {}});
    // The result of find_column is dereferenced unchecked, so each key used below must be a column
    // of its table.
    const auto& col = [](TableKind t, std::string_view key) { return *find_column(t, key); };
    struct Case {
        TableKind table;
        std::string_view key;
        std::string stored;
        std::string shown;
    };
    // Contact cells are read as whole numbers: "+7" and "007" both reach contact 7, while the
    // leading space in " 7" makes it no number. A link that fails shows nothing for a contact but
    // a sentence for media. Dates and statuses show as stored, even when a date cell holds words.
    const Case cases[] = {
        {TableKind::Actions, "contact", "7", "Ada Lund"},
        {TableKind::Actions, "contact", "+7", "Ada Lund"},
        {TableKind::Actions, "contact", "007", "Ada Lund"},
        {TableKind::Actions, "contact", " 7", ""},
        {TableKind::Actions, "contact", "Ada Lund", ""},  // letters: never the stored text
        {TableKind::Actions, "contact", "9", ""},         // no such contact
        {TableKind::Actions, "contact", "8", ""},         // a contact without a name
        {TableKind::Actions, "contact", "", ""},
        {TableKind::Goals, "media", "", ""},
        {TableKind::Goals, "media", "m1", "Launch"},
        {TableKind::Goals, "media", "m2", ""},
        {TableKind::Actions, "media", "gone", "No longer in the library"},
        {TableKind::Actions, "date", "2025-03-05", "2025-03-05"},
        {TableKind::Actions, "date", "next week", "next week"},
        {TableKind::Goals, "status", "Done", "Done"},
        {TableKind::Contacts, "follow_up", "2025-03-05", "2025-03-05"},
    };
    for (const auto& cs : cases) {
        const Row row{1, {{std::string(cs.key), cs.stored}}};
        EXPECT_EQ(cell_display_text(c, col(cs.table, cs.key), row), cs.shown) << cs.key << " " << cs.stored;
    }
    // A row without the cell gives the same empty text as a cell that is empty.
    EXPECT_EQ(cell_display_text(c, col(TableKind::Actions, "contact"), Row{1, {}}), "");
}

TEST_F(CsvExport, EmptyTableIsMarkAndLabels) {
    EXPECT_EQ(export_table_csv(Cockpit{}, TableKind::Contacts),
              bom + "Name,Next step,Next follow-up,Stage,Who they are,Where I found them,Profile or website,Email,Notes\n");
    EXPECT_EQ(export_table_csv(Cockpit{}, TableKind::Questions),
              bom + "Question,Why it matters,Current hypothesis,How I'll check,Status,Answer / what I learned\n");
}

TEST_F(CsvExport, QuotingAndShownTexts) {
    // The comma forces quotes around the title, and each quote inside it is doubled, so part "1"
    // comes out as part ""1"".
    set_media_cache({item("m1", "Demo, part \"1\"")});
    Cockpit c;
    // The line break stays as it is inside the quoted field, so this one record covers two lines
    // of the output.
    c.goals.push_back(Row{1, {{"goal", "Ship, then rest"}, {"comment", "line one\nline two"}, {"week", "W10"}}});
    // A row without cells still gives a full record: seven commas for the eight columns.
    c.goals.push_back(Row{2, {}});
    // Spaces at the ends are kept and don't cause quoting, so " padded " is written bare.
    c.goals.push_back(Row{3, {{"media", "m1"}, {"next", "say \"yes\""}, {"action", " padded "}}});
    c.goals.push_back(Row{4, {{"media", "m9"}, {"status", "Done"}, {"priority", "2"}}});
    EXPECT_EQ(export_table_csv(c, TableKind::Goals),
              bom +
                  "Week,Priority,Goal,Main action,Video or post,Status,Next step,Comment\n"
                  "W10,,\"Ship, then rest\",,,,,\"line one\nline two\"\n"
                  ",,,,,,,\n"
                  ",,, padded ,\"Demo, part \"\"1\"\"\",,\"say \"\"yes\"\"\",\n"
                  ",2,,,No longer in the library,Done,,\n");
}

TEST_F(CsvExport, ContactsByName) {
    Cockpit c;
    c.contacts.push_back(Row{1, {{"name", "Ada"}}});
    c.actions.push_back(Row{2, {{"action", "met"}, {"contact", "1"}, {"date", "2025-03-05"}}});
    // No contact has id 5, so the field is left empty and the raw number doesn't reach the file.
    c.actions.push_back(Row{3, {{"action", "old"}, {"contact", "5"}}});
    const std::string out = export_table_csv(c, TableKind::Actions);
    EXPECT_EQ(out, bom +
                       "Date,Action taken,Type of action,Contact,Video or post,Person / target,Result,What I learned,"
                       "Follow-up,Follow up on\n"
                       "2025-03-05,met,,Ada,,,,,,\n"
                       ",old,,,,,,,,\n");
}

// Every column comes back by its label: an export read into an empty table gives the same cells
// (cells the export leaves empty come back as defaults or not at all).
TEST_F(CsvExport, RoundTripThroughImport) {
    // The import takes the day as an argument, and a fixed one keeps the result independent of the
    // clock.
    const Day today{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{10}};
    Cockpit c;
    // Both goals carry a week, priority and status, so a default filled in on import can't make
    // the cells differ from the source. Media is left out because the export would hold a title in
    // place of the id.
    c.goals.push_back(Row{1, {{"week", "W09"}, {"priority", "2"}, {"goal", "Ten calls, no excuses"},
                              {"action", "Call \"warm\" leads\nthen cold ones"}, {"status", "Blocked"},
                              {"next", "Ask Ada"}, {"comment", "é · ü"}}});
    c.goals.push_back(Row{2, {{"week", "W10"}, {"priority", "3"}, {"goal", "Write; publish"}, {"status", "Done"}}});
    // The \r\n inside the answer must come back byte for byte, although the export ends its own
    // records with \n.
    c.questions.push_back(Row{3, {{"question", "Who pays?"}, {"why", "money"}, {"hypothesis", "ops leads"},
                                  {"check", "ask 5"}, {"status", "Being tested"}, {"answer", "a\r\nb"}}});
    c.contacts.push_back(Row{4, {{"name", "Ada Lund"}, {"next", "send deck"}, {"follow_up", "2025-03-12"},
                                 {"stage", "Proposal sent"}, {"about", "Acme · CTO"}, {"source", "meetup"},
                                 {"link", "https://example.com/ada"}, {"email", "ada@example.com"},
                                 {"notes", "likes, commas"}}});
    // Actions are left out, since their contact comes back by name and depends on the contacts
    // present; the next test covers that.
    for (TableKind t : {TableKind::Goals, TableKind::Questions, TableKind::Contacts}) {
        Cockpit fresh;
        auto out = import_rows_from_csv(fresh, t, export_table_csv(c, t), today);
        ASSERT_TRUE(out) << table_key(t);
        // The sizes must match before the loop below indexes both tables with the same i.
        ASSERT_EQ(fresh.table(t).size(), c.table(t).size());
        // Cells are compared without row ids, which the CSV doesn't carry.
        for (std::size_t i = 0; i < c.table(t).size(); ++i)
            EXPECT_EQ(fresh.table(t)[i].cells, c.table(t)[i].cells) << table_key(t) << " " << i;
    }
}

TEST_F(CsvExport, ActionContactReturnsAsLinkOrTarget) {
    const Day today{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{10}};
    Cockpit c;
    c.contacts.push_back(Row{1, {{"name", "Ada"}}});
    c.actions.push_back(Row{2, {{"action", "met"}, {"contact", "1"}, {"date", "2025-03-05"}, {"type", "Call"}}});
    const std::string text = export_table_csv(c, TableKind::Actions);

    Cockpit with;
    // The name differs in case and the id is 9 where the exporting side had 1. The link is found
    // again by name, ignoring case, and takes the id used here.
    with.contacts.push_back(Row{9, {{"name", "ada"}, {"stage", "Client"}}});
    ASSERT_TRUE(import_rows_from_csv(with, TableKind::Actions, text, today));
    EXPECT_EQ(with.actions[0].cells,
              (Cells{{"action", "met"}, {"contact", "9"}, {"date", "2025-03-05"}, {"type", "Call"}}));

    // With no contact to match, the name is kept as text in the target column, so it isn't lost.
    Cockpit without;
    ASSERT_TRUE(import_rows_from_csv(without, TableKind::Actions, text, today));
    EXPECT_EQ(without.actions[0].cells,
              (Cells{{"action", "met"}, {"date", "2025-03-05"}, {"target", "Ada"}, {"type", "Call"}}));
}


// The export looks links up once per table; with repeated ids (legal in a loaded file) its fields
// must still be exactly the shown texts of the cells.
TEST_F(CsvExport, FieldsAreTheShownTexts) {
    // Id m1 is there twice, as contact 5 is below, to show which one a link lookup picks.
    set_media_cache({item("m1", "first"), item("m1", "second"), item("m2", "two")});
    Cockpit c;
    c.contacts.push_back(Row{5, {{"name", "First Five"}}});
    c.contacts.push_back(Row{5, {{"name", "Second Five"}}});
    c.contacts.push_back(Row{6, {}});
    // Six contact texts times four media texts give 24 rows, pairing found, unnamed, missing,
    // unreadable and empty links.
    for (std::string contact : {"5", "+05", "6", "7", "x", ""})
        for (std::string media : {"m1", "m2", "m3", ""})
            c.actions.push_back(Row{9, {{"contact", contact}, {"media", media}, {"action", "a"}}});
    // Builds the expected text with one lookup per cell, using the same writer, so a difference
    // must come from the field texts or their order.
    platform::csv::Writer w;
    for (const auto& col : columns(TableKind::Actions)) w.field(col.label);
    w.end_record();
    for (const auto& row : c.actions) {
        for (const auto& col : columns(TableKind::Actions)) w.field(cell_display_text(c, col, row));
        w.end_record();
    }
    const std::string out = export_table_csv(c, TableKind::Actions);
    // The writer's text has no byte order mark, so it is put in front here.
    EXPECT_EQ(out, bom + w.text());
    // The comparison above would also pass if both sides picked the later duplicate; this pins the
    // first one. It relies on the contact and media columns being next to each other.
    EXPECT_NE(out.find(",First Five,first,"), std::string::npos);
}

}  // namespace
