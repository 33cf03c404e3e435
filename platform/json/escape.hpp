#pragma once
// JSON strings as every printer of the program writes them: only the quotation mark, the
// backslash and the characters below U+0020 are escaped (\b \t \n \f \r, the others as \u00xx
// in lower-case hex); every other byte, the solidus, DEL and all UTF-8 included, is copied.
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

}  // namespace platform::json
