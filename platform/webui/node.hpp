#pragma once
// What a component returns: a light description of elements, text, fragments and child
// components. The session compares it with the previous description and sends the page only
// the differences.
//
//   return div({cls("row"), on_click([=] { pick(id); })},
//              span({cls("name")}, text(name)),
//              each(items, [](const Item& it) { return keyed(it.id, component(ItemView, ItemProps{it})); }));

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform::webui {

class Scope;
struct Node;

enum class EventType : std::uint8_t { Click, Input, Change };
std::string_view event_name(EventType t);

// An event as a handler sees it. Handlers run from the target up through its ancestors until
// one calls stop_propagation().
struct Event {
    EventType type = EventType::Click;
    std::string value;          // the target's value, for input and change
    std::uint64_t target = 0;   // node id of the element the event was reported on
    bool stopped = false;
    void stop_propagation() { stopped = true; }
};
using Handler = std::function<void(Event&)>;

// A DOM property, set on the element object and never as an attribute.
using PropValue = std::variant<std::string, bool>;

// One entry of an element's brace list: an attribute, a property or an event handler.
struct Prop {
    enum class Kind : std::uint8_t { Attr, Property, On, None } kind = Kind::None;
    std::string name;
    std::string text;   // attribute value
    PropValue value;    // property value
    EventType event = EventType::Click;
    Handler handler;
};

// A callback handed to a child component through its props. Copies share one target, and
// assigning a newer callback to an older one re-points every copy of the older one: the
// session assigns the newest props to a child it skips, so the child's handlers, built from its
// older props, still call the parent's newest callback. Two callbacks always compare equal, so
// they never make props unequal.
template <class... A>
class Callback {
    struct Slot {
        std::function<void(A...)> fn;
    };

public:
    Callback() = default;
    template <class F>
        requires(std::is_invocable_v<F&, A...> && !std::is_same_v<std::decay_t<F>, Callback>)
    Callback(F f) : s_(std::make_shared<Slot>(Slot{std::function<void(A...)>(std::move(f))})) {}
    Callback(const Callback&) = default;
    Callback(Callback&&) noexcept = default;
    Callback& operator=(const Callback& o) {
        if (this == &o || s_ == o.s_) return *this;
        if (!s_) s_ = o.s_;
        else s_->fn = o.s_ ? o.s_->fn : std::function<void(A...)>();
        return *this;
    }
    Callback& operator=(Callback&& o) { return *this = static_cast<const Callback&>(o); }

    void operator()(A... a) const {
        if (s_ && s_->fn) s_->fn(a...);
    }
    explicit operator bool() const { return s_ && s_->fn; }
    bool operator==(const Callback&) const { return true; }

private:
    std::shared_ptr<Slot> s_;
};

namespace detail {

enum class NodeKind : std::uint8_t { Empty, Text, Element, Fragment, Component };

// A child component's type, props and render function, with its props type erased.
struct ComponentDef {
    const void* type = nullptr;  // one per component function: its address
    virtual ~ComponentDef() = default;
    // The component function's name, as logs show it ("Chip"); "a component" when the program
    // carries no symbol for it. Looked up in the program's symbols: for logging only.
    const std::string& name() const { return component_name(type); }
    static const std::string& component_name(const void* type);
    virtual bool props_equal(const ComponentDef& newer) const = 0;
    // Copy-assigns the newer props into these (re-pointing callbacks; see Callback). A copy,
    // not a move: a description may be rendered again (a node kept in a variable).
    virtual void take_props(const ComponentDef& newer) = 0;
    virtual Node render(Scope& cx) const = 0;
};

struct NodeData {
    NodeKind kind = NodeKind::Empty;
    bool has_key = false;
    std::string key;
    std::string text;  // text, or an element's tag
    std::string ns;    // element namespace (SVG); empty for HTML
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<std::pair<std::string, PropValue>> props;
    std::vector<std::pair<EventType, Handler>> handlers;
    std::vector<Node> children;
    ComponentDef* comp = nullptr;          // a component's def, living in the same allocation
    std::shared_ptr<const NodeData> keep;  // keeps a shared component def alive in a keyed copy
};

// A component node and its def in one allocation.
template <class Def>
struct ComponentNode final : NodeData {
    Def def;
    template <class... A>
    explicit ComponentNode(A&&... a) : def(std::forward<A>(a)...) {
        kind = NodeKind::Component;
        comp = &def;
    }
};

}  // namespace detail

struct Node {
    std::shared_ptr<detail::NodeData> data;

    // Two nodes are equal when they show the same thing: the same texts, tags, keys,
    // attributes, properties and children. A node that holds a handler or a child component
    // is equal only to itself (the same description), since closures cannot be compared: a
    // component given such a node in its props renders again with its parent, and its
    // handlers are never stale. This lets props that hold nodes use `operator== = default`.
    bool operator==(const Node& o) const;
};

// ---- building nodes ----

Node empty();
Node text(std::string s);
inline Node text(std::string_view s) { return text(std::string(s)); }
inline Node text(const char* s) { return text(std::string(s)); }
// A key makes a sibling's identity its key instead of its position. Duplicate keys are allowed.
Node keyed(std::string key, Node n);
inline Node keyed(std::string_view key, Node n) { return keyed(std::string(key), std::move(n)); }
Node keyed(std::uint64_t key, Node n);
Node keyed(std::int64_t key, Node n);
inline Node keyed(int key, Node n) { return keyed(std::int64_t(key), std::move(n)); }
inline Node keyed(const char* key, Node n) { return keyed(std::string(key), std::move(n)); }

namespace detail {
inline void add_child(std::vector<Node>& out, Node n) { out.push_back(std::move(n)); }
inline void add_child(std::vector<Node>& out, std::vector<Node> ns) {
    if (out.empty()) {
        out = std::move(ns);  // the common `el({...}, each(...))`: no copy of the list
        return;
    }
    for (auto& n : ns) out.push_back(std::move(n));
}
Node make_element(std::string tag, std::string ns, std::initializer_list<Prop> props, std::vector<Node> children);
}  // namespace detail

template <class... C>
Node fragment(C&&... children) {
    auto data = std::make_shared<detail::NodeData>();
    data->kind = detail::NodeKind::Fragment;
    data->children.reserve(sizeof...(C));
    (detail::add_child(data->children, std::forward<C>(children)), ...);
    return Node{std::move(data)};
}
Node fragment_of(std::vector<Node> children);

template <class... C>
Node el(std::string tag, std::initializer_list<Prop> props, C&&... children) {
    std::vector<Node> kids;
    kids.reserve(sizeof...(C));
    (detail::add_child(kids, std::forward<C>(children)), ...);
    return detail::make_element(std::move(tag), {}, props, std::move(kids));
}
// An element in the SVG namespace.
template <class... C>
Node svg_el(std::string tag, std::initializer_list<Prop> props, C&&... children) {
    std::vector<Node> kids;
    (detail::add_child(kids, std::forward<C>(children)), ...);
    return detail::make_element(std::move(tag), "http://www.w3.org/2000/svg", props, std::move(kids));
}

#define PLATFORM_WEBUI_TAG(fn, tag)                                                    \
    template <class... C>                                                              \
    Node fn(std::initializer_list<Prop> props, C&&... children) {                      \
        return el(tag, props, std::forward<C>(children)...);                           \
    }                                                                                  \
    template <class... C>                                                              \
        requires(!(std::is_same_v<std::decay_t<C>, std::initializer_list<Prop>> || ...)) \
    Node fn(C&&... children) {                                                         \
        return el(tag, {}, std::forward<C>(children)...);                              \
    }
PLATFORM_WEBUI_TAG(div, "div")
PLATFORM_WEBUI_TAG(span, "span")
PLATFORM_WEBUI_TAG(p, "p")
PLATFORM_WEBUI_TAG(p_el, "p")  // for views whose props are called `p`
PLATFORM_WEBUI_TAG(a, "a")
PLATFORM_WEBUI_TAG(b, "b")
PLATFORM_WEBUI_TAG(strong, "strong")
PLATFORM_WEBUI_TAG(em, "em")
PLATFORM_WEBUI_TAG(small, "small")
PLATFORM_WEBUI_TAG(code, "code")
PLATFORM_WEBUI_TAG(button, "button")
PLATFORM_WEBUI_TAG(input, "input")
PLATFORM_WEBUI_TAG(textarea, "textarea")
PLATFORM_WEBUI_TAG(select, "select")
PLATFORM_WEBUI_TAG(option, "option")
PLATFORM_WEBUI_TAG(label, "label")
PLATFORM_WEBUI_TAG(label_el, "label")  // for views with a local `label`
PLATFORM_WEBUI_TAG(form, "form")
PLATFORM_WEBUI_TAG(h1, "h1")
PLATFORM_WEBUI_TAG(h2, "h2")
PLATFORM_WEBUI_TAG(h3, "h3")
PLATFORM_WEBUI_TAG(h4, "h4")
PLATFORM_WEBUI_TAG(ul, "ul")
PLATFORM_WEBUI_TAG(ol, "ol")
PLATFORM_WEBUI_TAG(li, "li")
PLATFORM_WEBUI_TAG(table, "table")
PLATFORM_WEBUI_TAG(thead, "thead")
PLATFORM_WEBUI_TAG(tbody, "tbody")
PLATFORM_WEBUI_TAG(tr, "tr")
PLATFORM_WEBUI_TAG(th, "th")
PLATFORM_WEBUI_TAG(td, "td")
PLATFORM_WEBUI_TAG(img, "img")
PLATFORM_WEBUI_TAG(section, "section")
PLATFORM_WEBUI_TAG(header, "header")
PLATFORM_WEBUI_TAG(footer, "footer")
PLATFORM_WEBUI_TAG(main_el, "main")
PLATFORM_WEBUI_TAG(aside, "aside")
PLATFORM_WEBUI_TAG(nav, "nav")
PLATFORM_WEBUI_TAG(pre, "pre")
PLATFORM_WEBUI_TAG(hr, "hr")
PLATFORM_WEBUI_TAG(br, "br")
PLATFORM_WEBUI_TAG(details, "details")
PLATFORM_WEBUI_TAG(summary, "summary")
PLATFORM_WEBUI_TAG(progress, "progress")
PLATFORM_WEBUI_TAG(style_el, "style")  // a <style> element; `style` is the attribute
#undef PLATFORM_WEBUI_TAG

// ---- attributes, properties, handlers ----

Prop attr(std::string name, std::string value);
inline Prop attr(std::string name, std::string_view value) { return attr(std::move(name), std::string(value)); }
inline Prop attr(std::string name, const char* value) { return attr(std::move(name), std::string(value)); }
// A boolean attribute: present (empty value) when on, absent when off.
Prop bool_attr(std::string name, bool on);

// Attribute helpers take a std::string, a std::string_view or a literal. Each has a twin with
// an `_attr` suffix for a view whose local of the same name hides it (`title_attr(title)`).
#define PLATFORM_WEBUI_ATTR(fn, name)                                                        \
    inline Prop fn(std::string v) { return attr(name, std::move(v)); }                     \
    inline Prop fn(std::string_view v) { return attr(name, std::string(v)); }              \
    inline Prop fn(const char* v) { return attr(name, std::string(v)); }                   \
    inline Prop fn##_attr(std::string v) { return attr(name, std::move(v)); }              \
    inline Prop fn##_attr(std::string_view v) { return attr(name, std::string(v)); }       \
    inline Prop fn##_attr(const char* v) { return attr(name, std::string(v)); }
PLATFORM_WEBUI_ATTR(cls, "class")
PLATFORM_WEBUI_ATTR(title, "title")
PLATFORM_WEBUI_ATTR(style, "style")
PLATFORM_WEBUI_ATTR(href, "href")
PLATFORM_WEBUI_ATTR(target, "target")
PLATFORM_WEBUI_ATTR(type, "type")
PLATFORM_WEBUI_ATTR(placeholder, "placeholder")
PLATFORM_WEBUI_ATTR(aria_label, "aria-label")
PLATFORM_WEBUI_ATTR(role, "role")
#undef PLATFORM_WEBUI_ATTR
inline Prop rows(int n) { return attr("rows", std::to_string(n)); }
inline Prop rows_attr(int n) { return rows(n); }
inline Prop disabled(bool on) { return bool_attr("disabled", on); }
inline Prop disabled_attr(bool on) { return disabled(on); }

// Properties, with `_prop` twins for the same reason (`value_prop(value)`).
Prop prop(std::string name, PropValue v);
inline Prop value(std::string v) { return prop("value", std::move(v)); }
inline Prop value(std::string_view v) { return prop("value", std::string(v)); }
inline Prop value(const char* v) { return prop("value", std::string(v)); }
inline Prop selected(bool on) { return prop("selected", on); }
inline Prop checked(bool on) { return prop("checked", on); }
inline Prop value_prop(std::string v) { return value(std::move(v)); }
inline Prop value_prop(std::string_view v) { return value(v); }
inline Prop value_prop(const char* v) { return value(v); }
inline Prop selected_prop(bool on) { return selected(on); }
inline Prop checked_prop(bool on) { return checked(on); }

// An attribute, property or handler present only when `on`:
//   button({cls("save"), when(dirty, on_click(save))}, text("Save"))
inline Prop when(bool on, Prop p) { return on ? std::move(p) : Prop{}; }

Prop on(EventType t, Handler h);

// A click handler: f() or f(Event&).
template <class F>
Prop on_click(F f) {
    if constexpr (std::is_invocable_v<F&, Event&>) return on(EventType::Click, Handler(std::move(f)));
    else return on(EventType::Click, [f = std::move(f)](Event&) mutable { f(); });
}
// Input and change handlers: f(const std::string& value) or f(Event&).
template <class F>
Prop on_input(F f) {
    if constexpr (std::is_invocable_v<F&, Event&>) return on(EventType::Input, Handler(std::move(f)));
    else return on(EventType::Input, [f = std::move(f)](Event& e) mutable { f(e.value); });
}
template <class F>
Prop on_change(F f) {
    if constexpr (std::is_invocable_v<F&, Event&>) return on(EventType::Change, Handler(std::move(f)));
    else return on(EventType::Change, [f = std::move(f)](Event& e) mutable { f(e.value); });
}

// ---- components ----

namespace detail {
template <class P>
struct ComponentOf final : ComponentDef {
    using Fn = Node (*)(Scope&, const P&);
    Fn fn;
    P props;
    ComponentOf(Fn f, P p) : fn(f), props(std::move(p)) {
        type = reinterpret_cast<const void*>(f);
    }
    bool props_equal(const ComponentDef& newer) const override {
        return props == static_cast<const ComponentOf&>(newer).props;
    }
    void take_props(const ComponentDef& newer) override { props = static_cast<const ComponentOf&>(newer).props; }
    Node render(Scope& cx) const override { return fn(cx, props); }
};

struct ComponentNoProps final : ComponentDef {
    using Fn = Node (*)(Scope&);
    Fn fn;
    explicit ComponentNoProps(Fn f) : fn(f) { type = reinterpret_cast<const void*>(f); }
    bool props_equal(const ComponentDef&) const override { return true; }
    void take_props(const ComponentDef&) override {}
    Node render(Scope& cx) const override { return fn(cx); }
};

}  // namespace detail

// A child component: a function of typed props (compared with ==). Its identity among its
// siblings is the function plus its position, or its key.
template <class P>
Node component(Node (*fn)(Scope&, const P&), P props) {
    return Node{std::make_shared<detail::ComponentNode<detail::ComponentOf<P>>>(fn, std::move(props))};
}
inline Node component(Node (*fn)(Scope&)) {
    return Node{std::make_shared<detail::ComponentNode<detail::ComponentNoProps>>(fn)};
}

// Maps a range to nodes, typically keyed ones.
template <class R, class F>
std::vector<Node> each(const R& range, F f) {
    std::vector<Node> out;
    if constexpr (requires { range.size(); }) out.reserve(range.size());
    for (const auto& x : range) out.push_back(f(x));
    return out;
}

}  // namespace platform::webui
