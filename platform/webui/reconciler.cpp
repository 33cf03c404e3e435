/*
 * Turns node descriptions into a tree of Mounted nodes and writes the page edits that keep the DOM
 * equal to it. mount() builds new subtrees, render_component() calls a component and passes its
 * output to patch_children(), and patch() brings a reused node up to date, recursing through the
 * same methods. Components, fragments and empty nodes have no page node of their own, so a parent
 * id and an anchor (the page node to insert before, 0 for the end) are passed down through them.
 * Instances marked dirty are queued in the Session, which calls render_again() for them.
 */
#include "platform/webui/reconciler.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

namespace platform::webui::detail {

using SteadyClock = std::chrono::steady_clock;

namespace {

// Times one stretch of tree work; the renders inside it count as render time, the rest as diff.
struct TreeWork {
    explicit TreeWork(Session::Timings& timings) : t(timings), rendered_before(timings.render) {}
    Session::Timings& t;
    std::chrono::nanoseconds rendered_before;
    SteadyClock::time_point start = SteadyClock::now();
    // Renders nested in the stretch have already been added to t.render, so their share is taken
    // off: 10 ms of work with 4 ms of renders inside adds 6 ms to diff.
    ~TreeWork() { t.diff += (SteadyClock::now() - start) - (t.render - rendered_before); }
};

}  // namespace

void Instance::mark_dirty() {
    // The flag keeps an instance from being queued twice before its next render, and an unmounted
    // one from being queued at all.
    if (dirty || !alive) return;
    dirty = true;
    // The node carries a copy of the flag, which patch_children() reads to decide whether a
    // component may be skipped. call_render() clears both.
    if (node) node->dirty = true;
    session->mark_dirty(std::static_pointer_cast<Instance>(shared_from_this()));
}

// ---- the whole tree ----

void Reconciler::mount_root(const Node& root) {
    auto data = std::make_shared<NodeData>();
    data->kind = NodeKind::Element;
    data->text = "div";
    root_ = std::make_unique<Mounted>();
    root_->data = data;
    root_->kind = NodeKind::Element;
    root_->id = 0;
    // The container takes slot 0 without an edit, since the page already has it. Mounted nodes get
    // ids from 1 up, which leaves 0 free to mean "no node" in anchors and searches.
    elements_.assign(1, root_.get());
    TreeWork timed(timings_);
    auto child = mount(root.data ? root : empty(), nullptr, root_.get());
    insert_dom(*child, 0, 0);
    root_->children.push_back(std::move(child));
}

void Reconciler::render_again(Instance& inst) {
    TreeWork timed(timings_);
    Mounted& m = *inst.node;
    // The component has no page node, so its place is worked out from the tree around it: the
    // nearest element above and the next page node to the right.
    render_component(m, parent_dom_of(m), dom_after(m), false);
}

void Reconciler::unmount_all() {
    // Writes no remove edits, so the page keeps its nodes. A second call finds no root and does
    // nothing.
    if (root_) unmount(*root_);
    root_.reset();
}

void Reconciler::replay() {
    if (!root_) return;
    for (auto& c : root_->children) {
        replay(*c);
        insert_dom(*c, 0, 0);
    }
}

void Reconciler::replay(Mounted& n) {
    switch (n.kind) {
        case NodeKind::Text: edits_.tx(n.id, n.data->text); break;
        case NodeKind::Element:
            edits_.el(n.id, n.data->text, n.data->ns);
            for (auto& [k, v] : n.data->attrs) edits_.at(n.id, k, v);
            // Uses the node's own props, not the description's, because they also hold values the
            // user has typed since the last render.
            for (auto& [k, v] : n.props) edits_.pr(n.id, k, v);
            for (auto& c : n.children) {
                replay(*c);
                insert_dom(*c, n.id, 0);
            }
            break;
        default:
            // Children of a component or fragment are written but not placed here. The
            // insert_dom() call of the nearest caller that knows the page parent places all of
            // them.
            for (auto& c : n.children) replay(*c);
    }
}

// ---- where nodes sit in the page ----

namespace {

// Tells whether a mounted node can be patched to the new description or must be replaced. Keys are
// compared separately, in patch_children().
bool compatible(const Mounted& a, const NodeData& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case NodeKind::Element: return a.data->text == b.text && a.data->ns == b.ns;
        case NodeKind::Component: return a.type == b.comp->type;
        default: return true;
    }
}

// Finds the leftmost page node of a subtree, or 0 if it has none, as with a component that
// rendered nothing.
std::uint64_t first_dom(const Mounted& m) {
    switch (m.kind) {
        case NodeKind::Text:
        case NodeKind::Element: return m.id;
        case NodeKind::Empty: return 0;
        default:
            for (auto& c : m.children)
                if (auto d = first_dom(*c)) return d;
            return 0;
    }
}

// Collects the outermost page nodes in order. It stops at elements, because what is inside them
// moves and goes with them.
void top_dom(const Mounted& m, std::vector<std::uint64_t>& out) {
    switch (m.kind) {
        case NodeKind::Text:
        case NodeKind::Element: out.push_back(m.id); break;
        case NodeKind::Empty: break;
        default:
            for (auto& c : m.children) top_dom(*c, out);
    }
}

// Positions (into `seq`) of a longest increasing subsequence, ignoring entries < 0.
std::vector<char> longest_increasing(const std::vector<long>& seq) {
    // For {2, 0, -1, 1}, the 0 replaces the 2 as the best tail of length 1, -1 is passed over, and
    // 1 extends the 0. Walking back through prev from the last tail marks positions 3 and 1,
    // giving {0, 1, 0, 1}.
    std::vector<char> keep(seq.size(), 0);
    std::vector<std::size_t> tails;  // index into seq of the smallest tail of each length
    std::vector<long> prev(seq.size(), -1);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        if (seq[i] < 0) continue;
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                   [&](std::size_t t, long v) { return seq[t] < v; });
        if (it != tails.begin()) prev[i] = long(*(it - 1));
        if (it == tails.end()) tails.push_back(i);
        else *it = i;
    }
    if (tails.empty()) return keep;
    for (long i = long(tails.back()); i >= 0; i = prev[std::size_t(i)]) keep[std::size_t(i)] = 1;
    return keep;
}

}  // namespace

