/*
 * A pull reader over one JSON text: the caller asks for the value it expects, and a single
 * position, pos_, moves past what was consumed. A container is walked with a begin call, then a
 * next call after each element or member, with the key read before each member's value. skip_value
 * steps over an unwanted value using the same scanners, and finish checks that only whitespace is
 * left. The reading methods do not check UTF-8 themselves, so check_input belongs before them.
 * Errors from the reader carry the place where pos_ stopped.
 */
#include "platform/json/reader.hpp"

#include <simdjson.h>

#include "platform/json/scan.hpp"
#include "platform/text/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::json {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Short texts, the usual ones, are copied without a call: two overlapping loads and stores
// that stay inside both ranges.
void assign_bytes(std::string& s, const char* p, std::size_t n) {
    if (n > 15) {
        s.assign(p, n);
        return;
    }
    // The callback writes straight into the string's storage, without the zero fill of a plain
    // resize; the n it returns becomes the length.
    s.resize_and_overwrite(n, [&](char* d, std::size_t) {
        if (n >= 8) {
            std::uint64_t a, b;
            // For n = 11 the first load covers bytes 0 to 7 and the second bytes 3 to 10; the
            // shared bytes are written twice with the same values.
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
            std::memcpy(d, &a, 8);
            std::memcpy(d + n - 8, &b, 8);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            std::memcpy(d, &a, 4);
            std::memcpy(d + n - 4, &b, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i) d[i] = p[i];
        }
        return n;
    });
}

}  // namespace

// The byte-order mark is tested first because it is itself valid UTF-8 and would pass the next
// check. Validating the whole text once lets the string scanner copy raw runs unchecked.
Status check_input(std::string_view bytes) {
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0)
        return std::unexpected("a byte-order mark is not allowed");
    if (!simdjson::validate_utf8(bytes.data(), bytes.size())) return std::unexpected("the text is not valid UTF-8");
    std::size_t i = 0;
    while (i < bytes.size() && is_ws(bytes[i])) ++i;
    if (i == bytes.size()) return std::unexpected("EOF while parsing a value");
    return {};
}

// Bit i of both masks stands for keys[i], so there can be at most 64 keys. With required = 0b101
// and seen = 0b001 the loop reports keys[2]; if several are missing, the first in key order is
// named.
Status require(std::uint64_t seen, std::span<const std::string_view> keys, std::uint64_t required) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if ((required >> i & 1) && !(seen >> i & 1)) return std::unexpected("missing field `" + std::string(keys[i]) + "`");
    return {};
}

// Reports pos_ as it stands, a byte offset counted from zero, so callers leave or move pos_ to the
// offending byte before failing.
Status Reader::fail(std::string_view what) const {
    if (pos_ >= s_.size()) return std::unexpected(std::string(what) + " at the end of the text");
    return std::unexpected(std::string(what) + " at byte " + std::to_string(pos_));
}

void Reader::skip_ws_run() {
    const char* p = s_.data();
    const std::size_t n = s_.size();
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; pos_ + 16 <= n; pos_ += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos_));
        __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, lf)),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)));
        // One bit for each byte that is not whitespace. The inversion also sets the upper 16 bits,
        // and without the mask a block of pure whitespace would look like a hit.
        unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xFFFFu;
        if (other) {
            // The lowest set bit is the first other byte: three spaces before a quote set bit 3,
            // so pos_ moves by 3.
            pos_ += static_cast<std::size_t>(__builtin_ctz(other));
            return;
        }
    }
#endif
    while (pos_ < n && is_ws(p[pos_])) ++pos_;
}

Status Reader::expect(char c) {
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == c) {
        ++pos_;
        return {};
    }
    return fail(std::string("expected `") + c + "`");
}

// Judges by the first byte alone and consumes only whitespace, so a misspelt literal still reports
// its kind and fails when it is read.
Kind Reader::peek() {
    skip_ws();
    if (pos_ >= s_.size()) return Kind::Invalid;
    switch (s_[pos_]) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 't':
        case 'f': return Kind::Bool;
        case 'n': return Kind::Null;
        default: return (s_[pos_] == '-' || is_digit(s_[pos_])) ? Kind::Number : Kind::Invalid;
    }
}

