#pragma once
// The follow-ups page: every action and contact whose follow-up day has come or comes by
// Sunday, grouped by urgency, each with buttons to open the line, ask again a week later, or
// mark it done. The entries are the ones the sidebar counts.
#include "platform/webui/session.hpp"
#include "src/model/follow_ups.hpp"

namespace corvelo::components::followups {

platform::webui::Node FollowUps(platform::webui::Scope& cx);

// One entry. Renders nothing for a table without follow-ups.
platform::webui::Node Item(platform::webui::Scope& cx, const model::FollowUp& entry);

}  // namespace corvelo::components::followups
