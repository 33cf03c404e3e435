/*
 * Hands an operation to the route registered for its document, or applies it in place when there
 * is none. Routes sit in one process-wide list without a lock, so registering, editing and
 * dropping belong on one thread.
 */
#include "src/components/ui/edit.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace corvelo::components {

namespace {

struct Route {
    CockpitSignal cockpit;
    std::function<model::Applied(model::Operation)> to;
};

// One per window root at most; searched by the document's identity.
std::vector<Route*>& routes() {
    static std::vector<Route*> v;
    return v;
}

model::IdMap& last_renumbered() {
    static model::IdMap m;
    return m;
}

}  // namespace

// Replaces the earlier map, so was_renumbered answers for the latest renumbering only.
void note_renumbered(const model::IdMap& renumbered) { last_renumbered() = renumbered; }

bool was_renumbered(model::RowId from, model::RowId to) { return from != to && last_renumbered()(from) == to; }

model::Applied edit(const CockpitSignal& cockpit, model::Operation op) {
    for (Route* r : routes())
        if (r->cockpit == cockpit) return r->to(std::move(op));
    auto doc = cockpit.write();
    model::IdMap none;
    return model::apply(*doc, op, none);
}

EditRoute route_edits(const CockpitSignal& cockpit, std::function<model::Applied(model::Operation)> to) {
    auto* route = new Route{cockpit, std::move(to)};
    routes().push_back(route);
    // The handle owns the route: dropping its last copy takes the route off the list, then frees
    // it.
    return EditRoute(route, [](void* p) {
        auto* r = static_cast<Route*>(p);
        std::erase(routes(), r);
        delete r;
    });
}

}  // namespace corvelo::components
