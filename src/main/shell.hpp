#pragma once
// What the window takes from the application shell.
#include "src/main/app_css.hpp"  // app_css(), the stylesheet put into the page's head
