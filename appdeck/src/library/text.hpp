#pragma once
// Text rules for what the library's files and the user give us.
#include <string>
#include <string_view>

namespace appdeck::library {

// The text with Unicode White_Space characters removed at both ends.
std::string trim_white_space(std::string_view text);

// Full Unicode lower-casing, independent of the user's locale.
std::string lower_case(std::string_view text);

// The text as UTF-8 for a message: bytes that are not UTF-8 become U+FFFD.
std::string display_text(std::string_view bytes);

}  // namespace appdeck::library
