#include "appdeck/src/mcp/json_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/json/print.hpp"
#include "platform/json/reader.hpp"
#include "platform/text/utf8.hpp"

namespace appdeck::mcp {
namespace {

using nlohmann::json;
using platform::json::Kind;
using platform::json::Reader;
using platform::json::Status;

constexpr std::uint8_t kRawSubtype = 0x52;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An integer that fits 64 bits stays an integer; every other number becomes a double.
json number_value(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        if (text.front() == '-') {
            std::int64_t v;
            if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return v;
        } else {
            std::uint64_t v;
            if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return v;
        }
    }
    const double v = std::strtod(std::string(text).c_str(), nullptr);
    // Beyond the range of a double no number value holds it (a writer would print infinity as
    // null, another value), so it is kept as sent.
    if (!std::isfinite(v)) return raw_json(std::string(text));
    return v;
}

// The text with the white space between tokens removed (strings kept as they are).
std::string minify(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (in_string) {
            out += c;
            if (c == '\\' && k + 1 < text.size()) out += text[++k];
            else if (c == '"') in_string = false;
        } else if (!is_ws(c)) {
            out += c;
            if (c == '"') in_string = true;
        }
    }
    return out;
}

// The line's value, read with the shared strict reader, plus what the echo of the id needs.
// A repeated key keeps its last value, as nlohmann's objects do.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    std::optional<ParsedLine> run() {
        ParsedLine out;
        auto st = platform::json::read_document(line_, [&](Reader& r) { return value(r, out.value, 0, true); });
        if (!st) return std::nullopt;
        if (id_seen_ && id_noncanonical_) out.raw_id = minify(id_text_);
        return out;
    }

private:
    std::string_view line_;
    // The top-level "id": its text and whether a number inside it would not be written back
    // as received. Only the last "id" key counts, as in the value itself.
    bool in_id_ = false;
    bool id_seen_ = false;
    bool id_noncanonical_ = false;
    std::string_view id_text_;

    Status value(Reader& r, json& out, int depth, bool top) {
        switch (r.peek()) {
            case Kind::Object: return object(r, out, depth + 1, top);
            case Kind::Array: return array(r, out, depth + 1);
            case Kind::String: {
                std::string text;
                auto st = r.read_string(text);
                out = std::move(text);
                return st;
            }
            case Kind::Bool: {
                bool b = false;
                auto st = r.read_bool(b);
                out = b;
                return st;
            }
            case Kind::Null: out = nullptr; return r.read_null();
            case Kind::Number: {
                std::string_view text;
                if (auto st = r.read_number(text); !st) return st;
                out = number_value(text);
                if (in_id_ && platform::json::to_compact(out) != text) id_noncanonical_ = true;
                return {};
            }
            case Kind::Invalid: break;
        }
        return r.skip_value();  // gives the reader's own error
    }

    Status object(Reader& r, json& out, int depth, bool top) {
        if (depth > kMaxDepth) return std::unexpected(std::string("nested too deep"));
        out = json::object();
        return r.read_members([&](std::string&& key, Reader& r) -> Status {
            const bool is_id = top && key == "id";
            const std::size_t start = r.offset();
            if (is_id) in_id_ = true, id_noncanonical_ = false;
            json member;
            if (auto st = value(r, member, depth, false); !st) return st;
            if (is_id) {
                in_id_ = false;
                id_seen_ = true;
                id_text_ = line_.substr(start, r.offset() - start);
            }
            out[std::move(key)] = std::move(member);
            return {};
        });
    }

    Status array(Reader& r, json& out, int depth) {
        if (depth > kMaxDepth) return std::unexpected(std::string("nested too deep"));
        out = json::array();
        return r.read_array([&](Reader& r) -> Status {
            json item;
            if (auto st = value(r, item, depth, false); !st) return st;
            out.push_back(std::move(item));
            return {};
        });
    }
};

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::optional<ParsedLine> parse_line(std::string_view line) { return LineReader(line).run(); }

bool is_blank(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto q = platform::text::decode_utf8(text, i);
        if (!q.valid || !is_white_space(q.code_point)) return false;
        i += q.length;
    }
    return true;
}

json raw_json(std::string raw) {
    return json::binary(std::vector<std::uint8_t>(raw.begin(), raw.end()), kRawSubtype);
}

bool is_raw_json(const json& v) {
    return v.is_binary() && v.get_binary().has_subtype() && v.get_binary().subtype() == kRawSubtype;
}

}  // namespace appdeck::mcp
