#include "src/model/file_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/json/escape.hpp"

namespace corvelo::model {

using platform::json::Reader;
using platform::json::Status;

namespace {

// Written through a raw pointer into a buffer that grows ahead of each piece by a bound of
// what the piece can take (a byte escapes to at most six), so no single write checks space.
class Out {
public:
    Out() {
        buf_.resize_and_overwrite(1 << 16, [](char*, std::size_t size) { return size; });
        p_ = buf_.data();
    }
    // Room for at least n more bytes at p.
    void reserve(std::size_t n) {
        std::size_t at = static_cast<std::size_t>(p_ - buf_.data());
        if (at + n > buf_.size()) {
            // Only the written part is carried over; the new room is not filled, since every
            // byte up to the final size is written before anything reads it.
            std::size_t room = std::max(buf_.size() * 2, at + n);
            buf_.resize(at);
            buf_.resize_and_overwrite(room, [](char*, std::size_t size) { return size; });
        }
        p_ = buf_.data() + at;
    }
    void raw(std::string_view s) {
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    void spaces(int k) {
        std::memset(p_, ' ', static_cast<std::size_t>(k));
        p_ += k;
    }
    void str(std::string_view s) { p_ = platform::json::write_quoted(p_, s); }
    void id(RowId v) { p_ = std::to_chars(p_, p_ + 24, v).ptr; }
    // How many bytes are written.
    std::size_t at() const { return static_cast<std::size_t>(p_ - buf_.data()); }
    std::string take() && {
        buf_.resize(static_cast<std::size_t>(p_ - buf_.data()));
        return std::move(buf_);
    }

private:
    std::string buf_;
    char* p_ = nullptr;
};

constexpr std::size_t quoted_bound(std::size_t n) { return 6 * n + 2; }

void key(Out& out, int indent, std::string_view k) {
    out.spaces(indent);
    out.str(k);
    out.raw(": ");
}

// One line's object, from its "    {" to its "    }", with nothing after it.
void row_object(Out& out, const Row& r) {
    out.reserve(96);
    out.spaces(4);
    out.raw("{\n");
    key(out, 6, "id");
    out.id(r.id);
    out.raw(",\n");
    key(out, 6, "cells");
    if (r.cells.empty()) {
        out.raw("{}\n");
    } else {
        out.raw("{\n");
        std::size_t left = r.cells.size();
        for (const auto& [k, v] : r.cells) {
            out.reserve(quoted_bound(k.size()) + quoted_bound(v.size()) + 24);
            key(out, 8, k);
            out.str(v);
            out.raw(--left ? ",\n" : "\n");
        }
        out.reserve(16);
        out.spaces(6);
        out.raw("}\n");
    }
    out.spaces(4);
    out.raw("}");
}

// The table's member. With `where`, also where its "[" and each line's object stand.
void table_entry(Out& out, std::string_view table_key, const std::vector<Row>& rows, TableSpans* where = nullptr) {
    out.reserve(quoted_bound(table_key.size()) + 16);
    key(out, 2, table_key);
    if (where) {
        where->open = out.at();
        where->lines.clear();
        where->lines.reserve(rows.size());
    }
    if (rows.empty()) {
        out.raw("[]");
        return;
    }
    out.raw("[\n");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t from = out.at();
        row_object(out, rows[i]);
        if (where) where->lines.emplace_back(from, out.at());
        out.reserve(2);
        out.raw(i + 1 < rows.size() ? ",\n" : "\n");
    }
    out.reserve(4);
    out.spaces(2);
    out.raw("]");
}

void post_log(Out& out, const PostLog& posts) {
    out.reserve(quoted_bound(posts.since.size()) + 64);
    key(out, 2, "posts");
    out.raw("{\n");
    if (!posts.since.empty()) {
        key(out, 4, "since");
        out.str(posts.since);
        out.raw(posts.logged.empty() ? "\n" : ",\n");
    }
    if (!posts.logged.empty()) {
        key(out, 4, "logged");
        out.raw("[\n");
        std::size_t left = posts.logged.size();
        for (const auto& id : posts.logged) {
            out.reserve(quoted_bound(id.size()) + 10);
            out.spaces(6);
            out.str(id);
            out.raw(--left ? ",\n" : "\n");
        }
        out.reserve(8);
        out.spaces(4);
        out.raw("]\n");
    }
    out.reserve(4);
    out.spaces(2);
    out.raw("}");
}

bool has_posts(const PostLog& p) { return !p.since.empty() || !p.logged.empty(); }

}  // namespace

void serialize_table_entry(std::string& out, std::string_view table_key, const std::vector<Row>& rows) {
    Out o;
    table_entry(o, table_key, rows);
    out += std::move(o).take();
}

void serialize_post_log(std::string& out, const PostLog& posts) {
    Out o;
    post_log(o, posts);
    out += std::move(o).take();
}

// A first guess of the printed size from the number of lines alone (a walk over every cell
// would cost as much as printing it); the buffer grows when the guess falls short, and the
// untouched rest of a large guess is never paged in.
std::size_t size_guess(const Cockpit& c) {
    std::size_t rows = 0;
    for (TableKind t : kAllTables) rows += c.table(t).size();
    return 4096 + rows * 512 + c.posts.logged.size() * 64;
}

namespace {

std::string print_document(const Cockpit& c, std::array<TableSpans, 5>* where) {
    Out out;
    out.reserve(size_guess(c));
    out.raw("{\n");
    bool posts = has_posts(c.posts);
    for (TableKind t : kAllTables) {
        table_entry(out, table_key(t), c.table(t), where ? &(*where)[table_index(t)] : nullptr);
        out.reserve(2);
        out.raw(t != TableKind::Contacts || posts ? ",\n" : "\n");
    }
    if (posts) {
        post_log(out, c.posts);
        out.reserve(1);
        out.raw("\n");
    }
    out.reserve(1);
    out.raw("}");
    return std::move(out).take();
}

std::string print_row(const Row& row) {
    Out out;
    row_object(out, row);
    return std::move(out).take();
}

}  // namespace

std::string cockpit_to_json(const Cockpit& c) { return print_document(c, nullptr); }

PrintedCockpit::PrintedCockpit(const Cockpit& c) { text_ = print_document(c, &tables_); }

void PrintedCockpit::splice(std::size_t at, std::size_t length, std::string_view bytes, std::size_t shift_from) {
    text_.replace(at, length, bytes);
    const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(bytes.size()) - static_cast<std::ptrdiff_t>(length);
    auto shift = [&](std::size_t& offset) {
        if (offset >= shift_from) offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
    };
    for (TableSpans& t : tables_) {
        shift(t.open);
        for (auto& [from, to] : t.lines) {
            shift(from);
            shift(to);
        }
    }
}

PrintedCockpit::Edit PrintedCockpit::replace_line(TableKind table, std::size_t pos, const Row& row) {
    auto& lines = tables_[table_index(table)].lines;
    if (pos >= lines.size()) return Edit::NoSuchLine;
    const auto [from, to] = lines[pos];
    const std::string line = print_row(row);
    if (std::string_view(text_).substr(from, to - from) == line) return Edit::Unchanged;
    splice(from, to - from, line, to);
    lines[pos].second = from + line.size();
    return Edit::Changed;
}

PrintedCockpit::Edit PrintedCockpit::insert_line(TableKind table, std::size_t pos, const Row& row) {
    TableSpans& t = tables_[table_index(table)];
    auto& lines = t.lines;
    if (pos > lines.size()) return Edit::NoSuchLine;
    const std::string line = print_row(row);
    std::size_t from = 0;
    if (lines.empty()) {
        // "[]" becomes "[\n" line "\n  ]".
        splice(t.open, 2, "[\n" + line + "\n  ]", t.open + 1);
        from = t.open + 2;
    } else if (pos < lines.size()) {
        from = lines[pos].first;
        splice(from, 0, line + ",\n", from);
    } else {
        const std::size_t end = lines.back().second;
        splice(end, 0, ",\n" + line, end + 1);
        from = end + 2;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), {from, from + line.size()});
    return Edit::Changed;
}

