#include "platform/json/escape.hpp"

#include <cstdint>
#include <cstring>

#include "platform/json/scan.hpp"
#include "platform/text/utf8.hpp"

namespace platform::json {

namespace {

// The escape of one special byte, and its length.
std::size_t escape_of(unsigned char c, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out[0] = '\\';
    switch (c) {
        case '"': out[1] = '"'; return 2;
        case '\\': out[1] = '\\'; return 2;
        case '\b': out[1] = 'b'; return 2;
        case '\t': out[1] = 't'; return 2;
        case '\n': out[1] = 'n'; return 2;
        case '\f': out[1] = 'f'; return 2;
        case '\r': out[1] = 'r'; return 2;
        default:
            out[1] = 'u';
            out[2] = '0';
            out[3] = '0';
            out[4] = kHex[c >> 4];
            out[5] = kHex[c & 15];
            return 6;
    }
}

std::size_t escape_length(unsigned char c) {
    switch (c) {
        case '"': case '\\': case '\b': case '\t': case '\n': case '\f': case '\r': return 2;
        default: return 6;
    }
}

}  // namespace

std::size_t quoted_size(std::string_view s) {
    std::size_t size = s.size() + 2;
    std::size_t i = 0;
    for (;;) {
        i += detail::find_special(s.data() + i, s.size() - i);
        if (i >= s.size()) return size;
        size += escape_length(static_cast<unsigned char>(s[i])) - 1;
        ++i;
    }
}

#if defined(__SSE2__)
// Copies the n < 16 bytes at q to p when none of them is special (true), in two overlapping
// loads and stores that stay inside both ranges; copies nothing otherwise (false).
inline bool copy_plain_short(char* p, const char* q, std::size_t n) {
    if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, q, 8);
        std::memcpy(&b, q + n - 8, 8);
        if (detail::special_mask(_mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a)))) return false;
        std::memcpy(p, &a, 8);
        std::memcpy(p + n - 8, &b, 8);
        return true;
    }
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, q, 4);
        std::memcpy(&b, q + n - 4, 4);
        if (detail::special_mask(_mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a))) & 0xFF) return false;
        std::memcpy(p, &a, 4);
        std::memcpy(p + n - 4, &b, 4);
        return true;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (detail::is_special(static_cast<unsigned char>(q[i]))) return false;
    for (std::size_t i = 0; i < n; ++i) p[i] = q[i];
    return true;
}
#endif

char* write_quoted(char* p, std::string_view s) {
    *p++ = '"';
    const char* q = s.data();
    const char* const end = q + s.size();
    for (;;) {
#if defined(__SSE2__)
        // Sixteen bytes are stored before their check: with sixteen or more bytes left the quoted
        // rest takes more than sixteen, so the store stays inside the text's quoted size.
        while (end - q >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
            int mask = detail::special_mask(v);
            if (mask) {
                int run = __builtin_ctz(static_cast<unsigned>(mask));
                p += run;
                q += run;
                break;
            }
            p += 16;
            q += 16;
        }
        // A plain rest shorter than sixteen bytes, the usual end of a text, goes in one piece.
        if (end - q < 16 && copy_plain_short(p, q, static_cast<std::size_t>(end - q))) {
            p += end - q;
            break;
        }
#endif
        // Copy up to the next special byte, byte by byte.
        while (q < end && !detail::is_special(static_cast<unsigned char>(*q))) *p++ = *q++;
        if (q >= end) break;
        p += escape_of(static_cast<unsigned char>(*q), p);
        ++q;
    }
    *p++ = '"';
    return p;
}

namespace {

// The index of the first byte in p[0, n) that is special or not ASCII, or n.
std::size_t find_special_or_high(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (int mask = detail::special_mask(v) | _mm_movemask_epi8(v))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80 || detail::is_special(c)) return i;
    }
    return n;
}

}  // namespace

void append_script_quoted(std::string& out, std::string_view s) {
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t run = find_special_or_high(s.data() + i, s.size() - i);
        out.append(s.data() + i, run);
        i += run;
        if (i >= s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            char esc[6];
            out.append(esc, escape_of(c, esc));
            ++i;
            continue;
        }
        const auto seq = platform::text::decode_utf8(s, i);
        if (!seq.valid) {
            out += platform::text::kReplacementCharacter;
            ++i;
        } else {
            if (seq.code_point == 0x2028) out += "\\u2028";
            else if (seq.code_point == 0x2029) out += "\\u2029";
            else out.append(s.data() + i, seq.length);
            i += seq.length;
        }
    }
    out += '"';
}

void append_quoted(std::string& out, std::string_view s) {
    std::size_t at = out.size();
    std::size_t n = quoted_size(s);
    out.resize(at + n);
    write_quoted(out.data() + at, s);
}

}  // namespace platform::json