std::uint64_t Reconciler::parent_dom_of(const Mounted& m) const {
    for (const Mounted* p = m.parent; p; p = p->parent)
        if (p->kind == NodeKind::Element) return p->id;
    return 0;
}

// Looks right among the siblings, then climbs while the parent has no page node. For a component
// in a fragment whose other child is empty, inside a div where text node 7 follows the fragment,
// the fragment yields nothing and the div yields 7. Past an element the search must stop, since
// nodes further out have another page parent.
std::uint64_t Reconciler::dom_after(const Mounted& m) const {
    const Mounted* n = &m;
    while (n->parent) {
        const Mounted* p = n->parent;
        for (std::size_t i = n->index + 1; i < p->children.size(); ++i)
            if (auto d = first_dom(*p->children[i])) return d;
        if (p->kind == NodeKind::Element) return 0;
        n = p;
    }
    return 0;
}

void Reconciler::insert_dom(Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor) {
    switch (m.kind) {
        case NodeKind::Text:
        case NodeKind::Element: edits_.in(parent_dom, m.id, anchor); break;
        case NodeKind::Empty: break;
        default: {
            std::vector<std::uint64_t> ids;
            top_dom(m, ids);
            // Inserting each before the same anchor keeps their order: 4 and then 5 before 9 gives
            // 4, 5, 9.
            for (auto id : ids) edits_.in(parent_dom, id, anchor);
        }
    }
}

void Reconciler::remove_dom(Mounted& m) {
    std::vector<std::uint64_t> ids;
    top_dom(m, ids);
    for (auto id : ids) edits_.rm(id);
}

// ---- mount, render, unmount ----

