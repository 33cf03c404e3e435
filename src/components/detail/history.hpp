#pragma once
// What the user did with a contact: every action linked to it, latest first, each a button
// that opens the action, and "+ Log an action with them", which adds one and opens it.
#include "platform/webui/session.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::components::detail {

struct HistoryProps {
    model::RowId contact = 0;
    bool operator==(const HistoryProps&) const = default;
};

// Contexts: Ui, Signal<Cockpit> and the library items.
platform::webui::Node History(platform::webui::Scope& cx, const HistoryProps& p);

}  // namespace corvelo::components::detail
