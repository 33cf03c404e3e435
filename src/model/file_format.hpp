#pragma once
// The text of cockpit.json. The printer's bytes depend on the document alone, so both
// processes print equal documents identically and storage can tell another process's write by
// comparing bytes. The reader is strict and rejects the whole text at the first fault.
#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/reader.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::model {

// The document, two-space indented, line feeds only, no final line end.
std::string cockpit_to_json(const Cockpit& c);

// Where one table stands in a printed document: the byte offset of its "[" and, for each of
// its lines, the span of the line's object, from its "    {" to just past its "    }".
struct TableSpans {
    std::size_t open = 0;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
};

// The printer's text of a document together with where each line stands in it, so that a
// change of one line costs the printing of that line and a splice instead of printing the
// whole document again. After each edit `text()` is exactly what cockpit_to_json gives for
// the document with the same change, byte for byte; the caller makes the change to its
// document too and writes the text (write_cockpit_bytes):
//
//   doc.contacts[i].cells.insert_or_assign("next", "Call back");
//   printed.replace_line(TableKind::Contacts, i, doc.contacts[i]);
//   write_cockpit_bytes(printed.text());
//
// `pos` is the line's place in its table, as in the document's vector. Each edit answers
// NoSuchLine, and changes nothing, when there is no such place: then the printed document and
// the caller's document no longer match, and the caller prints the whole document again.
class PrintedCockpit {
public:
    enum class Edit { Changed, Unchanged, NoSuchLine };

    // Prints the document.
    explicit PrintedCockpit(const Cockpit& c);

    const std::string& text() const { return text_; }
    const TableSpans& spans(TableKind table) const { return tables_[table_index(table)]; }

    // Line `pos` of the table is now `row`; Unchanged when its bytes come out the same.
    Edit replace_line(TableKind table, std::size_t pos, const Row& row);
    // `row` is put in before line `pos`; `pos` equal to the number of lines adds it at the end.
    Edit insert_line(TableKind table, std::size_t pos, const Row& row);
    // Line `pos` is gone; the last line of a table leaves "[]".
    Edit erase_line(TableKind table, std::size_t pos);

private:
    // Replaces `length` bytes at `at` and moves every offset from `shift_from` on.
    void splice(std::size_t at, std::size_t length, std::string_view bytes, std::size_t shift_from);

    std::string text_;
    std::array<TableSpans, 5> tables_;
};

// The document, or the reader's message.
std::expected<Cockpit, std::string> cockpit_from_json(std::string_view bytes);

// The steps of the two walks, for callers that print or read a part on its own.
void serialize_table_entry(std::string& out, std::string_view key, const std::vector<Row>& rows);
void serialize_post_log(std::string& out, const PostLog& posts);
platform::json::Status deserialize_rows(platform::json::Reader& r, std::vector<Row>& rows);
platform::json::Status deserialize_row(platform::json::Reader& r, Row& row);
platform::json::Status deserialize_post_log(platform::json::Reader& r, PostLog& posts);

}  // namespace corvelo::model
