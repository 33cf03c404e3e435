/*
 * Builds the window's top bar as a node tree, together with the style element it depends on, and
 * the contact link its Feedback button opens. Header looks up the application's name once and
 * hands it to the small builders for the tooltips, while feedback_url reads the identity again for
 * itself. Nothing is kept between renders: the handlers carry copies of the callbacks, and the
 * stylesheet is constant data defined elsewhere.
 */
#include "appdeck/src/ui/header/header.hpp"

#include <fmt/format.h>

#include <cstddef>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/app/maker.hpp"

namespace appdeck::ui::header {

// Constants at namespace scope are local to their file unless declared extern. The array has no
// known bound here, so its length has to come from the second symbol, not from sizeof.
extern const char kHeaderCss[];
extern const std::size_t kHeaderCss_size;

using namespace platform::webui;

namespace {

constexpr std::string_view kContactPath = "/en/contact";
// Joined at compile time; both parts are template arguments, which is why the path is a named
// constant and not a literal in place.
constexpr std::string_view kContactPage = app::join<app::kMakerSite, kContactPath>::value;

constexpr const char* kGearHub = "M12 15a3 3 0 100-6 3 3 0 000 6z";
constexpr const char* kGearRim =
    "M19.4 15a1.65 1.65 0 00.33 1.82l.06.06a2 2 0 11-2.83 2.83l-.06-.06a1.65 1.65 0 00-1.82-.33 1.65 1.65 0 00-1 "
    "1.51V21a2 2 0 11-4 0v-.09A1.65 1.65 0 009 19.4a1.65 1.65 0 00-1.82.33l-.06.06a2 2 0 11-2.83-2.83l.06-.06A1.65 "
    "1.65 0 004.68 15a1.65 1.65 0 00-1.51-1H3a2 2 0 110-4h.09A1.65 1.65 0 004.6 9a1.65 1.65 0 00-.33-1.82l-.06-.06a2 "
    "2 0 112.83-2.83l.06.06A1.65 1.65 0 009 4.68a1.65 1.65 0 001-1.51V3a2 2 0 114 0v.09a1.65 1.65 0 001 1.51 1.65 "
    "1.65 0 001.82-.33l.06-.06a2 2 0 112.83 2.83l-.06.06A1.65 1.65 0 0019.4 9a1.65 1.65 0 001.51 1H21a2 2 0 110 "
    "4h-.09a1.65 1.65 0 00-1.51 1z";

std::string app_name() {
    const app::AppInfo* info = app::app_info();
    return info ? info->name : std::string();
}

// The handler holds its own copy of the callback, because a click comes after the render that
// passed the reference.
Node settings_button(const Callback<>& on_settings) {
    return button({cls("deck-btn deck-icon"), title("Settings"), aria_label("Settings"), on_click([on_settings] { on_settings(); })},
                  svg_el("svg", {attr("viewBox", "0 0 24 24"), attr("aria-hidden", "true")},
                         svg_el("path", {attr("d", kGearHub)}),
                         svg_el("path", {attr("d", kGearRim)})));
}

Node mcp_button(const Callback<>& on_connect, const std::string& name) {
    return button({cls("deck-btn"), title(fmt::format("Use {} from Claude Desktop or Claude Code", name)),
                   on_click([on_connect] { on_connect(); })},
                  text("MCP"));
}

Node feedback_link(const std::string& name) {
    return a({cls("deck-btn"), href(feedback_url()), target("_blank"),
              title(fmt::format("Ideas, bugs, questions: send them to the person who makes {}", name))},
             text("Feedback"));
}

}  // namespace

std::string feedback_url() {
    const app::AppInfo* info = app::app_info();
    if (!info) return fmt::format("{}?service=tools", kContactPage);
    std::string name;
    // Only blanks are rewritten, so the name "Deck One" with version 1.2.0 ends in
    // "app=Deck%20One&v=1.2.0".
    for (char c : info->name) {
        if (c == ' ') name += "%20";
        else name += c;
    }
    return fmt::format("{}?service=tools&app={}&v={}", kContactPage, name, info->version);
}

std::string_view header_css() { return {kHeaderCss, kHeaderCss_size}; }

Node header_style() { return el("style", {}, text(std::string(header_css()))); }

Node Header(Scope&, const HeaderProps& p) {
    const std::string name = app_name();
    return fragment(header_style(),
                    el("header", {cls("deck-header")},
                           div({cls("deck-right")},
                               p.controls ? *p.controls : settings_button(p.on_settings),
                               p.on_connect ? mcp_button(*p.on_connect, name) : empty(),
                               feedback_link(name),
                               p.trailing ? *p.trailing : empty())));
}

}  // namespace appdeck::ui::header
