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

// The lines that took another id when the window's operations last ran on a newer file; the
// root notes them as it follows them, and an open editor that sees its line move from one id to
// the other keeps its fields (and the caret in them) instead of opening them anew.
void note_renumbered(const model::IdMap& renumbered);
bool was_renumbered(model::RowId from, model::RowId to);

}  // namespace corvelo::components
