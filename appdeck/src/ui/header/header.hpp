#pragma once
// The bar along the top of the window: the settings gear (or the host's controls), the "MCP"
// button that opens the connect window, the Feedback link and an optional trailing element.
// It also brings the header stylesheet, which carries the settings window's classes too.
#include <optional>
#include <string>
#include <string_view>

#include "platform/webui/node.hpp"
#include "platform/webui/session.hpp"

namespace appdeck::ui::header {

struct HeaderProps {
    std::optional<platform::webui::Node> controls;  // shown in place of the gear when given
    std::optional<platform::webui::Node> trailing;  // shown after the Feedback link when given
    platform::webui::Callback<> on_settings;
    std::optional<platform::webui::Callback<>> on_connect;  // given: the "MCP" button shows
    // Elements carry no value to compare, so props holding one always count as changed.
    bool operator==(const HeaderProps& o) const {
        return !controls && !o.controls && !trailing && !o.trailing && on_connect.has_value() == o.on_connect.has_value();
    }
};

// Two roots: a style element with the header stylesheet, then the header bar.
platform::webui::Node Header(platform::webui::Scope& cx, const HeaderProps& props);

// The maker's contact page with the query naming the service, the application and its
// version: "...?service=tools&app={name, blanks as %20}&v={version}"; only "?service=tools"
// when no application identity is registered.
std::string feedback_url();

// The header stylesheet (bar, buttons, tabs, and the settings window's classes), header.css
// beside this file. Its colours come from the page body's --deck-* variables, each with a
// fallback.
std::string_view header_css();

// A style element holding the header stylesheet.
platform::webui::Node header_style();

}  // namespace appdeck::ui::header
