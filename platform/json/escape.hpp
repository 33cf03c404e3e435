#pragma once
// JSON strings as every printer of the program writes them: only the quotation mark, the
// backslash and the characters below U+0020 are escaped (\b \t \n \f \r, the others as \u00xx
// in lower-case hex); every other byte, the solidus, DEL and all UTF-8 included, is copied.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::json {

// Appends the text in double quotes.
void append_quoted(std::string& out, std::string_view text);

inline std::string quoted(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

// For printers that write into a buffer of known size: the length of the quoted form, and the
// writing of it at p (returning the end).
std::size_t quoted_size(std::string_view text);
char* write_quoted(char* p, std::string_view text);

// Appends the text in double quotes as a JSON string that is also a JavaScript string
// literal, for text that goes into a web page's scripts: escaped as above, except that every
// byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD (one per byte) and
// U+2028 and U+2029 are written \u2028 and \u2029.
void append_script_quoted(std::string& out, std::string_view text);

}  // namespace platform::json
