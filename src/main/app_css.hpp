#pragma once
// The application stylesheet: the dark and light colours, the colours handed to the shared
// layer's components, the base type, and the rules of every class the workspace views use.
// The views pick classes; this decides what shows. The window's width moves the sidebar and
// the editor (1000 px, 700 px); the page column's width, measured as the size container
// "page", decides between grid and cards (680 px, 480 px) and how rows wrap (680 px, 420 px).
// The rules live in app.css beside this header, compiled in at build time.
#include <string_view>

namespace corvelo::main {

// The whole stylesheet, put into the window page's head.
std::string_view app_css();

}  // namespace corvelo::main
