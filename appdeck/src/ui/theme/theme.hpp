#pragma once
// The window's look: dark (the default) or light. It follows the system's colour scheme until
// the user picks a look by hand, then keeps that pick for the rest of the run; nothing is stored.
#include "platform/webui/signal.hpp"

namespace appdeck::ui::theme {

// Two handles owned by the component that made the theme; copies share the values.
struct Theme {
    platform::webui::Signal<bool> light;   // the light colours are shown
    platform::webui::Signal<bool> manual;  // the user changed the look by hand at least once
    bool operator==(const Theme&) const = default;
};

// Marks the theme as picked by hand, then flips the look.
void toggle_theme(const Theme& theme);

// The "Dark" and "Light" buttons: each flips the look only when the look they were drawn
// with (`light_as_rendered`) is the other one.
void pick_dark(const Theme& theme, bool light_as_rendered);
void pick_light(const Theme& theme, bool light_as_rendered);

}  // namespace appdeck::ui::theme