std::unique_ptr<Mounted> Reconciler::mount(const Node& n, Instance* owner, Mounted* parent) {
    // Builds the subtree and places nodes inside new elements, but leaves placing the top page
    // nodes to the caller. A mounted node that is never passed to insert_dom() stays out of the
    // page.
    auto m = std::make_unique<Mounted>();
    m->data = n.data ? n.data : empty().data;
    m->parent = parent;
    m->owner = owner;
    const NodeData& d = *m->data;
    m->kind = d.kind;
    m->has_key = d.has_key;
    if (d.has_key) m->key = d.key;
    switch (d.kind) {
        case NodeKind::Empty: break;
        case NodeKind::Text:
            // Ids count up and are not reused, so a late event for a removed element cannot reach
            // a newer one.
            m->id = next_id_++;
            edits_.tx(m->id, d.text);
            break;
        case NodeKind::Element: {
            m->id = next_id_++;
            edits_.el(m->id, d.text, d.ns);
            for (auto& [k, v] : d.attrs) edits_.at(m->id, k, v);
            for (auto& [k, v] : d.props) edits_.pr(m->id, k, v);
            // From here on props records what the page holds, which can differ from the
            // description once the user types.
            m->props = d.props;
            // Text nodes use ids too, so an id may lie well past the end: with size 4 and id 9 the
            // table grows to 10, otherwise it doubles. Unused slots stay null.
            if (elements_.size() <= m->id) elements_.resize(std::max<std::size_t>(m->id + 1, elements_.size() * 2));
            elements_[m->id] = m.get();
            m->children.reserve(d.children.size());
            for (auto& c : d.children) {
                auto cm = mount(c, owner, m.get());
                cm->index = std::uint32_t(m->children.size());
                insert_dom(*cm, m->id, 0);
                m->children.push_back(std::move(cm));
            }
            break;
        }
        case NodeKind::Fragment:
            m->children.reserve(d.children.size());
            for (auto& c : d.children) {
                auto cm = mount(c, owner, m.get());
                cm->index = std::uint32_t(m->children.size());
                m->children.push_back(std::move(cm));
            }
            break;
        case NodeKind::Component: {
            // Shares ownership with the description but points at the component inside it, so the
            // description lives as long as comp does.
            m->comp = std::shared_ptr<ComponentDef>(m->data, d.comp);
            m->type = d.comp->type;
            auto inst = std::make_shared<Instance>();
            inst->session = &session_;
            inst->parent = owner;
            // The Session sorts by depth so that parents render before the components inside them.
            inst->depth = owner ? owner->depth + 1 : 0;
            inst->node = m.get();
            m->inst = std::move(inst);
            render_component(*m, 0, 0, true);
            break;
        }
    }
    return m;
}

Node Reconciler::call_render(Mounted& m) {
    Instance& inst = *m.inst;
    // Cleared before the render, so that a change made during it can mark and queue the instance
    // again.
    inst.dirty = false;
    m.dirty = false;
    ++timings_.renders;
    ObserverRun run(&inst);
    Scope cx(&session_, &inst);
    const auto start = SteadyClock::now();
    // Adds the time in a destructor, so a render that throws is counted too.
    struct Stop {
        Session::Timings& t;
        SteadyClock::time_point start;
        ~Stop() { t.render += SteadyClock::now() - start; }
    } stop{timings_, start};
    try {
        Node out = m.comp->render(cx);
        return out.data ? out : empty();
    } catch (const std::exception& e) {
        session_.log(fmt::format("render of {} failed: {}", m.comp->name(), e.what()));
    } catch (...) {
        session_.log(fmt::format("render of {} failed", m.comp->name()));
    }
    // A failed render counts as empty output, so patching removes what the component showed before
    // and the rest of the tree goes on.
    return empty();
}

void Reconciler::render_component(Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor, bool first) {
    Node child = call_render(m);
    if (first) {
        // The component's own instance becomes the owner of its output, which sets the parent and
        // depth of components found there.
        auto cm = mount(child, m.inst.get(), &m);
        cm->index = 0;
        m.children.push_back(std::move(cm));
        return;
    }
    // Later renders go through the child diff as a list of one, so a changed root kind or key
    // replaces the old output.
    std::vector<Node> one{std::move(child)};
    patch_children(m, one, parent_dom, anchor);
}

void Reconciler::unmount(Mounted& m) {
    for (auto& c : m.children) unmount(*c);
    // Clears the slot so that element() gives null instead of a pointer to a node about to be
    // freed.
    if (m.kind == NodeKind::Element && m.id < elements_.size()) elements_[m.id] = nullptr;
    if (m.inst) {
        // Set before the hooks are destroyed, so anything they change on the way out no longer
        // queues this instance.
        m.inst->alive = false;
        // Tasks are destroyed here, at their suspension points; effects stop.
        auto hooks = std::move(m.inst->hooks);
        hooks.clear();
        m.inst->contexts.clear();
        // Others may still hold the instance after its node is freed, so the pointer must not stay
        // behind.
        m.inst->node = nullptr;
    }
}

// ---- patch ----

