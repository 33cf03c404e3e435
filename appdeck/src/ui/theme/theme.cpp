#include "appdeck/src/ui/theme/theme.hpp"

namespace appdeck::ui::theme {

void toggle_theme(const Theme& theme) {
    theme.manual.set(true);
    theme.light.set(!theme.light.peek());
}

void pick_dark(const Theme& theme, bool light_as_rendered) {
    if (light_as_rendered) toggle_theme(theme);
}

void pick_light(const Theme& theme, bool light_as_rendered) {
    if (!light_as_rendered) toggle_theme(theme);
}

}  // namespace appdeck::ui::theme