// Appends to out without clearing it, and with a null out only checks the string. After a failure
// out may hold the part read so far.
Status Reader::scan_string(std::string* out) {
    // pos_ is at the opening quote
    ++pos_;
    const char* p = s_.data();
    const std::size_t n = s_.size();
    for (;;) {
        std::size_t start = pos_;
        // Stops at a quote, a backslash, a control character or the end, so the plain run before
        // it is copied in one append.
        pos_ += detail::find_special(p + pos_, n - pos_);
        if (out && pos_ > start) out->append(p + start, pos_ - start);
        if (pos_ >= n) return fail("EOF while parsing a string");
        char c = p[pos_];
        if (c == '"') {
            ++pos_;
            return {};
        }
        if (c != '\\') return fail("control character in a string");
        ++pos_;
        if (pos_ >= n) return fail("EOF while parsing a string");
        char e = p[pos_++];
        char plain = 0;
        switch (e) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': break;
            // Steps back so that the error names the escape letter and not the byte after it.
            default: --pos_; return fail("invalid escape");
        }
        if (e != 'u') {
            if (out) out->push_back(plain);
            continue;
        }
        // Moves pos_ only when all four digits are good, so an error points at the start of the
        // digits.
        auto hex4 = [&](std::uint32_t& v) -> bool {
            if (pos_ + 4 > n) return false;
            v = 0;
            for (int k = 0; k < 4; ++k) {
                int h = hex_value(p[pos_ + k]);
                if (h < 0) return false;
                v = v * 16 + static_cast<std::uint32_t>(h);
            }
            pos_ += 4;
            return true;
        };
        std::uint32_t cp = 0;
        if (!hex4(cp)) return fail("invalid unicode escape");
        // A low surrogate is valid only right after a high one, and that pair is consumed together
        // below; one met here stands alone.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in a unicode escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (pos_ + 2 > n || p[pos_] != '\\' || p[pos_ + 1] != 'u') return fail("unpaired surrogate in a unicode escape");
            pos_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("unpaired surrogate in a unicode escape");
            // Each half carries ten bits: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) platform::text::append_utf8(*out, cp);
    }
}

// Checks the JSON grammar only and computes no value, so size and precision do not matter here.
Status Reader::scan_number() {
    const std::size_t n = s_.size();
    if (pos_ < n && s_[pos_] == '-') ++pos_;
    if (pos_ >= n || !is_digit(s_[pos_])) return fail("invalid number");
    // A leading zero ends the integer part. In 012 only the 0 is consumed, and the 12 is left for
    // the following call to reject.
    if (s_[pos_] == '0') {
        ++pos_;
    } else {
        while (pos_ < n && is_digit(s_[pos_])) ++pos_;
    }
    if (pos_ < n && s_[pos_] == '.') {
        ++pos_;
        if (pos_ >= n || !is_digit(s_[pos_])) return fail("invalid number");
        while (pos_ < n && is_digit(s_[pos_])) ++pos_;
    }
    if (pos_ < n && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < n && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
        if (pos_ >= n || !is_digit(s_[pos_])) return fail("invalid number");
        while (pos_ < n && is_digit(s_[pos_])) ++pos_;
    }
    return {};
}

// Compares just the word's own length; letters stuck to its end are left for the next structural
// check or finish.
Status Reader::scan_literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return fail("expected value");
    pos_ += word.size();
    return {};
}

// A string reused between calls would otherwise keep its old text, as the scanner appends.
Status Reader::read_string(std::string& out) {
    skip_ws();
    if (pos_ >= s_.size() || s_[pos_] != '"') return fail("invalid type: expected a string");
    out.clear();
    return scan_string(&out);
}

