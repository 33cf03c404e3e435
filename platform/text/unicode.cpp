/*
 * Classifies, trims and lower-cases Unicode text through ICU. Text is read as UTF-8 code points,
 * and lower-casing uses the root locale, so the user's language settings do not change the result.
 */
#include "platform/text/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace platform::text {

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_letter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool is_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }

bool is_letter_or_number(char32_t c) {
    const auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
    const auto t = u_charType(u);
    // Numbers such as "½" are not Alphabetic, hence the second test by category.
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

void append_lower(std::string& out, char32_t c) {
    const auto u = static_cast<UChar32>(c);
    UChar src[2];
    int32_t len = 0;
    // The macro checks nothing: c must be a code point up to U+10FFFF, which takes one or two
    // units.
    U16_APPEND_UNSAFE(src, len, u);
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToLower(dst, 8, src, len, "", &status);
    // A result of exactly 8 units still counts as success, as ICU only warns that no terminator
    // fitted. On failure the simple one-to-one mapping stands in.
    if (U_FAILURE(status) || n > 8) {
        append_utf8(out, static_cast<char32_t>(u_tolower(u)));
        return;
    }
    for (int32_t i = 0; i < n;) {
        UChar32 d;
        U16_NEXT(dst, i, n, d);
        append_utf8(out, static_cast<char32_t>(d));
    }
}

std::string_view trim(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t next = start;
        if (!is_white_space(next_code_point(s, next))) break;
        start = next;
    }
    std::size_t end = s.size();
    while (end > start) {
        int32_t pos = static_cast<int32_t>(end);
        UChar32 c;
        U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(start), pos, c);
        // U8_PREV gives a negative value for ill-formed bytes, so trimming stops there and keeps
        // them, as the front loop does on U+FFFD.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = static_cast<std::size_t>(pos);
    }
    return s.substr(start, end - start);
}

std::string to_lower(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s)
        if (c >= 0x80) { ascii = false; break; }
    std::string out;
    // Within ASCII only A to Z change, so the trip through UTF-16 can be skipped.
    if (ascii) {
        out.assign(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    // Lowering the whole string sees context, unlike append_lower: a capital sigma ending a word
    // becomes "ς".
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

}  // namespace platform::text
