#pragma once
// The one way a view changes the window's document: an operation on it. The window's root
// routes the document's operations to its saver, which applies them and keeps them for the
// file; a document nobody routes (a view on its own, in a test) has them applied in place.
#include <functional>

#include "platform/webui/signal.hpp"
#include "src/model/operations.hpp"

namespace corvelo::components {

using CockpitSignal = platform::webui::Signal<model::Cockpit>;

// Applies the operation to the document, through its route when it has one.
model::Applied edit(const CockpitSignal& cockpit, model::Operation op);

// Routes the document's operations to `to` until the returned route is dropped. Main thread.
using EditRoute = std::shared_ptr<void>;
EditRoute route_edits(const CockpitSignal& cockpit, std::function<model::Applied(model::Operation)> to);

}  // namespace corvelo::components