PrintedCockpit::Edit PrintedCockpit::erase_line(TableKind table, std::size_t pos) {
    TableSpans& t = tables_[table_index(table)];
    auto& lines = t.lines;
    if (pos >= lines.size()) return Edit::NoSuchLine;
    if (lines.size() == 1) {
        // The last line goes with its brackets' line ends: "[]" again.
        const std::size_t end = lines[0].second + 4;  // past "\n  ]"
        splice(t.open, end - t.open, "[]", end);
    } else if (pos + 1 < lines.size()) {
        splice(lines[pos].first, lines[pos + 1].first - lines[pos].first, "", lines[pos + 1].first);
    } else {
        splice(lines[pos - 1].second, lines[pos].second - lines[pos - 1].second, "", lines[pos].second);
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(pos));
    return Edit::Changed;
}

namespace {

// Cells go straight into their place at the end of the line's vector, in file order, and are
// put in order once per line (printed files already hold them in order; a repeated key keeps
// the later value). The line before gives the guess of how many there are.
Status read_cells(Reader& r, Cells& cells, std::size_t guess) {
    bool empty = false;
    if (auto st = r.begin_object(empty); !st) return st;
    if (empty) return {};
    cells.reserve(guess);
    for (bool more = true; more;) {
        auto& [k, v] = cells.append();
        if (!r.read_plain_string_member(k, v)) {
            if (auto st = r.read_key(k); !st) return st;
            if (auto st = r.read_string(v); !st) return st;
        }
        if (auto st = r.next_member(more); !st) return st;
    }
    cells.settle();
    return {};
}

Status read_row(Reader& r, Row& row, std::size_t guess) {
    static constexpr std::string_view kKeys[] = {"id", "cells"};
    auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
        if (field == 0) return r.read_u64(row.id);
        return read_cells(r, row.cells, guess);
    });
    if (!seen) return std::unexpected(seen.error());
    return platform::json::require(*seen, kKeys, 0b01);
}

}  // namespace

