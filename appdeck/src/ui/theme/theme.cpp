#include "appdeck/src/ui/theme/theme.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <string_view>

namespace appdeck::ui::theme {

extern const char kThemeJs[];
extern const std::size_t kThemeJs_size;

namespace webui = platform::webui;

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

std::string light_class_script(bool light) {
    return fmt::format("{}\ndeckSetLight({});\n", std::string_view(kThemeJs, kThemeJs_size), webui::js_literal(light));
}

std::string color_scheme_script() {
    // The channel stays open for the page's life; closing it takes the listener away.
    return fmt::format("{}\nreturn deckFollowColorScheme(send);\n", std::string_view(kThemeJs, kThemeJs_size));
}

platform::runtime::Task<void> watch_color_scheme(webui::Page& page, Theme theme) {
    for (;;) {
        webui::Channel channel = page.open(color_scheme_script());
        std::string ended;
        for (;;) {
            auto message = co_await channel.recv();
            if (!message) {
                ended = message.error();
                break;
            }
            if (!message->is_boolean()) co_return;
            if (!theme.manual.peek()) theme.light.set(message->get<bool>());
        }
        // A page loaded again (its web process ended) lost the body's class and the listener:
        // both come back. Any other failure ends the following.
        if (ended != webui::kPageReloaded) co_return;
        page.run(light_class_script(theme.light.peek()));
    }
}

Theme use_theme(webui::Scope& cx) {
    const Theme theme{webui::use_signal(cx, false), webui::use_signal(cx, false)};
    webui::Page* page = &cx.page();
    webui::use_task(cx, [page, theme] { return watch_color_scheme(*page, theme); });
    webui::use_effect(cx, [page, theme] { page->run(light_class_script(theme.light.read())); });
    return theme;
}

}  // namespace appdeck::ui::theme
