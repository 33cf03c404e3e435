/*
 * Checks the application's stylesheet as plain text, with no browser involved. A small parser
 * finds one rule by its selector and turns its declarations into a map, and the tests compare
 * entries of that map with the expected strings. Values are compared as written, so a change of
 * spacing or quoting inside a value fails a test even where a browser would see no difference.
 * Media and container queries are only searched for by their header text.
 */
#include "src/main/app_css.hpp"

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <string_view>

namespace {

// A view and not a copy, so the text behind app_css() has to outlive all the tests.
const std::string_view kCss = corvelo::main::app_css();

// The declarations of the first rule whose selector list is exactly `selector`.
std::map<std::string, std::string> rule(std::string_view selector) {
    std::map<std::string, std::string> out;
    // The leading newline ties the match to the start of a line: "body" finds neither ".body {"
    // nor "body.light {", and rules indented inside a media query are passed over.
    const std::string head = std::string("\n").append(selector).append(" {");
    auto at = kCss.find(head);
    // An unknown selector gives an empty map. Lookups with [] then yield "", so the caller's
    // comparison fails with a readable message.
    if (at == std::string_view::npos) return out;
    auto open = at + head.size();
    auto close = kCss.find('}', open);
    std::string_view body = kCss.substr(open, close - open);
    while (!body.empty()) {
        // Without a further semicolon, semi is npos and substr takes the rest, so a last
        // declaration that lacks its ';' is still read.
        auto semi = body.find(';');
        std::string_view decl = body.substr(0, semi);
        // The first colon separates name and value, so a value may hold colons itself. The blank
        // piece after the last semicolon has no colon and is skipped.
        auto colon = decl.find(':');
        if (colon != std::string_view::npos) {
            auto trim = [](std::string_view s) {
                // For "\n  --bg0", b is 3 and e is 7, which keeps 5 characters. A blank string has
                // no such positions and becomes empty.
                auto b = s.find_first_not_of(" \n");
                auto e = s.find_last_not_of(" \n");
                return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
            };
            out[trim(decl.substr(0, colon))] = trim(decl.substr(colon + 1));
        }
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing away
        // and the same piece would be read forever.
        if (semi == std::string_view::npos) break;
        body.remove_prefix(semi + 1);
    }
    return out;
}

TEST(AppStylesheet, DarkAndLightLooksSetEveryColourTogether) {
    // Each entry is the variable's name, its dark value and its light value. A new colour needs
    // both, and the size check below counts the entries.
    const std::tuple<const char*, const char*, const char*> colours[] = {
        {"--bg0", "#100d1c", "#f7f5fd"},     {"--bg1", "#181429", "#edeaf9"},     {"--bg2", "#231d3b", "#e1dcf4"},
        {"--bg3", "#1e1934", "#d6d0ee"},     {"--border", "#3a3060", "#c6bde6"},  {"--border2", "#231d3b", "#e1dcf4"},
        {"--text1", "#e6e0f7", "#271f4a"},   {"--text2", "#a99fd0", "#4b4177"},   {"--text3", "#9084bd", "#5f5588"},
        {"--accent", "#a78bfa", "#5b3fc4"},  {"--accent-bg", "#6d4fd6", "#5b3fc4"}, {"--green", "#4ac98a", "#1a7f4b"},
        {"--green-bg", "#1f9d61", "#177243"}, {"--red", "#ff6b6b", "#c93a3a"},    {"--red-bg", "#c93a3a", "#b23131"},
        {"--blue", "#4fa3ff", "#1e5fb8"},    {"--yellow", "#e0b342", "#8a6210"},
    };
    auto dark = rule(":root");
    auto light = rule("body.light");
    for (const auto& [name, d, l] : colours) {
        EXPECT_EQ(dark[name], d) << name;
        EXPECT_EQ(light[name], l) << name;
    }
    EXPECT_EQ(dark["color-scheme"], "dark");
    EXPECT_EQ(light["color-scheme"], "light");
    // The light rule changes colours and nothing else.
    EXPECT_EQ(light.size(), std::size(colours) + 1);
    EXPECT_EQ(dark["--mono"], "'SF Mono', 'Menlo', 'Monaco', 'Cascadia Code', 'Fira Code', 'Consolas', monospace");
}

TEST(AppStylesheet, TheSharedLayerTakesItsColoursFromTheBody) {
    // Set on the body, so that the light body's colours reach them too.
    auto body = rule("body");
    // A var() in a custom property is resolved on the element that declares it, and descendants
    // inherit the result. Declared on :root, these would carry the dark values into a light body.
    const std::pair<const char*, const char*> deck[] = {
        {"--deck-bar", "var(--bg1)"},    {"--deck-line", "var(--border)"}, {"--deck-hover", "var(--bg2)"},
        {"--deck-text", "var(--text1)"}, {"--deck-muted", "var(--text3)"}, {"--deck-accent", "var(--accent)"},
    };
    for (const auto& [name, value] : deck) EXPECT_EQ(body[name], value) << name;
}

TEST(AppStylesheet, TheLayoutAdaptsAtItsBreakpoints) {
    for (const char* q : {"@media (max-width: 1000px)", "@media (max-width: 700px)", "@container page (max-width: 680px)",
                          "@container page (max-width: 480px)", "@container page (max-width: 420px)"})
        EXPECT_NE(kCss.find(q), std::string_view::npos) << q;
    // The "@container page" queries above need an ancestor with this name and size containment;
    // without it they would never apply.
    EXPECT_EQ(rule(".main-col")["container"], "page / inline-size");
    EXPECT_EQ(rule(".sidebar")["width"], "292px");
    EXPECT_EQ(rule(".detail-col")["width"], "420px");
    // The 0px fallback makes this the full window height when no header height is set.
    EXPECT_EQ(rule(".body")["height"], "calc(100vh - var(--deck-header-h, 0px))");
    EXPECT_EQ(rule(".grid")["min-width"], "var(--grid-min, 960px)");
}

}  // namespace
