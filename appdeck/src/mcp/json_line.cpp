#include "appdeck/src/mcp/json_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/text/utf8.hpp"

namespace appdeck::mcp {
namespace {

using nlohmann::json;

constexpr std::uint8_t RAW_SUBTYPE = 0x52;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::optional<ParsedLine> run() {
        ParsedLine out;
        skip_ws();
        if (!value(out.value, 0, true)) return std::nullopt;
        skip_ws();
        if (i_ != s_.size()) return std::nullopt;
        if (id_seen_ && id_noncanonical_) out.raw_id = minify(id_text_);
        return out;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    // The top-level "id": its text and whether a number inside it would not be written back
    // as received. Only the last "id" key counts, as in the value itself.
    bool in_id_ = false;
    bool id_seen_ = false;
    bool id_noncanonical_ = false;
    std::string_view id_text_;

    void skip_ws() {
        while (i_ < s_.size() && is_ws(s_[i_])) ++i_;
    }
    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) { ++i_; return true; }
        return false;
    }
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }

    bool value(json& out, int depth, bool top) {
        if (i_ >= s_.size()) return false;
        switch (s_[i_]) {
            case '{': return object(out, depth + 1, top);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't': out = true; return literal("true");
            case 'f': out = false; return literal("false");
            case 'n': out = nullptr; return literal("null");
            default: return number(out);
        }
    }

    bool object(json& out, int depth, bool top) {
        if (depth > MAX_DEPTH) return false;
        ++i_;
        out = json::object();
        skip_ws();
        if (eat('}')) return true;
        for (;;) {
            skip_ws();
            std::string key;
            if (i_ >= s_.size() || s_[i_] != '"' || !string(key)) return false;
            skip_ws();
            if (!eat(':')) return false;
            skip_ws();
            json member;
            bool is_id = top && key == "id";
            std::size_t start = i_;
            if (is_id) { in_id_ = true; id_noncanonical_ = false; }
            if (!value(member, depth, false)) return false;
            if (is_id) {
                in_id_ = false;
                id_seen_ = true;
                id_text_ = s_.substr(start, i_ - start);
            }
            out[std::move(key)] = std::move(member);
            skip_ws();
            if (eat('}')) return true;
            if (!eat(',')) return false;
        }
    }

    bool array(json& out, int depth) {
        if (depth > MAX_DEPTH) return false;
        ++i_;
        out = json::array();
        skip_ws();
        if (eat(']')) return true;
        for (;;) {
            skip_ws();
            json item;
            if (!value(item, depth, false)) return false;
            out.push_back(std::move(item));
            skip_ws();
            if (eat(']')) return true;
            if (!eat(',')) return false;
        }
    }

    bool hex4(char32_t& v) {
        if (i_ + 4 > s_.size()) return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return false;
        }
        return true;
    }

    bool string(std::string& out) {
        ++i_;  // opening quotation mark
        for (;;) {
            // Copy the plain run in one go.
            std::size_t run = i_;
            while (run < s_.size()) {
                unsigned char c = static_cast<unsigned char>(s_[run]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++run;
            }
            out.append(s_.data() + i_, run - i_);
            i_ = run;
            if (i_ >= s_.size()) return false;
            unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') { ++i_; return true; }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const auto q = platform::text::decode_utf8(s_, i_);
                if (!q.valid) return false;
                out.append(s_.data() + i_, q.length);
                i_ += q.length;
                continue;
            }
            // backslash
            ++i_;
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    char32_t cp;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // lone low surrogate
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        char32_t low;
                        if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    platform::text::append_utf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
    }

    bool number(json& out) {
        std::size_t start = i_;
        auto digits = [&] {
            std::size_t d = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            return i_ - d;
        };
        bool negative = eat('-');
        if (i_ >= s_.size()) return false;
        if (s_[i_] == '0') {
            ++i_;
        } else if (s_[i_] >= '1' && s_[i_] <= '9') {
            digits();
        } else {
            return false;
        }
        bool integer = true;
        if (eat('.')) {
            integer = false;
            if (digits() == 0) return false;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            integer = false;
            ++i_;
            if (!eat('+')) eat('-');
            if (digits() == 0) return false;
        }
        std::string_view text = s_.substr(start, i_ - start);
        const char* first = text.data();
        const char* last = text.data() + text.size();
        bool done = false;
        if (integer) {
            if (negative) {
                std::int64_t v;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) { out = v; done = true; }
            } else {
                std::uint64_t v;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) { out = v; done = true; }
            }
        }
        if (!done) {
            // Out-of-range integers and every number with a fraction or exponent.
            std::string copy(text);
            const double v = std::strtod(copy.c_str(), nullptr);
            // Beyond the range of a double: no number value holds it, so it is kept as sent
            // (a writer would print infinity as null, another value).
            if (std::isfinite(v)) out = v;
            else out = raw_json(std::move(copy));
        }
        if (in_id_ && !id_noncanonical_) {
            if (out.dump() != text) id_noncanonical_ = true;
        }
        return true;
    }

    // The text with the white space between tokens removed (strings kept as they are).
    static std::string minify(std::string_view text) {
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
};

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::optional<ParsedLine> parse_line(std::string_view line) { return Reader(line).run(); }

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
    return json::binary(std::vector<std::uint8_t>(raw.begin(), raw.end()), RAW_SUBTYPE);
}

bool is_raw_json(const json& v) {
    return v.is_binary() && v.get_binary().has_subtype() && v.get_binary().subtype() == RAW_SUBTYPE;
}

}  // namespace appdeck::mcp
