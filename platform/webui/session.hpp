#pragma once
// The session: the host-neutral heart of the web UI. A host (the GTK window, or TestHost) gives it
// a root component, an executor and a sink for messages to the page; it feeds the session the
// page's messages. The session renders, diffs, and emits edit batches, scripts and channel
// messages as JSON text (see README.md, "Wire protocol").
//
// Order of work: event or task step -> signal writes -> one render of the dirty components (top
// down) -> diff -> one edit batch -> the effects that became dirty, in creation order -> tasks
// resume (they run from the executor's queue).

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/task.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/signal.hpp"

namespace platform::webui {

class Session;
class Page;

namespace detail {
struct Instance;
struct Mounted;
struct ChannelHub;
}  // namespace detail

// ---- scripts in the page ----

// Writes a value as a JavaScript literal (JSON), the only way data goes into a page script.
std::string js_literal(const nlohmann::json& v);

// A long-lived script in the page whose side can send JSON messages to us. Closing it (or
// dropping it) runs the script's cleanup in the page and ends recv().
class Channel {
public:
    Channel() = default;
    Channel(Channel&& o) noexcept;
    Channel& operator=(Channel&& o) noexcept;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel();

    std::uint64_t id() const { return id_; }
    void close();

    class RecvAwaiter {
    public:
        RecvAwaiter(std::weak_ptr<detail::ChannelHub> hub, std::uint64_t id) : hub_(std::move(hub)), id_(id) {}
        RecvAwaiter(const RecvAwaiter&) = delete;
        ~RecvAwaiter();
        bool await_ready();
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            (void)runtime::detail::executor_of(h);
            suspend(h);
        }
        // The next message, or the failure that ended the channel (closed, page gone).
        std::expected<nlohmann::json, std::string> await_resume();

    private:
        void suspend(std::coroutine_handle<> h);
        std::weak_ptr<detail::ChannelHub> hub_;
        std::uint64_t id_;
        std::shared_ptr<runtime::detail::Wakeup> wake_;
    };
    // Waits for the next message the page side sends.
    RecvAwaiter recv() { return RecvAwaiter(hub_, id_); }

private:
    friend class Page;
    Channel(std::weak_ptr<detail::ChannelHub> hub, std::uint64_t id) : hub_(std::move(hub)), id_(id) {}
    std::weak_ptr<detail::ChannelHub> hub_;
    std::uint64_t id_ = 0;
};

// The page's script side of a session. A handle: copies speak to the same page, and a task may
// keep one (`use_task(cx, [](Page page) -> Task<void> {...})`, or `[page = cx.page()]`). Once the
// session is gone its calls do nothing, and its channels fail with "the page went away".
class Page {
public:
    Page() = default;
    // Runs CODE (a function body) once in the page, without waiting for a result.
    void run(std::string code);
    // Opens a channel: CODE is a function body run with a parameter `send`; it may return a
    // cleanup function, run when the channel closes.
    Channel open(std::string code);

private:
    friend class Session;
    explicit Page(std::shared_ptr<detail::ChannelHub> hub) : hub_(std::move(hub)) {}
    std::shared_ptr<detail::ChannelHub> hub_;
};

// ---- hooks ----

namespace detail {

struct HookBase {
    virtual ~HookBase() = default;
};

template <class T>
struct ValueHook : HookBase {
    T value;
    template <class... A>
    explicit ValueHook(A&&... a) : value(std::forward<A>(a)...) {}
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
    friend class Session;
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

// ---- the session ----

class Session {
public:
    using Sink = std::function<void(std::string)>;
    using Logger = std::function<void(const std::string&)>;

    Session(runtime::Executor& ex, Sink to_page, Node root);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One message from the page (JSON text): "ready", an event, or a channel message.
    void receive(std::string_view message);

    // Makes a value available to every component by its type, before the first render.
    template <class T>
    void provide_root(T v) {
        root_contexts_[std::type_index(typeid(T))] = std::make_shared<T>(std::move(v));
    }

    // Where render, handler, effect and task failures are reported (stderr by default).
    void set_logger(Logger l) { logger_ = std::move(l); }
    void log(const std::string& line) const;

