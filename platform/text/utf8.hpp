#pragma once
// UTF-8 encoding, decoding and validation without ICU. Header-only and inline: the message
// reader of the assistant mode and the cockpit reader call these in their inner loops.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::text {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate, at most U+10FFFF).
inline void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 2);
    } else if (cp < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 4);
    }
}

// One sequence read from a text.
struct Utf8Sequence {
    char32_t code_point;  // U+FFFD when not valid
    std::uint32_t length;  // bytes taken, at least 1
    bool valid;
};

// Decodes the sequence at s[i] (i < s.size()). An ill-formed one gives U+FFFD and takes its
// maximal ill-formed part: the lead byte and the continuation bytes that could still have
// belonged to a well-formed sequence. Overlong forms, surrogates and values above U+10FFFF
// are ill-formed.
inline Utf8Sequence decode_utf8(std::string_view s, std::size_t i) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned c = b[i];
    if (c < 0x80) return {c, 1, true};
    std::uint32_t need;
    unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        else if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        else if (c == 0xF4) hi = 0x8F;
    } else {
        return {U'\uFFFD', 1, false};
    }
    for (std::uint32_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return {U'\uFFFD', k, false};
        const unsigned d = b[i + k];
        if (d < lo || d > hi) return {U'\uFFFD', k, false};
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (d & 0x3F);
    }
    return {cp, need + 1, true};
}

// Decodes the code point at s[i] and advances i past it; an ill-formed sequence gives U+FFFD
// and is skipped as decode_utf8 says.
inline char32_t next_code_point(std::string_view s, std::size_t& i) {
    const Utf8Sequence q = decode_utf8(s, i);
    i += q.length;
    return q.code_point;
}

// Whether the whole text is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view s) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, b + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        if (b[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence q = decode_utf8(s, i);
        if (!q.valid) return false;
        i += q.length;
    }
    return true;
}

// The text with every ill-formed sequence replaced by one U+FFFD (see decode_utf8).
inline std::string to_valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // Copy a well-formed run in one go.
        std::size_t run = i;
        Utf8Sequence q{};
        while (run < s.size()) {
            if (static_cast<unsigned char>(s[run]) < 0x80) {
                ++run;
                continue;
            }
            q = decode_utf8(s, run);
            if (!q.valid) break;
            run += q.length;
        }
        out.append(s.data() + i, run - i);
        i = run;
        if (i < s.size()) {
            out.append(kReplacementCharacter);
            i += q.length;
        }
    }
    return out;
}

}  // namespace platform::text