Status Reader::read_u64(std::uint64_t& out) {
    skip_ws();
    const std::size_t n = s_.size();
    if (pos_ < n && s_[pos_] == '-') return fail("invalid value: a negative number, expected an unsigned integer");
    if (pos_ >= n || !is_digit(s_[pos_])) return fail("invalid type: expected an unsigned integer");
    std::size_t start = pos_;
    std::uint64_t v = 0;
    while (pos_ < n && is_digit(s_[pos_])) {
        std::uint64_t d = static_cast<std::uint64_t>(s_[pos_] - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. At v =
        // 1844674407370955161 the digit 5 still fits and gives the largest 64-bit value, while 6
        // is refused.
        if (v > (UINT64_MAX - d) / 10) return fail("number out of range for an unsigned 64-bit integer");
        v = v * 10 + d;
        ++pos_;
    }
    // The loop above accepts 007, so the zero is checked afterwards, with pos_ set back to the
    // second digit for the error.
    if (s_[start] == '0' && pos_ - start > 1) {
        pos_ = start + 1;
        return fail("invalid number: leading zero");
    }
    // Refuses 1.0 and 1e3 too, although their values are whole. out is written only after this
    // last check.
    if (pos_ < n && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
        return fail("invalid type: a floating-point number, expected an unsigned integer");
    out = v;
    return {};
}

// Gives the number's exact characters without converting them. The view points into the text being
// read and must not outlive it.
Status Reader::read_number(std::string_view& text) {
    skip_ws();
    if (pos_ >= s_.size() || (s_[pos_] != '-' && !is_digit(s_[pos_]))) return fail("invalid type: expected a number");
    const std::size_t start = pos_;
    if (auto st = scan_number(); !st) return st;
    text = s_.substr(start, pos_ - start);
    return {};
}

Status Reader::read_bool(bool& out) {
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == 't') {
        // Set before the rest of the word is checked, so out counts only when the returned status
        // is good.
        out = true;
        return scan_literal("true");
    }
    if (pos_ < s_.size() && s_[pos_] == 'f') {
        out = false;
        return scan_literal("false");
    }
    return fail("invalid type: expected a boolean");
}

Status Reader::read_null() {
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == 'n') return scan_literal("null");
    return fail("invalid type: expected null");
}

// An empty array is consumed whole, including its bracket, so next_element must not be called
// after empty comes back true.
Status Reader::begin_array(bool& empty) {
    skip_ws();
    if (pos_ >= s_.size() || s_[pos_] != '[') return fail("invalid type: expected an array");
    ++pos_;
    skip_ws();
    empty = pos_ < s_.size() && s_[pos_] == ']';
    if (empty) ++pos_;
    return {};
}

// After a comma more is true without a look at what follows. In [1,] the error therefore comes
// from reading the next element, which finds the bracket.
Status Reader::next_in(char close, std::string_view expected, bool& more) {
    skip_ws();
    if (pos_ < s_.size()) {
        if (s_[pos_] == ',') {
            ++pos_;
            more = true;
            return {};
        }
        if (s_[pos_] == close) {
            ++pos_;
            more = false;
            return {};
        }
    }
    return fail(expected);
}

Status Reader::next_element(bool& more) { return next_in(']', "expected `,` or `]`", more); }

Status Reader::begin_object(bool& empty) {
    skip_ws();
    if (pos_ >= s_.size() || s_[pos_] != '{') return fail("invalid type: expected an object");
    ++pos_;
    skip_ws();
    empty = pos_ < s_.size() && s_[pos_] == '}';
    if (empty) ++pos_;
    return {};
}

// Takes the colon as well, leaving pos_ ready for the member's value.
Status Reader::read_key(std::string& key) {
    skip_ws();
    if (pos_ >= s_.size() || s_[pos_] != '"') return fail("key must be a string");
    key.clear();
    if (auto st = scan_string(&key); !st) return st;
    return expect(':');
}

