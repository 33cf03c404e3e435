/*
 * Tests three functions on short texts: one reduces a heading to a form that can be compared, one
 * reads a written day and one finds the column key for a heading. Each test is a table of inputs
 * and wanted results run through a single loop that prints the input on failure, so a new case
 * takes one more line.
 */
#include <gtest/gtest.h>

#include "src/model/csv_import.hpp"

namespace {

using namespace corvelo::model;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

TEST(NormalizeLabel, KeepsLettersAndNumbersLowerCased) {
    // Letters and numbers of any script stay and the rest goes, spaces included, so "E-mail" and
    // "email" become equal. Lower-casing is not folding: ß stays ß and doesn't turn into ss. A
    // label made of signs alone gives an empty text.
    const std::pair<std::string, std::string> cases[] = {
        {"E-mail", "email"},
        {"email", "email"},
        {"Email 1 Value", "email1value"},
        {"Person / target", "persontarget"},
        {"Follow-up date", "followupdate"},
        {"  How I'll check?! ", "howillcheck"},
        {"Ünïcödé Straße", "ünïcödéstraße"},
        {"ΣΟΦΙΑ", "σοφια"},            // per character: no final-sigma form
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // U+0130 lower-cases to two characters
        {"Ⅻ ½ ٣", "ⅻ½٣"},            // letter numbers, other numbers, Arabic-Indic digits
        {"日本語", "日本語"},
        {"\xE2\x80\x94\xC2\xB7\xF0\x9F\x98\x80", ""},  // dash, middle dot, emoji: all dropped
        {"", ""},
        {"a\xFF" "b", "ab"},  // a stray byte is dropped
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(normalize_label(in), want) << in;
}

TEST(ParseAnyDay, FiveForms) {
    const year_month_day sep3{year{2025}, month{9}, day{3}};
    // The whole text must fit one form and name a day that exists: 31/04/2025 is refused, not
    // carried over to 1 May. A month name is the short one in any letter case, and a one-digit day
    // passes in "3/9/2025", but a three-digit month doesn't.
    const std::pair<std::string, std::optional<year_month_day>> cases[] = {
        {"2025-09-03", sep3},
        {"3 Sep 2025", sep3},
        {"03 sep 2025", sep3},
        {"03/09/2025", sep3},
        {"3/9/2025", sep3},
        {"03.09.2025", sep3},
        {"2025/09/03", sep3},
        {"04/05/2025", year_month_day{year{2025}, month{5}, day{4}}},  // day first
        {"2024-02-29", year_month_day{year{2024}, month{2}, day{29}}},
        {"2025-09-03 10:00", std::nullopt},  // leftover text
        {"31/04/2025", std::nullopt},        // no such day
        {"2025-02-29", std::nullopt},
        {"3 September 2025", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"20250903", std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"2025-009-03", std::nullopt},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(parse_any_day(in), want) << in;
}

TEST(MatchHeader, LabelKeyAndSynonyms) {
    struct Case {
        TableKind table;
        const char* heading;
        std::optional<std::string_view> key;
    };
    // The table decides what a heading means: "Notes" is notes for contacts, comment for goals and
    // nothing for actions. Several headings can lead to one key, as Company and Position both give
    // about. A heading with no letter or number, such as " - ", matches nothing.
    const Case cases[] = {
        {TableKind::Contacts, "Title", "about"},
        {TableKind::Contacts, "Company", "about"},
        {TableKind::Contacts, "Position", "about"},
        {TableKind::Contacts, "Status", "stage"},
        {TableKind::Contacts, "Contact", "name"},
        {TableKind::Contacts, "Surname", "name"},
        {TableKind::Contacts, "First Name", "name"},
        {TableKind::Contacts, "URL", "link"},
        {TableKind::Contacts, "Notes", "notes"},
        {TableKind::Contacts, "Description", "notes"},
        {TableKind::Contacts, "E-mail", "email"},
        {TableKind::Contacts, "Email Address", "email"},
        {TableKind::Contacts, "Email 1 Value", "email"},
        {TableKind::Contacts, "Next follow-up", "follow_up"},
        {TableKind::Contacts, "follow_up", "follow_up"},
        {TableKind::Contacts, "Birthday", std::nullopt},
        {TableKind::Contacts, " - ", std::nullopt},
        {TableKind::Goals, "Comments", "comment"},
        {TableKind::Goals, "notes", "comment"},
        {TableKind::Goals, "Video or post", "media"},
        {TableKind::Actions, "Person", "target"},
        {TableKind::Actions, "What", "action"},
        {TableKind::Actions, "Follow-up", "follow_up"},
        {TableKind::Actions, "follow up on", "follow_up_on"},
        {TableKind::Actions, "Person / target", "target"},
        {TableKind::Actions, "Notes", std::nullopt},  // synonyms belong to their table
        {TableKind::Signals, "Possible action", "action"},
        {TableKind::Questions, "How I'll check", "check"},
    };
    for (const auto& c : cases) EXPECT_EQ(match_header(c.table, c.heading), c.key) << c.heading;
}

}  // namespace
