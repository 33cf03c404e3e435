/*
 * Builds the node descriptions that components return, and compares them. Each builder fills a
 * NodeData behind a shared pointer; make_element sorts the entries of a brace list into
 * attributes, properties and handlers. Since descriptions can be shared between nodes, keyed
 * copies one before changing it if someone else holds it. Equality walks two trees in step and
 * stops at the first difference.
 */
#include "platform/webui/node.hpp"

#include "platform/webui/function_name.hpp"

namespace platform::webui {

std::string_view event_name(EventType t) {
    switch (t) {
        case EventType::Click: return "click";
        case EventType::Input: return "input";
        case EventType::Change: return "change";
    }
    // Reached only by a value outside the enumerators, which is then reported as a click.
    return "click";
}

namespace {

bool same_description(const detail::NodeData& a, const detail::NodeData& b) {
    // Must come before the handler test below, or a child with a handler would not equal itself.
    if (&a == &b) return true;
    if (a.kind != b.kind || a.has_key != b.has_key || a.key != b.key) return false;
    // Closures and component instances have no equality of their own.
    if (a.kind == detail::NodeKind::Component || !a.handlers.empty() || !b.handlers.empty()) return false;
    // Lists are compared in order, so the same attributes written in another order count as
    // different.
    if (a.text != b.text || a.ns != b.ns || a.attrs != b.attrs || a.props != b.props) return false;
    if (a.children.size() != b.children.size()) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!(a.children[i] == b.children[i])) return false;
    return true;
}

}  // namespace

bool Node::operator==(const Node& o) const {
    if (data == o.data) return true;
    // Stands in for a node without data, which thus equals empty().
    static const detail::NodeData nothing;
    return same_description(data ? *data : nothing, o.data ? *o.data : nothing);
}

Node empty() { return Node{std::make_shared<detail::NodeData>()}; }

Node text(std::string s) {
    auto data = std::make_shared<detail::NodeData>();
    data->kind = detail::NodeKind::Text;
    data->text = std::move(s);
    return Node{std::move(data)};
}

Node keyed(std::string key, Node n) {
    if (!n.data) n = empty();
    // Another holder must not receive this key: for a node kept in a variable and passed by copy
    // the count is 2, so the key goes on a copy and the variable's node stays unkeyed.
    if (n.data.use_count() > 1) {
        auto copy = std::make_shared<detail::NodeData>(*n.data);
        // The copy takes only the NodeData part, so its `comp` still points into the original
        // allocation, which has to be kept alive.
        if (copy->kind == detail::NodeKind::Component) copy->keep = n.data;
        n.data = std::move(copy);
    }
    n.data->has_key = true;
    n.data->key = std::move(key);
    return n;
}
// Numeric keys become decimal text, so 7 and "7" are the same key.
Node keyed(std::uint64_t key, Node n) { return keyed(std::to_string(key), std::move(n)); }
Node keyed(std::int64_t key, Node n) { return keyed(std::to_string(key), std::move(n)); }

Node fragment_of(std::vector<Node> children) {
    auto data = std::make_shared<detail::NodeData>();
    data->kind = detail::NodeKind::Fragment;
    data->children = std::move(children);
    return Node{std::move(data)};
}

namespace detail {

const std::string& ComponentDef::component_name(const void* type) {
    // Static because the function returns a reference.
    static const std::string unknown = "a component";
    const std::string& found = function_name(type);
    return found.empty() ? unknown : found;
}

Node make_element(std::string tag, std::string ns, std::initializer_list<Prop> props, std::vector<Node> children) {
    auto data = std::make_shared<NodeData>();
    data->kind = NodeKind::Element;
    data->text = std::move(tag);
    data->ns = std::move(ns);
    // Elements of an initializer list are const, so their contents are copied, not moved.
    for (const Prop& p : props) {
        switch (p.kind) {
            case Prop::Kind::Attr: data->attrs.emplace_back(p.name, p.text); break;
            case Prop::Kind::Property: data->props.emplace_back(p.name, p.value); break;
            case Prop::Kind::On:
                // An empty handler is left out, so it neither gets called nor makes the node
                // unequal to others.
                if (p.handler) data->handlers.emplace_back(p.event, p.handler);
                break;
            case Prop::Kind::None: break;
        }
    }
    data->children = std::move(children);
    return Node{std::move(data)};
}

}  // namespace detail

Prop attr(std::string name, std::string value) {
    Prop p;
    p.kind = Prop::Kind::Attr;
    p.name = std::move(name);
    p.text = std::move(value);
    return p;
}

Prop bool_attr(std::string name, bool on) {
    // The default Prop has kind None, which make_element skips, so the attribute is absent instead
    // of being set to "false".
    if (!on) return Prop{};
    return attr(std::move(name), "");
}

Prop prop(std::string name, PropValue v) {
    Prop p;
    p.kind = Prop::Kind::Property;
    p.name = std::move(name);
    p.value = std::move(v);
    return p;
}

Prop on(EventType t, Handler h) {
    Prop p;
    p.kind = Prop::Kind::On;
    p.event = t;
    p.handler = std::move(h);
    return p;
}

}  // namespace platform::webui
