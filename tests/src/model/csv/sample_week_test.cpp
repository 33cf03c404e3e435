/*
 * Checks the CSV export of the sample week byte for byte for one table, then sends the tables
 * through export and import and compares the cells. The second test fills a single empty cockpit
 * table by table, so later imports see the rows of earlier ones, and ends by importing the
 * contacts again to see them skipped.
 */
#include <gtest/gtest.h>

#include "src/model/csv_export.hpp"
#include "src/model/csv_import.hpp"
#include "src/model/lines.hpp"
#include "src/model/sample_week.hpp"

namespace {

using namespace corvelo::model;

const Day monday{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{10}};

TEST(CsvSampleWeek, QuestionsExportBytes) {
    // The text starts with a UTF-8 byte order mark. A field holding a comma is quoted, and an
    // empty last cell leaves its line ending in a comma.
    EXPECT_EQ(export_table_csv(sample_week(monday), TableKind::Questions),
              "\xEF\xBB\xBF"
              "Question,Why it matters,Current hypothesis,How I'll check,Status,Answer / what I learned\n"
              "Do freelancers really want to pay to prospect better?,\"Without willingness to pay, there is no "
              "viable offer\",\"Yes, if they see new clients quickly\",Offer a pre-sale to 5 freelancers,To clarify,\n"
              "Which target comes first?,To focus my effort on a single profile,Creative freelancers in business for "
              "1 to 3 years,Compare answers by profile after 10 interviews,To clarify,\n"
              "Which problem comes up most often?,The offer has to answer the main problem,The difficulty of "
              "following up,Count the problems mentioned in the interviews,Being tested,\"So far, following up and "
              "targeting are tied\"\n"
              "Which offer promise is the clearest?,A vague promise does not sell,\xE2\x80\x9C" "Find clients without "
              "giving up your evenings\xE2\x80\x9D,Show 3 wordings to 5 freelancers,Being tested,2 freelancers out of 3 "
              "understand it straight away\n");
}

// Every table of the sample week, exported and imported into an empty cockpit (contacts first, so
// that the actions find their contacts by name), comes back with the same cells; a cell the
// export leaves empty comes back absent, which reads the same.
TEST(CsvSampleWeek, RoundTripEveryTable) {
    const Cockpit week = sample_week(monday);
    Cockpit fresh;
    // Differs from the sample week's Monday, so a cell dated from the import instead of the file
    // would not match.
    const Day later{std::chrono::year{2026}, std::chrono::month{1}, std::chrono::day{5}};
    for (TableKind t : {TableKind::Contacts, TableKind::Goals, TableKind::Actions, TableKind::Signals,
                        TableKind::Questions}) {
        auto out = import_rows_from_csv(fresh, t, export_table_csv(week, t), later);
        ASSERT_TRUE(out) << table_key(t);
        EXPECT_EQ(out->added, week.table(t).size());
        EXPECT_EQ(out->skipped_existing_contacts, 0u);
    }
    for (TableKind t : kAllTables) {
        // Stops here on a size mismatch, since the loop below indexes both tables with the same i.
        // Rows are compared by position, so the import has to keep their order.
        ASSERT_EQ(fresh.table(t).size(), week.table(t).size());
        for (std::size_t i = 0; i < week.table(t).size(); ++i)
            for (const auto& col : columns(t))
                EXPECT_EQ(cell(fresh.table(t)[i], col.key), cell(week.table(t)[i], col.key))
                    << table_key(t) << " line " << i << " " << col.key;
    }
    // imported once more, every contact is already there
    auto again = import_rows_from_csv(fresh, TableKind::Contacts, export_table_csv(week, TableKind::Contacts), later);
    ASSERT_TRUE(again);
    // Nothing is added and the five contacts are counted as skipped.
    EXPECT_EQ(*again, (ImportCounts{0, 5}));
}

}  // namespace
