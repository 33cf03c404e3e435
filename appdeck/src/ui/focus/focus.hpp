#pragma once
// The keyboard focus of a modal part of a window (a settings window, a question): while the
// component that calls the hook lives, the focus is inside the element it names. When it first
// shows, that element takes the focus (its element `first` names, else its first control); Tab
// and Shift+Tab go round its controls and never leave it; a focus that lands outside it is
// brought back. When the component goes, the focus goes back to what held it before the part
// opened, or, when that is no longer in the page, to the element `back` names once a batch has
// put it there.
#include <string>

#include "platform/webui/webui.hpp"

namespace appdeck::ui::focus {

struct Trap {
    std::string within;  // selector of the modal part
    std::string first;   // selector, within it, of the control to focus first; "" for the first one
    std::string back;    // selector of where the focus goes when the opener is gone; "" for none
};

// The page script for one trap (the selectors go in as data).
std::string trap_script(const Trap& trap);

void use_focus_trap(platform::webui::Scope& cx, Trap trap);

}  // namespace appdeck::ui::focus
