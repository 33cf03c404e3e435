#pragma once
// The one byte class both the reader and the printer look for inside strings: the quotation
// mark, the backslash and the control characters below U+0020. Found sixteen bytes at a time.
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::json::detail {

inline bool is_special(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

#if defined(__SSE2__)
// Bit i set when byte i of v is special.
inline int special_mask(__m128i v) {
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), low = _mm_set1_epi8(0x1F);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                               _mm_cmpeq_epi8(_mm_max_epu8(v, low), low));  // v <= 0x1F, unsigned
    return _mm_movemask_epi8(hit);
}
#endif

// The index of the first special byte in p[0, n), or n.
inline std::size_t find_special(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (int mask = special_mask(v)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i)
        if (is_special(static_cast<unsigned char>(p[i]))) return i;
    return n;
}

}  // namespace platform::json::detail
