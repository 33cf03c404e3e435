#include "src/model/file_format.hpp"

#include <fmt/format.h>

#include "platform/json/escape.hpp"

namespace corvelo::model {

using platform::json::Reader;
using platform::json::Status;

namespace {

void indent(std::string& out, int spaces) { out.append(static_cast<std::size_t>(spaces), ' '); }

void key(std::string& out, int spaces, std::string_view k) {
    indent(out, spaces);
    platform::json::append_quoted(out, k);
    out.append(": ");
}

void append_id(std::string& out, RowId id) {
    char buf[24];
    auto end = fmt::format_to(buf, "{}", id);
    out.append(buf, end);
}

std::size_t size_hint(const Cockpit& c) {
    std::size_t n = 128;
    for (TableKind t : ALL_TABLES)
        for (const auto& r : c.table(t)) {
            n += 64;
            for (const auto& [k, v] : r.cells) n += k.size() + v.size() + 16;
        }
    for (const auto& id : c.posts.logged) n += id.size() + 10;
    return n + c.posts.since.size();
}

}  // namespace

void serialize_table_entry(std::string& out, std::string_view table_key, const std::vector<Row>& rows) {
    key(out, 2, table_key);
    if (rows.empty()) {
        out.append("[]");
        return;
    }
    out.append("[\n");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        indent(out, 4);
        out.append("{\n");
        key(out, 6, "id");
        append_id(out, r.id);
        out.append(",\n");
        key(out, 6, "cells");
        if (r.cells.empty()) {
            out.append("{}\n");
        } else {
            out.append("{\n");
            std::size_t left = r.cells.size();
            for (const auto& [k, v] : r.cells) {
                key(out, 8, k);
                platform::json::append_quoted(out, v);
                out.append(--left ? ",\n" : "\n");
            }
            indent(out, 6);
            out.append("}\n");
        }
        indent(out, 4);
        out.append(i + 1 < rows.size() ? "},\n" : "}\n");
    }
    indent(out, 2);
    out.push_back(']');
}

void serialize_post_log(std::string& out, const PostLog& posts) {
    key(out, 2, "posts");
    out.append("{\n");
    if (!posts.since.empty()) {
        key(out, 4, "since");
        platform::json::append_quoted(out, posts.since);
        out.append(posts.logged.empty() ? "\n" : ",\n");
    }
    if (!posts.logged.empty()) {
        key(out, 4, "logged");
        out.append("[\n");
        std::size_t left = posts.logged.size();
        for (const auto& id : posts.logged) {
            indent(out, 6);
            platform::json::append_quoted(out, id);
            out.append(--left ? ",\n" : "\n");
        }
        indent(out, 4);
        out.append("]\n");
    }
    indent(out, 2);
    out.push_back('}');
}

std::string cockpit_to_json(const Cockpit& c) {
    std::string out;
    out.reserve(size_hint(c));
    out.append("{\n");
    bool posts = !c.posts.since.empty() || !c.posts.logged.empty();
    for (TableKind t : ALL_TABLES) {
        serialize_table_entry(out, table_key(t), c.table(t));
        out.append(t != TableKind::Contacts || posts ? ",\n" : "\n");
    }
    if (posts) {
        serialize_post_log(out, c.posts);
        out.push_back('\n');
    }
    out.push_back('}');
    return out;
}

Status deserialize_row(Reader& r, Row& row) {
    static constexpr std::string_view KEYS[] = {"id", "cells"};
    auto seen = r.read_object(KEYS, [&](std::size_t field, Reader& r) -> Status {
        if (field == 0) return r.read_u64(row.id);
        return r.read_members([&](std::string&& k, Reader& r) -> Status {
            std::string v;
            if (auto st = r.read_string(v); !st) return st;
            // A repeated cell key keeps the later value.
            row.cells.insert_or_assign(row.cells.end(), std::move(k), std::move(v));
            return {};
        });
    });
    if (!seen) return std::unexpected(seen.error());
    return platform::json::require(*seen, KEYS, 0b01);
}

Status deserialize_rows(Reader& r, std::vector<Row>& rows) {
    return r.read_array([&](Reader& r) -> Status {
        rows.emplace_back();
        return deserialize_row(r, rows.back());
    });
}

Status deserialize_post_log(Reader& r, PostLog& posts) {
    static constexpr std::string_view KEYS[] = {"since", "logged"};
    auto seen = r.read_object(KEYS, [&](std::size_t field, Reader& r) -> Status {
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
    static constexpr std::string_view KEYS[] = {"goals", "actions", "signals", "questions", "contacts", "posts"};
    Cockpit c;
    auto st = platform::json::read_document(bytes, [&](Reader& r) -> Status {
        auto seen = r.read_object(KEYS, [&](std::size_t field, Reader& r) -> Status {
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
