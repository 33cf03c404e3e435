#pragma once
// The connect window: how to connect this program's assistant server ("{exe} mcp") to Claude
// Desktop (through its configuration file), Claude Code and Codex, with snippets made from this
// executable's own path so they paste as they are. It can create Claude Desktop's missing
// configuration file and open it in the desktop's plain-text editor.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/webui/node.hpp"
#include "platform/webui/session.hpp"

namespace appdeck::ui::connect {

struct ConnectSnippets {
    std::string command;       // this executable's full path, or the id when it can't be found
    std::string desktop_json;  // the Claude Desktop configuration snippet
    std::string claude_code;   // the Claude Code command line
    std::string codex;         // the Codex command line
    std::string config_label;  // where the configuration file is, as the user reads it
    bool operator==(const ConnectSnippets&) const = default;
};

// The snippets for an id and a path: the JSON snippet printed with two-space indents and its
// keys in byte order ("args" before "command"); the command lines put the path between double
// quotes unescaped. The label is taken as given.
ConnectSnippets connect_snippets(std::string_view id, std::string_view path, std::string config_label);

// connect_snippets with this executable's path in its display form (the id stands in for the
// path when the path can't be found) and the label of claude_config_path.
ConnectSnippets snippets_for_current_exe(std::string_view id);

// claude_desktop_config.json in the folder Claude of the roaming application-data folder;
// none when that folder can't be found.
std::optional<std::filesystem::path> claude_config_path();

// How the configuration file's place reads: its path in display form, with "~" for the home
// folder when the file lies inside it (an absolute home other than "/"). Without a file, the
// usual place, "~/.config/Claude/claude_desktop_config.json".
std::string config_file_label(const std::optional<std::filesystem::path>& file, const std::optional<std::string>& home);

// Creates the configuration file when it is missing (folders included; created exclusively,
// so a file that appears meanwhile is never overwritten) holding an empty "mcpServers"
// object, then opens it in the default application for plain text without waiting. Errors:
// "Couldn't find your home folder.", "Couldn't make {folder or file}: {error}",
// "Couldn't open {file}: {error}".
std::expected<void, std::string> open_claude_config();

// The page script that puts the text on the clipboard: the asynchronous clipboard when the
// page has it, a selected textarea and the copy command when it has not or the write fails.
std::string clipboard_script(std::string_view text);

// Runs the clipboard script with the text in the page, then marks the snippet as copied at
// once, without waiting for the script's outcome.
void copy_to_clipboard(platform::webui::Page& page, const platform::webui::Signal<bool>& copied, const std::string& text);

struct ConnectWindowProps {
    std::string intro;
    std::optional<platform::webui::Node> after_intro;
    std::string examples;
    std::optional<std::string> privacy;
    platform::webui::Callback<> on_close;
    // An element carries no value to compare: props holding one always count as changed.
    bool operator==(const ConnectWindowProps& o) const {
        return !after_intro && !o.after_intro && intro == o.intro && examples == o.examples && privacy == o.privacy;
    }
};

platform::webui::Node ConnectWindow(platform::webui::Scope& cx, const ConnectWindowProps& props);

struct SnippetProps {
    std::string text;
    bool operator==(const SnippetProps&) const = default;
};

// A code block with its copy button ("Copy", then "Copied ✓" for as long as it lives).
platform::webui::Node Snippet(platform::webui::Scope& cx, const SnippetProps& props);

}  // namespace appdeck::ui::connect