void Reconciler::patch_element(Mounted& m, const NodeData& nd) {
    const auto& oa = m.data->attrs;
    const auto& na = nd.attrs;
    // When names and order match, attributes are compared by position. Otherwise each is looked up
    // by name, and names that are gone get a remove edit.
    bool aligned = oa.size() == na.size();
    for (std::size_t i = 0; aligned && i < na.size(); ++i) aligned = oa[i].first == na[i].first;
    if (aligned) {
        for (std::size_t i = 0; i < na.size(); ++i)
            if (oa[i].second != na[i].second) edits_.at(m.id, na[i].first, na[i].second);
    } else {
        for (auto& [k, v] : na) {
            auto it = std::find_if(oa.begin(), oa.end(), [&](auto& x) { return x.first == k; });
            if (it == oa.end() || it->second != v) edits_.at(m.id, k, v);
        }
        for (auto& [k, v] : oa) {
            bool kept = std::any_of(na.begin(), na.end(), [&](auto& x) { return x.first == k; });
            if (!kept) edits_.ra(m.id, k);
        }
    }
    // Compares with what the page holds: after the user types "ab", a render giving "ab" writes
    // nothing, while one giving "" writes the prop.
    for (auto& [k, v] : nd.props) {
        auto it = std::find_if(m.props.begin(), m.props.end(), [&](auto& x) { return x.first == k; });
        if (it == m.props.end()) {
            edits_.pr(m.id, k, v);
            m.props.emplace_back(k, v);
        } else if (it->second != v) {
            edits_.pr(m.id, k, v);
            it->second = v;
        }
    }
}

void Reconciler::patch(Mounted& m, const Node& n, std::uint64_t parent_dom, std::uint64_t anchor) {
    // Needs a description that is present and compatible with m; patch_children() ensures both.
    const NodeData& nd = *n.data;
    switch (nd.kind) {
        case NodeKind::Empty: m.data = n.data; break;
        case NodeKind::Text:
            if (m.data->text != nd.text) edits_.st(m.id, nd.text);
            m.data = n.data;
            break;
        case NodeKind::Element:
            // Must run before m.data is replaced, because it compares against the old attributes
            // there.
            patch_element(m, nd);
            m.data = n.data;
            // An element is the page parent of its children and their list ends at its end. A
            // fragment passes its own parent and anchor on instead.
            patch_children(m, nd.children, m.id, 0);
            break;
        case NodeKind::Fragment:
            m.data = n.data;
            patch_children(m, nd.children, parent_dom, anchor);
            break;
        case NodeKind::Component: {
            // Compared first, because take_props() overwrites the old props.
            bool same = m.comp->props_equal(*nd.comp);
            // Always take the newest props, so callbacks in them point at the newest closures.
            m.comp->take_props(*nd.comp);
            // A dirty instance renders here even with equal props; that clears its flag, so the
            // Session passes over its queue entry later.
            if (!same || m.inst->dirty) render_component(m, parent_dom, anchor, false);
            break;
        }
    }
}

// ---- children: in place, or by a keyed diff ----

