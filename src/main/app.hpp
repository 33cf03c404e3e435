#pragma once
// App, the root of the window: it owns the cockpit document while the window is open, gives
// it, the workspace state and the library items to the views as context, saves the document
// after every change, adopts the file when another process rewrote it, and keeps the media
// cache and the post log in step with the shared media library.
#include <chrono>
#include <string_view>

#include "platform/runtime/task.hpp"
#include "platform/webui/session.hpp"
#include "platform/webui/signal.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::main {

// The cockpit state: the one document of the window, looked up by this type.
using CockpitState = platform::webui::Signal<model::Cockpit>;

// How often the window looks for a file another process wrote.
inline constexpr std::chrono::milliseconds kReloadTick{1500};

// The connect window's three texts.
inline constexpr std::string_view kConnectIntro =
    "Ask Claude to keep your cockpit for you: log a call against a contact, move someone along the pipeline, set "
    "the next follow-up, or import your LinkedIn connections. It reads and writes the same file as this window, "
    "which shows each change within moments, and sees the videos and posts Sheenly, Reelwise and Quillora made "
    "this week.";
inline constexpr std::string_view kConnectExamples =
    "\u201cWho do I need to follow up this week?\u201d, or \u201cMy LinkedIn post brought in two leads, Ines and "
    "Paul: add them and note it on the post.\u201d";
inline constexpr std::string_view kConnectPrivacy =
    "Your contacts stay on this computer; only what Claude reads through these tools goes into the conversation.";

// The root component; no props.
platform::webui::Node App(platform::webui::Scope& cx);

// App's hooks and layout with `workspace` in the workspace's place: App passes the
// workspace; tests pass a view of their own to look at the state through.
platform::webui::Node app_tree(platform::webui::Scope& cx, platform::webui::Node workspace);

// The settings window's cockpit file block: one button that shows cockpit.json in the file
// manager (silently nothing when it is gone).
platform::webui::Node CockpitFileBlock(platform::webui::Scope& cx);

}  // namespace corvelo::main
