#pragma once
// The settings window: a modal frame over the whole page with its title, close button, the
// host application's own settings and the family's general section (look and version).
// It closes on its backdrop, its close button and the Escape key; a click inside stays inside.
#include "appdeck/src/ui/theme/theme.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/session.hpp"

namespace appdeck::ui::settings {

struct SettingsWindowProps {
    platform::webui::Node children;  // the host's own settings, shown under the title
    theme::Theme theme;
    platform::webui::Callback<> on_close;
    // The children are an element, which carries no value to compare: always re-rendered.
    bool operator==(const SettingsWindowProps&) const { return false; }
};

struct SettingsGeneralProps {
    theme::Theme theme;
    bool operator==(const SettingsGeneralProps&) const = default;
};

// Two roots: the header stylesheet, then the backdrop holding the window.
platform::webui::Node SettingsWindow(platform::webui::Scope& cx, const SettingsWindowProps& props);

// Two roots: the header stylesheet, then the "Appearance" row (Dark / Light) and, when the
// application's version is known, the "Version" row ("{name} v{version}").
platform::webui::Node SettingsGeneral(platform::webui::Scope& cx, const SettingsGeneralProps& props);

}  // namespace appdeck::ui::settings
