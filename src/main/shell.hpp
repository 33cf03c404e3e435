#pragma once
// What the window takes from the application shell.
#include <string_view>

namespace corvelo::main {

// The application stylesheet, put into the page's head. The shell's rules are not part of this
// build yet, so the window gets an empty stylesheet.
inline constexpr std::string_view APP_CSS = "";

}  // namespace corvelo::main
