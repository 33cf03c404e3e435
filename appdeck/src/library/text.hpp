#pragma once
// Texts from the library's files inside messages.
#include <string>
#include <string_view>

namespace appdeck::library {

// The text as UTF-8 for a message: bytes that are not UTF-8 become U+FFFD.
std::string display_text(std::string_view bytes);

}  // namespace appdeck::library
