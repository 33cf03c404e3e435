#include "platform/webui/node.hpp"

namespace platform::webui {

std::string_view event_name(EventType t) {
    switch (t) {
        case EventType::Click: return "click";
        case EventType::Input: return "input";
        case EventType::Change: return "change";
    }
    return "click";
}

Node empty() { return Node{std::make_shared<detail::NodeData>()}; }

Node text(std::string s) {
    auto d = std::make_shared<detail::NodeData>();
    d->kind = detail::NodeKind::Text;
    d->text = std::move(s);
    return Node{std::move(d)};
}

Node keyed(std::string key, Node n) {
    if (!n.d) n = empty();
    if (n.d.use_count() > 1) {
        auto copy = std::make_shared<detail::NodeData>(*n.d);
        if (copy->kind == detail::NodeKind::Component) copy->keep = n.d;
        n.d = std::move(copy);
    }
    n.d->has_key = true;
    n.d->key = std::move(key);
    return n;
}
Node keyed(std::uint64_t key, Node n) { return keyed(std::to_string(key), std::move(n)); }
Node keyed(std::int64_t key, Node n) { return keyed(std::to_string(key), std::move(n)); }

Node fragment_of(std::vector<Node> children) {
    auto d = std::make_shared<detail::NodeData>();
    d->kind = detail::NodeKind::Fragment;
    d->children = std::move(children);
    return Node{std::move(d)};
}

namespace detail {

Node make_element(std::string tag, std::string ns, std::initializer_list<Prop> props, std::vector<Node> children) {
    auto d = std::make_shared<NodeData>();
    d->kind = NodeKind::Element;
    d->text = std::move(tag);
    d->ns = std::move(ns);
    for (const Prop& p : props) {
        switch (p.kind) {
            case Prop::Kind::Attr: d->attrs.emplace_back(p.name, p.text); break;
            case Prop::Kind::Property: d->props.emplace_back(p.name, p.value); break;
            case Prop::Kind::On:
                if (p.handler) d->handlers.emplace_back(p.event, p.handler);
                break;
            case Prop::Kind::None: break;
        }
    }
    d->children = std::move(children);
    return Node{std::move(d)};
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