Status deserialize_row(Reader& r, Row& row) { return read_row(r, row, 8); }

Status deserialize_rows(Reader& r, std::vector<Row>& rows) {
    std::size_t guess = 8;
    return r.read_array([&](Reader& r) -> Status {
        Row& row = rows.emplace_back();
        auto st = read_row(r, row, guess);
        if (!row.cells.empty()) guess = row.cells.size();
        return st;
    });
}

Status deserialize_post_log(Reader& r, PostLog& posts) {
    static constexpr std::string_view kKeys[] = {"since", "logged"};
    auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
        if (field == 0) return r.read_string(posts.since);
        return r.read_array([&](Reader& r) -> Status {
            std::string id;
            if (auto st = r.read_string(id); !st) return st;
            posts.logged.insert(std::move(id));
            return {};
        });
    });
    if (!seen) return std::unexpected(seen.error());
    return {};
}

std::expected<Cockpit, std::string> cockpit_from_json(std::string_view bytes) {
    static constexpr std::string_view kKeys[] = {"goals", "actions", "signals", "questions", "contacts", "posts"};
    Cockpit c;
    auto st = platform::json::read_document(bytes, [&](Reader& r) -> Status {
        auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
            if (field < 5) return deserialize_rows(r, c.table(static_cast<TableKind>(field)));
            return deserialize_post_log(r, c.posts);
        });
        if (!seen) return std::unexpected(seen.error());
        return {};
    });
    if (!st) return std::unexpected(st.error());
    return c;
}

}  // namespace corvelo::model
