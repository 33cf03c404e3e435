#pragma once
// CSV records as other programs write them: one-byte delimiter, optional double quotes (with
// doubled quotes and line breaks inside), records of any length, CR, LF or CRLF ending a record.
//
//   platform::csv::Reader r(text, ';');
//   platform::csv::Record rec;
//   while (r.next(rec)) { ... rec[0] ... }
//
//   platform::csv::Writer w;            // comma, "\n" after every record
//   w.record({"Name", "Notes"});
//   std::string out = w.take();
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::csv {

using Record = std::vector<std::string>;

// Reads records one at a time from a text that stays alive while the reader is used. Every record
// is data (none is taken as a header); blank lines give no record. A quoted field runs to its
// closing quote, or to the end of the text when it has none. No record is ever refused.
class Reader {
public:
    Reader(std::string_view text, char delimiter) : text_(text), delim_(delimiter) {}
    // Fills `out` with the next record; false (and `out` untouched) at the end of the text.
    bool next(Record& out);
    // Byte offset of the first byte not read yet.
    std::size_t position() const { return pos_; }

private:
    std::string_view text_;
    char delim_;
    std::size_t pos_ = 0;
};

// At most `limit` records of the text.
std::vector<Record> read_records(std::string_view text, char delimiter,
                                 std::size_t limit = std::numeric_limits<std::size_t>::max());

// True when the field has to be written between double quotes: it holds the delimiter, a double
// quote, a carriage return or a line feed.
bool needs_quotes(std::string_view field, char delimiter = ',');

// Writes records into memory; each record ends with a single line feed.
class Writer {
public:
    explicit Writer(char delimiter = ',') : delim_(delimiter) {}
    void field(std::string_view value);
    void end_record();
    template <class Range>
    void record(const Range& fields) {
        for (const auto& f : fields) field(f);
        end_record();
    }
    void record(std::initializer_list<std::string_view> fields) { record<std::initializer_list<std::string_view>>(fields); }
    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }
    void reserve(std::size_t n) { out_.reserve(n); }

private:
    std::string out_;
    char delim_;
    bool first_ = true;
};

}  // namespace platform::csv
