#pragma once
// Unicode text helpers over ICU, for UTF-8 strings. Never isspace/tolower: those follow the C
// locale and know nothing of non-ASCII text.
#include <string>
#include <string_view>

#include "platform/text/utf8.hpp"  // next_code_point

namespace platform::text {

// The text without leading and trailing characters of the White_Space property.
std::string_view trim(std::string_view s);

// Full Unicode lower-case mapping (root locale; "İ" becomes "i̇", two code points).
std::string to_lower(std::string_view s);

// Appends the full lower-case mapping of one code point taken on its own, without the context
// of its neighbours (a capital sigma gives "σ" wherever it stands; "İ" gives "i̇").
void append_lower(std::string& out, char32_t c);

// Character classes of one code point.
bool is_white_space(char32_t c);
bool is_letter(char32_t c);  // general category L*
bool is_digit(char32_t c);   // general category Nd
bool is_letter_or_number(char32_t c);  // the Alphabetic property, or a number (Nd, Nl, No)

}  // namespace platform::text
