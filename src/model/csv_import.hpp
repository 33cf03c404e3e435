#pragma once
// Importing lines into a table from CSV text written by other programs, and the two text helpers
// that the assistant tools share with it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/csv/csv.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::model {

// The comparison form of a heading or a name: only its letters and numbers (Unicode's sense),
// each replaced by its full lower-case mapping. "E-mail" and "email" both give "email".
std::string normalize_label(std::string_view text);

// A day written in one of five usual ways: 2025-09-03, 3 Sep 2025, 03/09/2025, 03.09.2025,
// 2025/09/03 (day before month where both are numbers). The whole text must be the day.
std::optional<std::chrono::year_month_day> parse_any_day(std::string_view text);

struct ImportCounts {
    std::uint64_t added = 0;                      // lines added to the table
    std::uint64_t skipped_existing_contacts = 0;  // contacts left out: one of that name exists
    bool operator==(const ImportCounts&) const = default;
};

// Counts on success; on failure a sentence for the user or the assistant, and the cockpit is
// unchanged.
using ImportOutcome = std::expected<ImportCounts, std::string>;

// Adds the lines of a comma-, semicolon- or tab-separated text (valid UTF-8) to the table. The
// heading line is looked for among the first twenty records; lines above it are passed over.
// Each new line starts from the table's defaults for `today` and takes its values through
// set_cell, so the contact pipeline runs as if they were typed. Media references resolve
// against the media cache.
ImportOutcome import_rows_from_csv(Cockpit& cockpit, TableKind table, std::string_view text,
                                   std::chrono::year_month_day today);

// The sentence shown for an import of the named file.
std::string import_report_text(TableKind table, std::string_view file_name, const ImportOutcome& outcome);

// A field position of the heading record and the key of the column its heading names.
struct HeadingMatch {
    std::size_t field = 0;
    std::string_view key;
    bool operator==(const HeadingMatch&) const = default;
};

struct HeadingChoice {
    std::size_t position = 0;  // index of the heading record among the records read
    std::vector<HeadingMatch> matches;
};

// The largest file that the window or the assistant imports: far above any table typed by
// hand or exported by another program, far below what would exhaust memory.
inline constexpr std::size_t kMaxImportBytes = std::size_t(256) << 20;

// A CSV text's records after its heading line, and the columns that line names: the part of
// an import that needs no cockpit, so that a caller may do it on another thread.
struct CsvLines {
    std::vector<HeadingMatch> matches;
    std::vector<platform::csv::Record> records;
};

// The first half of import_rows_from_csv: its failure sentence when no heading is found.
std::expected<CsvLines, std::string> read_csv_lines(TableKind table, std::string_view text);

// The second half: the lines added to the table, as import_rows_from_csv adds them.
ImportOutcome add_csv_lines(Cockpit& cockpit, TableKind table, const CsvLines& lines,
                            std::chrono::year_month_day today);

// The heading record among the first twenty: the one naming the most distinct columns, the
// earliest on a tie; position 0 with no matches when none names any.
HeadingChoice pick_header_record(TableKind table, const std::vector<platform::csv::Record>& records);

// The number of distinct column keys among the matches.
std::size_t header_score(const std::vector<HeadingMatch>& matches);

// The key of the table's column that a CSV heading names (by label, key or a usual synonym).
std::optional<std::string_view> match_header(TableKind table, std::string_view heading);

}  // namespace corvelo::model
