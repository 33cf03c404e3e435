#pragma once
// use_escape: lets a component close itself when the user presses Escape anywhere in the
// window. A keydown listener in the page reports each Escape over a script channel; a task
// of the owner calls its close handler.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/task.hpp"
#include "platform/webui/session.hpp"

namespace appdeck::ui::escape {

// The hook. On the owner's first render it takes the instance's global name and starts
// watch_escape_key; later renders only hand the task the owner's newest handler.
void use_escape(platform::webui::Scope& cx, std::function<void()> on_close);

// The instance's page global: "_deckEscape" and a process-wide count, drawn at the first
// render of the instance and the same text on every later one.
std::string escape_global_name(platform::webui::Scope& cx);

// The page script for one global: it replaces an earlier listener of the same name, then
// sends true over its channel for every keydown whose key is "Escape"; closing the channel
// removes it.
std::string escape_script(std::string_view name);

// Installs the listener and calls on_close for each boolean message; ends when the channel
// fails or sends anything else.
platform::runtime::Task<void> watch_escape_key(platform::webui::Page& page, std::string name,
                                               std::shared_ptr<std::function<void()>> on_close);

}  // namespace appdeck::ui::escape