    Page& page() { return page_; }
    runtime::Executor& executor() { return ex_; }
    // Expires when the session goes away.
    std::weak_ptr<bool> alive_token() const { return alive_; }

    // Renders, diffs and runs effects now, if anything is dirty. The executor does this on its
    // own after a task step; hosts and tests rarely need it.
    void flush();

    bool mounted() const { return mounted_; }
    std::uint64_t last_seq() const { return last_seq_; }
    // Counts, for tests and benchmarks.
    std::size_t renders() const { return renders_; }
    std::size_t batches() const { return batches_; }
    std::size_t last_batch_edits() const { return last_batch_edits_; }

    // What the session's work took since it started, for benchmarks; subtract two readings for
    // the cost of what happened between them.
    struct Timings {
        std::chrono::nanoseconds render{};  // inside component render functions
        std::chrono::nanoseconds diff{};    // mounting and patching the tree, writing its edits
        std::chrono::nanoseconds batch{};   // composing batches and handing them to the host
        std::size_t renders = 0;
        std::size_t batches = 0;
        std::size_t edits = 0;
        std::size_t bytes = 0;              // of the batch messages
        Timings operator-(const Timings& earlier) const;
    };
    const Timings& timings() const { return timings_; }

    struct Effect;  // internal: an effect's state

private:
    friend class Scope;
    friend struct detail::Instance;

    void mount_root();
    void handle_event(const nlohmann::json& m);
    void schedule();
    void render_dirty();
    void run_effects();
    void emit_batch();
    void send_batch(bool even_empty);

    // tree work
    std::unique_ptr<detail::Mounted> mount(const Node& n, detail::Instance* owner, detail::Mounted* parent);
    void patch(detail::Mounted& m, const Node& n, std::uint64_t parent_dom, std::uint64_t anchor);
    void patch_children(detail::Mounted& m, const std::vector<Node>& news, std::uint64_t parent_dom,
                        std::uint64_t anchor);
    void render_component(detail::Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor, bool first);
    Node call_render(detail::Mounted& m);
    void unmount(detail::Mounted& m);
    void insert_dom(detail::Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor);
    void remove_dom(detail::Mounted& m);
    std::uint64_t parent_dom_of(const detail::Mounted& m) const;
    std::uint64_t dom_after(const detail::Mounted& m) const;
    void patch_element(detail::Mounted& m, const detail::NodeData& d);

    // edits
    void edit_el(std::uint64_t id, const std::string& tag, const std::string& ns);
    void edit_tx(std::uint64_t id, const std::string& text);
    void edit_st(std::uint64_t id, const std::string& text);
    void edit_at(std::uint64_t id, const std::string& name, const std::string& value);
    void edit_ra(std::uint64_t id, const std::string& name);
    void edit_pr(std::uint64_t id, const std::string& name, const PropValue& v);
    void edit_in(std::uint64_t parent, std::uint64_t id, std::uint64_t before);
    void edit_rm(std::uint64_t id);
    void begin_edit();

    runtime::Executor& ex_;
    Sink sink_;
    Node root_node_;
    Logger logger_;
    std::shared_ptr<detail::ChannelHub> hub_;
    Page page_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> root_contexts_;

    std::unique_ptr<detail::Mounted> root_;  // the mount container, node id 0
    std::vector<detail::Mounted*> elements_;  // by node id, elements only
    std::uint64_t next_id_ = 1;
    std::uint64_t last_seq_ = 0;
    bool mounted_ = false;
    bool flushing_ = false;
    std::shared_ptr<bool> flush_posted_;  // a pending posted flush, cleared when it runs
    std::shared_ptr<bool> alive_;

    std::vector<std::weak_ptr<detail::Instance>> dirty_;
    std::vector<std::weak_ptr<Effect>> dirty_effects_;
    std::uint64_t effect_serial_ = 0;

    std::string edits_;
    std::size_t edit_count_ = 0;
    std::size_t renders_ = 0, batches_ = 0, last_batch_edits_ = 0;
    Timings timings_;
};

}  // namespace platform::webui
