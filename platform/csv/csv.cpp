#include "platform/csv/csv.hpp"

#include <cstring>

namespace platform::csv {

namespace {
inline bool is_eol(char c) { return c == '\r' || c == '\n'; }
}  // namespace

bool Reader::next(Record& out) {
    const char* p = text_.data() + pos_;
    const char* const end = text_.data() + text_.size();
    // Blank lines (and the LF of a CRLF) come before a record, never inside one.
    while (p != end && is_eol(*p)) ++p;
    if (p == end) {
        pos_ = text_.size();
        return false;
    }
    std::size_t n = 0;  // fields filled so far in `out`, reusing its strings
    const char d = delim_;
    for (;;) {
        if (n == out.size()) out.emplace_back();
        std::string& f = out[n++];
        f.clear();
        bool record_done = false;
        if (p != end && *p == '"') {
            ++p;
            for (;;) {
                const char* q = p;
                while (q != end && *q != '"') ++q;
                f.append(p, q);
                if (q == end) {  // unterminated quote: the field runs to the end of the text
                    p = end;
                    break;
                }
                p = q + 1;
                if (p != end && *p == '"') {  // doubled quote stands for one
                    f.push_back('"');
                    ++p;
                    continue;
                }
                break;
            }
            // After the closing quote, anything up to the delimiter or line end belongs to the field.
        }
        const char* q = p;
        while (q != end && *q != d && !is_eol(*q)) ++q;
        f.append(p, q);
        p = q;
        if (p == end) {
            record_done = true;
        } else if (*p == d) {
            ++p;
            if (p == end) {  // a delimiter at the very end leaves one empty field
                if (n == out.size()) out.emplace_back();
                out[n++].clear();
                record_done = true;
            }
        } else {  // CR or LF
            ++p;
            if (p[-1] == '\r' && p != end && *p == '\n') ++p;
            record_done = true;
        }
        if (record_done) break;
    }
    out.resize(n);
    pos_ = static_cast<std::size_t>(p - text_.data());
    return true;
}

std::vector<Record> read_records(std::string_view text, char delimiter, std::size_t limit) {
    std::vector<Record> out;
    Reader r(text, delimiter);
    Record rec;
    while (out.size() < limit && r.next(rec)) out.push_back(rec);
    return out;
}

bool needs_quotes(std::string_view field, char delimiter) {
    for (char c : field)
        if (c == delimiter || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

void Writer::field(std::string_view value) {
    if (!first_) out_.push_back(delim_);
    first_ = false;
    if (!needs_quotes(value, delim_)) {
        out_.append(value);
        return;
    }
    out_.push_back('"');
    for (char c : value) {
        if (c == '"') out_.push_back('"');
        out_.push_back(c);
    }
    out_.push_back('"');
}

void Writer::end_record() {
    out_.push_back('\n');
    first_ = true;
}

}  // namespace platform::csv
