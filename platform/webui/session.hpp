#pragma once
// The session: the host-neutral heart of the web UI. A host (the GTK window, or TestHost) gives it
// a root component, an executor and a sink for messages to the page; it feeds the session the
// page's messages. The session renders, diffs, and emits edit batches, scripts and channel
// messages as JSON text (see PROTOCOL.md).
//
// Order of work: event or task step -> signal writes -> one render of the dirty components (top
// down) -> diff -> one edit batch -> the effects that became dirty, in creation order -> tasks
// resume (they run from the executor's queue).
//
// The parts: page.hpp (scripts and channels), hooks.hpp (Scope, hooks, tasks), and, inside,
// the reconciler (mount, patch, keyed diff) and the edit batch writer. A view includes webui.hpp.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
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

#include "platform/runtime/executor.hpp"
#include "platform/runtime/task.hpp"
#include "platform/webui/hooks.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/page.hpp"
#include "platform/webui/signal.hpp"

namespace platform::webui {

namespace detail {
struct Instance;
struct Effect;
struct ChannelHub;
class EditWriter;
class Reconciler;
}  // namespace detail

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
    // Counts, for tests and benchmarks.
    std::size_t renders() const { return timings_.renders; }
    std::size_t batches() const { return timings_.batches; }
    std::size_t last_batch_edits() const { return last_batch_edits_; }

    using Effect = detail::Effect;  // internal: an effect's state

private:
    friend class Scope;
    friend struct detail::Instance;
    friend struct detail::Effect;

    void mount_root();
    void handle_event(const nlohmann::json& m);
    void schedule();
    void render_dirty();
    void run_effects();
    void send_batch(bool even_empty);
    void mark_dirty(std::shared_ptr<detail::Instance> inst);
    void mark_dirty(std::shared_ptr<detail::Effect> effect);
    std::uint64_t next_effect_serial() { return ++effect_serial_; }
    std::shared_ptr<void> root_context(std::type_index t) const;

    runtime::Executor& ex_;
    Sink sink_;
    Node root_node_;
    Logger logger_;
    std::shared_ptr<detail::ChannelHub> hub_;
    Page page_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> root_contexts_;
    Timings timings_;
    std::unique_ptr<detail::EditWriter> edits_;
    std::unique_ptr<detail::Reconciler> tree_;

    std::uint64_t last_seq_ = 0;
    bool mounted_ = false;
    bool flushing_ = false;
    std::shared_ptr<bool> flush_posted_;  // a pending posted flush, cleared when it runs
    std::shared_ptr<bool> alive_;

    std::vector<std::weak_ptr<detail::Instance>> dirty_;
    std::vector<std::weak_ptr<detail::Effect>> dirty_effects_;
    std::uint64_t effect_serial_ = 0;
    std::size_t last_batch_edits_ = 0;
};

}  // namespace platform::webui
