/*
 * Draws the settings window and its general section, and wires each way of closing to the same
 * callback. SettingsWindow embeds SettingsGeneral as a component of its own, passing on only the
 * theme handles. The look is changed through those shared handles, so no state is held here.
 */
#include "appdeck/src/ui/settings/settings.hpp"

#include <fmt/format.h>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/ui/escape/escape.hpp"
#include "appdeck/src/ui/focus/focus.hpp"
#include "appdeck/src/ui/header/header.hpp"

namespace appdeck::ui::settings {

using namespace platform::webui;

Node SettingsWindow(Scope& cx, const SettingsWindowProps& p) {
    Callback<> on_close = p.on_close;
    focus::use_focus_trap(cx, {".deck-set-window", "", ""});
    escape::use_escape(cx, [on_close] { on_close(); });
    // Clicks bubble from the inner window to the backdrop, whose handler closes. The inner handler
    // stops them there; without it, a click on any setting would close the window.
    return fragment(
        header::header_style(),
        div({cls("deck-set-backdrop"), on_click([on_close] { on_close(); })},
            div({cls("deck-set-window"), on_click([](Event& e) { e.stop_propagation(); })},
                div({cls("deck-set-head")},
                    h2(text("Settings")),
                    button({cls("deck-set-close"), title("Close (Esc)"), on_click([on_close] { on_close(); })}, text("×"))),
                p.children,
                component(SettingsGeneral, SettingsGeneralProps{p.theme}))));
}

Node SettingsGeneral(Scope&, const SettingsGeneralProps& p) {
    // One value both marks the active button and goes to the handlers: drawn with light false,
    // "Dark" does nothing and "Light" toggles.
    const bool light = p.theme.light.read();
    const theme::Theme t = p.theme;
    const app::AppInfo* info = app::app_info();
    // Also guards the info pointer, which the version row below dereferences only when this is
    // true.
    const bool has_version = info != nullptr && !info->version.empty();
    return fragment(
        header::header_style(),
        div({cls("deck-set-general")},
            div({cls("deck-set-row")},
                span({cls("deck-set-label")}, text("Appearance")),
                div({cls("deck-set-seg")},
                    button({cls(light ? "" : "deck-on"), on_click([t, light] { theme::pick_dark(t, light); })}, text("Dark")),
                    button({cls(light ? "deck-on" : ""), on_click([t, light] { theme::pick_light(t, light); })}, text("Light")))),
            has_version ? div({cls("deck-set-row")},
                              span({cls("deck-set-label")}, text("Version")),
                              span({cls("deck-set-muted")}, text(fmt::format("{} v{}", info->name, info->version))))
                        : empty()));
}

}  // namespace appdeck::ui::settings