void Reconciler::patch_children(Mounted& m, const std::vector<Node>& news_in, std::uint64_t parent_dom,
                             std::uint64_t anchor) {
    auto& old = m.children;
    const std::size_t no = old.size(), nn = news_in.size();
    // New children belong to this component if m is one, otherwise to the component m itself
    // belongs to.
    Instance* owner = m.inst ? m.inst.get() : m.owner;
    // Missing descriptions count as empty nodes.
    const std::vector<Node>* news = &news_in;
    std::vector<Node> fixed;
    for (auto& n : news_in)
        if (!n.data) {
            // Copies the list just when a description is missing, since the caller's list is
            // const.
            fixed = news_in;
            for (auto& f : fixed)
                if (!f.data) f = empty();
            news = &fixed;
            break;
        }

    auto same = [](const Mounted& o, const NodeData& n) {
        return o.has_key == n.has_key && (!o.has_key || o.key == n.key) && compatible(o, n);
    };
    std::size_t s = 0;
    while (s < no && s < nn && same(*old[s], *(*news)[s].data)) ++s;

    // Same children in the same order (the usual case): patch in place.
    std::size_t scanned = nn;  // children from `scanned` on have been looked at for a page node
    std::uint64_t found = anchor;
    auto skip = [](Mounted& o, const Node& n) {
        // An unchanged, clean component: take its newest props and leave it alone.
        if (o.kind != NodeKind::Component || o.dirty || !o.comp->props_equal(*n.data->comp)) return false;
        o.comp->take_props(*n.data->comp);
        return true;
    };
    if (s == no && s == nn) {
        // The page node a child goes before: the first one right of it, or the list's anchor.
        // Worked out only when needed (skipped children never need it) and never scanned twice.
        auto anchor_in_place = [&](std::size_t k) {
            while (scanned > k + 1)
                if (auto d = first_dom(*old[--scanned])) found = d;
            return found;
        };
        // Goes right to left so that the nodes after child k are already up to date when its
        // anchor is read from them.
        for (std::size_t k = nn; k-- > 0;)
            if (!skip(*old[k], (*news)[k])) patch(*old[k], (*news)[k], parent_dom, anchor_in_place(k));
        return;
    }

    std::size_t uo = 0, un = 0;
    for (auto& o : old) uo += !o->has_key;
    for (auto& n : *news) un += !n.data->has_key;
    // Unkeyed children are identified by their rank among the unkeyed siblings; counted from the
    // end, the ranks agree only when both lists have as many.
    const bool unkeyed_aligned = uo == un;

    std::size_t eo = no, en = nn;
    while (eo > s && en > s && same(*old[eo - 1], *(*news)[en - 1].data) &&
           (old[eo - 1]->has_key || unkeyed_aligned)) {
        --eo;
        --en;
    }

    // For each new child in the middle part, the index of the old child it reuses, or -1 to mount
    // a new one.
    std::vector<long> src(en - s, -1);
    if (en > s || eo > s) {
        std::vector<char> used(no, 0);
        // The views point into the old nodes' keys, which stay alive until m.children is replaced.
        std::unordered_map<std::string_view, std::vector<std::size_t>> by_key;
        std::vector<std::size_t> unkeyed_old;
        for (std::size_t i = s; i < eo; ++i) {
            if (old[i]->has_key) by_key[old[i]->key].push_back(i);
            else unkeyed_old.push_back(i);
        }
        std::size_t uj = 0;
        for (std::size_t k = s; k < en; ++k) {
            const NodeData& nd = *(*news)[k].data;
            if (nd.has_key) {
                auto it = by_key.find(nd.key);
                if (it == by_key.end()) continue;
                // Duplicate keys pair up in order.
                for (auto i : it->second)
                    if (!used[i] && compatible(*old[i], nd)) {
                        src[k - s] = long(i);
                        used[i] = 1;
                        break;
                    }
            } else if (uj < unkeyed_old.size()) {
                // The rank is used up even when the kinds differ. Old p, span against new div,
                // span, b gives {-1, 1, -1}: div fails against p, span pairs with span, and b has
                // no partner.
                std::size_t i = unkeyed_old[uj++];
                if (compatible(*old[i], nd)) {
                    src[k - s] = long(i);
                    used[i] = 1;
                }
            }
        }
        for (std::size_t i = s; i < eo; ++i)
            if (!used[i]) {
                // The old nodes leave the page and stop their hooks now, but are freed when
                // m.children is replaced below.
                remove_dom(*old[i]);
                unmount(*old[i]);
            }
    }
    // Reused children in this sequence are already in the right relative order and need no move.
    // Keyed a, b, c becoming c, a, b gives src {2, 0, 1}, so a and b stay and one insert puts c
    // before a.
    std::vector<char> stay = longest_increasing(src);

    // While nodes move from old to next, m.children has null entries, so nothing may walk it until
    // it is replaced at the end.
    std::vector<std::unique_ptr<Mounted>> next(nn);
    auto anchor_at = [&](std::size_t k) {
        while (scanned > k + 1) {
            --scanned;
            if (auto d = first_dom(*next[scanned])) found = d;
        }
        return found;
    };
    for (std::size_t k = nn; k-- > 0;) {
        const Node& n = (*news)[k];
        std::unique_ptr<Mounted> node;
        if (k >= en || k < s) {
            // Maps a child of the common tail to its old place: with eo 3 and en 2, new child 3
            // comes from old child 4.
            node = std::move(old[k >= en ? eo + (k - en) : k]);
            if (!skip(*node, n)) patch(*node, n, parent_dom, anchor_at(k));
        } else if (long i = src[k - s]; i >= 0) {
            node = std::move(old[std::size_t(i)]);
            if (!skip(*node, n)) patch(*node, n, parent_dom, anchor_at(k));
            // Runs after the patch, which may have changed which page nodes the child has.
            if (!stay[k - s]) insert_dom(*node, parent_dom, anchor_at(k));
        } else {
            node = mount(n, owner, &m);
            insert_dom(*node, parent_dom, anchor_at(k));
        }
        next[k] = std::move(node);
    }
    // dom_after() starts from these links, so they must match the new order before any later
    // render_again().
    for (std::size_t k = 0; k < nn; ++k) {
        next[k]->parent = &m;
        next[k]->index = std::uint32_t(k);
    }
    m.children = std::move(next);
}


}  // namespace platform::webui::detail
