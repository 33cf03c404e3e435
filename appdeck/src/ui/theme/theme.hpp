#pragma once
// The window's look: dark (the default) or light, shown through the class "light" on the
// page body. It follows the system's colour scheme, as the page's prefers-color-scheme media
// feature reports it, until the user picks a look by hand; the pick lasts for the run only.
#include <string>

#include "platform/runtime/task.hpp"
#include "platform/webui/session.hpp"
#include "platform/webui/signal.hpp"

namespace appdeck::ui::theme {

// Two handles owned by the component that called use_theme; copies share them.
struct Theme {
    platform::webui::Signal<bool> light;   // true: the light colours are shown
    platform::webui::Signal<bool> manual;  // set at the first change by hand, never cleared
    bool operator==(const Theme&) const = default;
};

// The hook. At the owner's first render it makes both values (false), starts
// watch_color_scheme and registers apply_light_class; later renders give the same handles.
Theme use_theme(platform::webui::Scope& cx);

// A change by hand: manual := true, then light := !light.
void toggle_theme(const Theme& theme);
// The "Dark" button: toggles only when the look it was drawn in (`light_as_rendered`) is light.
void pick_dark(const Theme& theme, bool light_as_rendered);
// The "Light" button: toggles only when the look it was drawn in is dark.
void pick_light(const Theme& theme, bool light_as_rendered);

// The page script that puts the class "light" on the body or takes it off.
std::string light_class_script(bool light);

// The channel script: sends whether "(prefers-color-scheme: light)" matches now, then at
// every change of the system's scheme, for as long as the channel is open.
std::string color_scheme_script();

// Follows the scheme messages while the look was never picked by hand; ends when the channel
// fails or sends something that is not a boolean. When the page was loaded again, it puts the
// look back on the new page and asks again.
platform::runtime::Task<void> watch_color_scheme(platform::webui::Page& page, Theme theme);

}  // namespace appdeck::ui::theme
