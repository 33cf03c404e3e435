#include "appdeck/src/ui/connect/connect.hpp"

#include <fmt/format.h>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/ui/escape/escape.hpp"
#include "appdeck/src/ui/focus/focus.hpp"

namespace appdeck::ui::connect {

using namespace platform::webui;

namespace {

// The modal frame every shared window uses, and the connect window's own rules.
constexpr std::string_view MODAL_CSS = R"css(
.deck-modal-backdrop {
  position: fixed; inset: 0; z-index: 1000; display: flex; align-items: center; justify-content: center;
  padding: 24px; background: rgba(0, 0, 0, 0.5);
}
.deck-modal-window {
  position: relative; width: 100%; max-width: 480px; max-height: calc(100vh - 48px); overflow-y: auto;
  box-sizing: border-box; background: var(--deck-bar, #1a1d24); color: var(--deck-text, #e6e8ec);
  border: 1px solid var(--deck-line, #2a2f3a); border-radius: 12px; box-shadow: 0 16px 48px rgba(0, 0, 0, 0.4);
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif; font-size: 13.5px; line-height: 1.5;
}
.deck-modal-head { display: flex; align-items: center; justify-content: space-between; padding: 16px 18px 0; }
.deck-modal-head h2 { margin: 0; font-size: 17px; font-weight: 700; }
.deck-modal-body { padding: 10px 18px 18px; }
.deck-modal-body p { margin: 0 0 10px; }
.deck-modal-hint { color: var(--deck-muted, #8a909c); font-size: 12.5px; }
.deck-modal-close {
  padding: 0 4px; margin: 0; border: none; background: transparent; color: var(--deck-muted, #8a909c);
  font-size: 22px; line-height: 1; cursor: pointer;
}
.deck-modal-close:hover { color: var(--deck-text, #e6e8ec); }
)css";

constexpr std::string_view CONNECT_CSS = R"css(
.deck-connect-window { max-width: 620px; }
.deck-connect-step { margin: 14px 0 0; }
.deck-connect-step h3 { margin: 0 0 4px; font-size: 13.5px; font-weight: 700; }
.deck-connect-num {
  display: inline-block; width: 18px; height: 18px; margin-right: 6px; border-radius: 50%; text-align: center;
  line-height: 18px; font-size: 11px; background: var(--deck-accent, #6ea8fe); color: var(--deck-bar, #1a1d24);
}
.deck-connect-snippet { position: relative; margin: 6px 0; }
.deck-connect-snippet pre {
  margin: 0; padding: 10px 70px 10px 10px; overflow-x: auto; border: 1px solid var(--deck-line, #2a2f3a); border-radius: 6px;
  background: rgba(127, 127, 127, 0.08); font: 12px ui-monospace, SFMono-Regular, Menlo, monospace;
  white-space: pre-wrap; word-break: break-all;
}
.deck-connect-copy {
  position: absolute; top: 6px; right: 6px; padding: 2px 8px; border: 1px solid var(--deck-line, #2a2f3a); border-radius: 5px;
  background: var(--deck-bar, #1a1d24); color: var(--deck-text, #e6e8ec); font-size: 11.5px; cursor: pointer;
}
.deck-modal-hint .deck-connect-copy { position: static; }
.deck-connect-window code { font: 12px ui-monospace, SFMono-Regular, Menlo, monospace; }
.deck-modal-body .deck-connect-note { margin-top: 14px; }
)css";

// The browser version of the assistant, which can't reach a server on this computer.
constexpr std::string_view ASSISTANT_IN_BROWSER = "claude.ai";

Node style_of(std::string_view css) { return el("style", {}, text(std::string(css))); }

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
    Page* page = &cx.page();
    std::string snippet = props.text;
    return div({cls("deck-connect-snippet")},
               pre(text(props.text)),
               button({cls("deck-connect-copy"), on_click([page, copied, snippet] { copy_to_clipboard(*page, copied, snippet); })},
                      text(copied.read() ? "Copied ✓" : "Copy")));
}

Node ConnectWindow(Scope& cx, const ConnectWindowProps& props) {
    const app::AppInfo* info = app::app_info();
    const std::string id = info ? info->id : std::string();
    const std::string name = info ? info->name : std::string();
    const ConnectSnippets s = snippets_for_current_exe(id);
    auto open_error = use_signal(cx, std::optional<std::string>());
    Callback<> on_close = props.on_close;
    focus::use_focus_trap(cx, {".deck-connect-window", "", ""});
    escape::use_escape(cx, [on_close] { on_close(); });
    const auto open_config_click = [open_error] {
        auto opened = open_claude_config();
        open_error.set(opened ? std::nullopt : std::optional<std::string>(opened.error()));
    };
    const std::optional<std::string>& error = open_error.read();
    return fragment(
        style_of(MODAL_CSS),
        style_of(CONNECT_CSS),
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
                                        props.privacy ? *props.privacy + " " : std::string(), ASSISTANT_IN_BROWSER, name)),
                       code(text(fmt::format("{} mcp", s.command))))))));
}

}  // namespace appdeck::ui::connect
