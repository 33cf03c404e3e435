#pragma once
// The window body under the header: the sidebar, then the page that Ui.page names.
#include "platform/webui/session.hpp"

namespace corvelo::components {

platform::webui::Node Workspace(platform::webui::Scope& cx);

}  // namespace corvelo::components