// Shortcut for a member whose key and value are both strings without escapes. When it returns
// false, pos_, key and text are unchanged, so the caller can read the same member again with the
// general methods.
bool Reader::read_plain_string_member(std::string& key, std::string& text) {
    const char* p = s_.data();
    const std::size_t n = s_.size();
    const std::size_t at = pos_;
    auto quoted = [&](std::size_t& i, std::size_t& start, std::size_t& len) {
        if (i >= n || p[i] != '"') return false;
        start = i + 1;
        len = detail::find_special(p + start, n - start);
        i = start + len;
        // The run may also have stopped at a backslash or a control character; those are left to
        // scan_string, which decodes or reports them.
        if (i >= n || p[i] != '"') return false;
        ++i;
        return true;
    };
    // skip_ws works on pos_, so the local index is lent to it and taken back.
    auto ws = [&](std::size_t& i) {
        pos_ = i;
        skip_ws();
        i = pos_;
    };
    std::size_t i = at, key_start = 0, key_len = 0, text_start = 0, text_len = 0;
    ws(i);
    bool plain = quoted(i, key_start, key_len);
    if (plain) ws(i);
    plain = plain && i < n && p[i] == ':';
    if (plain) {
        ++i;
        ws(i);
        plain = quoted(i, text_start, text_len);
    }
    if (!plain) {
        pos_ = at;
        return false;
    }
    // Written only now that the whole member has matched, which keeps the outputs untouched on
    // failure.
    assign_bytes(key, p + key_start, key_len);
    assign_bytes(text, p + text_start, text_len);
    pos_ = i;
    return true;
}

Status Reader::next_member(bool& more) { return next_in('}', "expected `,` or `}`", more); }

Status Reader::skip_value() {
    // Iterative: the open containers live in a heap vector, so depth costs memory, not stack.
    std::vector<char> open;
    for (;;) {
        // one value starts here
        skip_ws();
        if (pos_ >= s_.size()) return fail("EOF while parsing a value");
        char c = s_[pos_];
        // False only when a container with content was just opened; the outer loop then goes on to
        // its first value. For {"a":[1,2]} both openers are pushed, 1 and 2 end as values, and the
        // two closers empty the vector.
        bool closed = true;
        if (c == '{' || c == '[') {
            ++pos_;
            skip_ws();
            char close = c == '{' ? '}' : ']';
            if (pos_ < s_.size() && s_[pos_] == close) {
                ++pos_;
            } else {
                open.push_back(c);
                closed = false;
                if (c == '{') {
                    if (pos_ >= s_.size() || s_[pos_] != '"') return fail("key must be a string");
                    if (auto st = scan_string(nullptr); !st) return st;
                    if (auto st = expect(':'); !st) return st;
                }
            }
        } else if (c == '"') {
            if (auto st = scan_string(nullptr); !st) return st;
        } else if (c == '-' || is_digit(c)) {
            if (auto st = scan_number(); !st) return st;
        } else if (c == 't') {
            if (auto st = scan_literal("true"); !st) return st;
        } else if (c == 'f') {
            if (auto st = scan_literal("false"); !st) return st;
        } else if (c == 'n') {
            if (auto st = scan_literal("null"); !st) return st;
        } else {
            return fail("expected value");
        }
        if (!closed) continue;
        // a value ended: close containers or go on to the next element or member
        for (;;) {
            // With no container open the requested value is complete. What follows it, such as a
            // comma of the caller's own container, is not touched.
            if (open.empty()) return {};
            skip_ws();
            if (pos_ >= s_.size()) return fail("EOF while parsing a value");
            char top = open.back();
            char d = s_[pos_];
            if (d == ',') {
                ++pos_;
                // In an object the next value comes after a key and a colon, which are consumed
                // here so that the outer loop can start at the value.
                if (top == '{') {
                    skip_ws();
                    if (pos_ >= s_.size() || s_[pos_] != '"') return fail("key must be a string");
                    if (auto st = scan_string(nullptr); !st) return st;
                    if (auto st = expect(':'); !st) return st;
                }
                break;
            }
            if (d == (top == '{' ? '}' : ']')) {
                ++pos_;
                open.pop_back();
                // A closed container is itself a finished value of its parent, so the same check
                // runs again one level up.
                continue;
            }
            return fail(top == '{' ? "expected `,` or `}`" : "expected `,` or `]`");
        }
    }
}

// To be called after the top-level value: reading a value does not look beyond it, so a second
// value or stray text shows up only here.
Status Reader::finish() {
    skip_ws();
    if (pos_ != s_.size()) return fail("trailing characters");
    return {};
}

}  // namespace platform::json
