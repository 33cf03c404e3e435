#pragma once
// Hooks: what a component keeps between renders (local signals, once-only values, contexts,
// effects, tasks), found by the order of the calls in its render function. The Scope a render
// gets is the way in.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/runtime/task.hpp"
#include "platform/webui/page.hpp"
#include "platform/webui/signal.hpp"

namespace platform::webui {

class Session;

namespace detail {
struct Instance;
class Reconciler;

struct HookBase {
    virtual ~HookBase() = default;
};

template <class T>
struct ValueHook : HookBase {
    T value;
    template <class... A>
    explicit ValueHook(A&&... a) : value(std::forward<A>(a)...) {}
};

// An effect's state: its newest closure, and its place in the order effects run in.
struct Effect : Observer {
    Session* session = nullptr;
    std::function<void()> fn;
    std::uint64_t serial = 0;
    bool dirty = false;
    void mark_dirty() override;
};

}  // namespace detail

// What a component's render function gets: access to its instance's hooks and to the session.
// Only valid during that render.
class Scope {
public:
    Session& session() const { return *session_; }
    Page& page() const;
    runtime::Executor& executor() const;

    // Hook slot machinery used by the use_* functions below.
    template <class H, class Make>
    H& hook(Make&& make);
    void provide(std::type_index t, std::shared_ptr<void> v);
    std::shared_ptr<void> find_context(std::type_index t) const;
    void add_effect(std::function<void()> fn);
    void add_task(std::function<runtime::Task<void>()> make);
    detail::Instance& instance() const { return *inst_; }

private:
    friend class detail::Reconciler;
    Scope(Session* s, detail::Instance* i) : session_(s), inst_(i) {}
    detail::HookBase* next_slot();
    void put_slot(std::unique_ptr<detail::HookBase> h);
    Session* session_;
    detail::Instance* inst_;
    std::size_t index_ = 0;
};

template <class H, class Make>
H& Scope::hook(Make&& make) {
    if (auto* h = next_slot()) {
        if (auto* typed = dynamic_cast<H*>(h)) return *typed;
        throw std::logic_error("hooks were called in a different order than at the first render");
    }
    auto owned = make();
    H& ref = *owned;
    put_slot(std::move(owned));
    return ref;
}

// A local signal, made with `initial` at the first render and kept while the instance lives.
template <class T>
Signal<T> use_signal(Scope& cx, T initial) {
    return cx.hook<detail::ValueHook<Signal<T>>>([&] {
        return std::make_unique<detail::ValueHook<Signal<T>>>(std::move(initial));
    }).value;
}
// Same, with the initial value computed only at the first render.
template <class F>
auto use_signal_with(Scope& cx, F init) {
    using T = std::decay_t<std::invoke_result_t<F&>>;
    return cx.hook<detail::ValueHook<Signal<T>>>([&] {
        return std::make_unique<detail::ValueHook<Signal<T>>>(init());
    }).value;
}

// A value computed at the first render only; the same object on every later render.
template <class F>
auto& use_once(Scope& cx, F init) {
    using T = std::decay_t<std::invoke_result_t<F&>>;
    return cx.hook<detail::ValueHook<T>>([&] { return std::make_unique<detail::ValueHook<T>>(init()); }).value;
}

// Provides a value to the subtree, found by its type. The initialiser runs at the first render
// only; the provided object and the returned reference are one and the same.
template <class F>
auto& provide_context_once(Scope& cx, F init) {
    using T = std::decay_t<std::invoke_result_t<F&>>;
    auto& h = cx.hook<detail::ValueHook<std::shared_ptr<T>>>([&] {
        auto v = std::make_shared<T>(init());
        cx.provide(std::type_index(typeid(T)), v);
        return std::make_unique<detail::ValueHook<std::shared_ptr<T>>>(std::move(v));
    });
    return *h.value;
}
// Provides `v` to the subtree; later renders replace the provided value in place.
template <class T>
T& provide_context(Scope& cx, T v) {
    bool first = false;
    auto& h = cx.hook<detail::ValueHook<std::shared_ptr<T>>>([&] {
        first = true;
        auto p = std::make_shared<T>(std::move(v));
        cx.provide(std::type_index(typeid(T)), p);
        return std::make_unique<detail::ValueHook<std::shared_ptr<T>>>(std::move(p));
    });
    if (!first) *h.value = std::move(v);
    return *h.value;
}
// The value of type T provided by the nearest ancestor (or by the session's root contexts).
// Throws when there is none, which fails this render.
template <class T>
T& use_context(Scope& cx) {
    auto p = cx.find_context(std::type_index(typeid(T)));
    if (!p) throw std::logic_error(std::string("no context of type ") + typeid(T).name());
    return *static_cast<T*>(p.get());
}

// An effect: runs after the first render's batch, then after every batch that followed a write
// of a signal it read. Effects run in the order they were created. The newest closure is kept.
template <class F>
void use_effect(Scope& cx, F fn) {
    cx.add_effect(std::function<void()>(std::move(fn)));
}

// A task started with the instance (after its first render) and destroyed at its suspension
// point when the instance is removed. A failure is logged. `make` takes nothing, or the Page:
//   use_task(cx, [](Page page) -> Task<void> { auto ch = page.open(code); ... });
template <class F>
void use_task(Scope& cx, F make) {
    if constexpr (std::is_invocable_v<F&, Page>)
        cx.add_task([make = std::move(make), page = cx.page()]() mutable { return make(page); });
    else
        cx.add_task(std::function<runtime::Task<void>()>(std::move(make)));
}

// Tasks a component starts later, from a handler, and owns: they are destroyed at their
// suspension points when the instance goes. The handle is copyable and may outlive the
// instance (spawning then does nothing).
//
//   auto tasks = use_tasks(cx);
//   button({on_click([tasks, offer] { tasks.spawn([offer]() -> Task<void> { ... }); })}, ...)
class Tasks {
public:
    struct List;
    Tasks() = default;
    explicit Tasks(std::weak_ptr<List> l) : list_(std::move(l)) {}
    // Starts make() (or make(page)) on the session's executor; the closure lives as long as its
    // task.
    template <class F>
    void spawn(F make) const {
        if constexpr (std::is_invocable_v<F&, Page>)
            spawn_fn([make = std::move(make), page = page()]() mutable { return make(page); });
        else
            spawn_fn(std::function<runtime::Task<void>()>(std::move(make)));
    }
    // The page of the session these tasks run in (one that does nothing once it is gone).
    Page page() const;
    // Tasks started here that have not finished.
    std::size_t running() const;

private:
    void spawn_fn(std::function<runtime::Task<void>()> make) const;
    std::weak_ptr<List> list_;
};
Tasks use_tasks(Scope& cx);

}  // namespace platform::webui
