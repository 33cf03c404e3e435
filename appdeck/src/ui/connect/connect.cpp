/*
 * Builds the connect window as a node tree: two stylesheets, a backdrop and four numbered steps,
 * with snippets made for the running program's id. Each render recomputes the snippets and
 * rebuilds the tree from the props and one signal, which holds the error of the last attempt to
 * open the configuration file. Each snippet is a component with its own copied state, so copying
 * one does not mark the others. The backdrop, the close button and Escape all call the same
 * on_close; the window does not hide itself, so its owner has to stop rendering it.
 */
#include "appdeck/src/ui/connect/connect.hpp"

#include <fmt/format.h>

#include <cstddef>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/ui/escape/escape.hpp"
#include "appdeck/src/ui/focus/focus.hpp"

namespace appdeck::ui::connect {

// Each array comes with its size, so the views made from them need no terminating zero.
extern const char kModalCss[];
extern const std::size_t kModalCss_size;
extern const char kConnectCss[];
extern const std::size_t kConnectCss_size;

using namespace platform::webui;

namespace {

// The modal frame every shared window uses (modal.css), and the connect window's own rules
// (connect.css).
std::string_view modal_css() { return {kModalCss, kModalCss_size}; }
std::string_view connect_css() { return {kConnectCss, kConnectCss_size}; }

// The browser version of the assistant, which can't reach a server on this computer.
constexpr std::string_view kAssistantInBrowser = "claude.ai";

// The style element is part of the window's own tree, so its rules come and go with the window.
Node style_of(std::string_view css) { return el("style", {}, text(std::string(css))); }

// The number is only a label passed in by the caller; adding a step in the middle means
// renumbering the later calls by hand.
Node step_head(const char* number, const char* heading) {
    return h3(span({cls("deck-connect-num")}, text(number)), text(heading));
}

}  // namespace

void copy_to_clipboard(Page& page, const Signal<bool>& copied, const std::string& text) {
    page.run(clipboard_script(text));
    copied.set(true);
}

Node Snippet(Scope& cx, const SnippetProps& props) {
    auto copied = use_signal(cx, false);
    // The click handler runs after this render has returned, so it captures the page pointer and
    // its own copy of the text, not references to cx or props.
    Page* page = &cx.page();
    std::string snippet = props.text;
    return div({cls("deck-connect-snippet")},
               pre(text(props.text)),
               button({cls("deck-connect-copy"), on_click([page, copied, snippet] { copy_to_clipboard(*page, copied, snippet); })},
                      text(copied.read() ? "Copied ✓" : "Copy")));
}

Node ConnectWindow(Scope& cx, const ConnectWindowProps& props) {
    // The pointer can be null; id and name are then empty and the window still renders.
    const app::AppInfo* info = app::app_info();
    const std::string id = info ? info->id : std::string();
    const std::string name = info ? info->name : std::string();
    // The id becomes the server's name in every snippet: with id demo and path /opt/demo the
    // Claude Code line reads claude mcp add demo --scope user -- "/opt/demo" mcp.
    const ConnectSnippets s = snippets_for_current_exe(id);
    auto open_error = use_signal(cx, std::optional<std::string>());
    Callback<> on_close = props.on_close;
    // The selector has to match the class on the window element below; renaming one without the
    // other leaves the trap without its element.
    focus::use_focus_trap(cx, {".deck-connect-window", "", ""});
    escape::use_escape(cx, [on_close] { on_close(); });
    const auto open_config_click = [open_error] {
        auto opened = open_claude_config();
        // A successful attempt stores none, which also removes the message of an earlier failure.
        open_error.set(opened ? std::nullopt : std::optional<std::string>(opened.error()));
    };
    const std::optional<std::string>& error = open_error.read();
    // The connect rules follow the modal ones, so they win where both are equally specific. A
    // click on the backdrop closes the window; the inner div stops propagation, or every click
    // inside it would bubble up and close it too. The privacy text gets a trailing space only when
    // present, so the note starts cleanly with or without it.
    return fragment(
        style_of(modal_css()),
        style_of(connect_css()),
        div({cls("deck-modal-backdrop"), on_click([on_close] { on_close(); })},
            div({cls("deck-modal-window deck-connect-window"), on_click([](Event& e) { e.stop_propagation(); })},
                div({cls("deck-modal-head")},
                    h2(text(fmt::format("Use {} from Claude or Codex", name))),
                    button({cls("deck-modal-close"), title("Close"), on_click([on_close] { on_close(); })}, text("×"))),
                div({cls("deck-modal-body")},
                    p(text(props.intro)),
                    props.after_intro ? *props.after_intro : empty(),
                    div({cls("deck-connect-step")},
                        step_head("1", "Claude Desktop – Chat"),
                        el("p", {cls("deck-modal-hint")},
                           text(fmt::format("Open Claude’s config file, paste this in and save, then quit Claude completely "
                                            "and open it again. {} then shows under Connectors. If the file already has an ",
                                            name)),
                           code(text("mcpServers")), text(" section, add just the "), code(text(id)), text(" entry to it.")),
                        component(Snippet, SnippetProps{s.desktop_json}),
                        el("p", {cls("deck-modal-hint")},
                           text(fmt::format("The file: {} ", s.config_label)),
                           button({cls("deck-connect-copy"), on_click(open_config_click)}, text("Open config file"))),
                        error ? el("p", {cls("deck-modal-hint")}, text(*error)) : empty()),
                    div({cls("deck-connect-step")},
                        step_head("2", "Claude Code – terminal and the desktop app’s Code tab"),
                        el("p", {cls("deck-modal-hint")},
                           text("Run this once in a terminal. It connects the claude command and the Code tab, not the "
                                "Chat side above. If it says the server already exists, it is already connected there.")),
                        component(Snippet, SnippetProps{s.claude_code})),
                    div({cls("deck-connect-step")},
                        step_head("3", "Codex"),
                        el("p", {cls("deck-modal-hint")}, text("Run this once in a terminal:")),
                        component(Snippet, SnippetProps{s.codex})),
                    div({cls("deck-connect-step")},
                        step_head("4", "Try it"),
                        el("p", {cls("deck-modal-hint")}, text(fmt::format("Ask: {}", props.examples)))),
                    el("p", {cls("deck-modal-hint deck-connect-note")},
                       text(fmt::format("{}Claude in the browser ({}) can’t use this: it only connects to servers on the "
                                        "internet, and {} runs on your computer. Any other app that speaks MCP can, with the "
                                        "same command: ",
                                        props.privacy ? *props.privacy + " " : std::string(), kAssistantInBrowser, name)),
                       code(text(fmt::format("{} mcp", s.command))))))));
}

}  // namespace appdeck::ui::connect
