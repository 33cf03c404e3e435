#include "platform/gtk/glib_executor.hpp"

#include <glib.h>

#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform::gtk {

struct GlibExecutor::State {
    GMainContext* context = nullptr;
    std::mutex mutex;  // guards posted, idle_pending, alive
    std::deque<std::function<void()>> posted;
    bool idle_pending = false;
    bool alive = true;
    // Executor thread only.
    std::unordered_map<runtime::TimerId, GSource*> timers;
    runtime::TimerId next_timer = 1;
};

namespace {

using State = GlibExecutor::State;

// Holds the state alive for as long as a source refers to it.
struct Ref {
    std::shared_ptr<State> state;
};

void drop_ref(gpointer data) { delete static_cast<Ref*>(data); }

// Runs what was posted before this dispatch; work posted meanwhile gets a new idle source,
// so it runs after GTK had its turn.
gboolean run_posted(gpointer data) {
    auto& state = *static_cast<Ref*>(data)->state;
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(state.mutex);
        state.idle_pending = false;
        if (!state.alive) return G_SOURCE_REMOVE;
        batch.swap(state.posted);
    }
    for (auto& fn : batch) {
        {
            std::lock_guard lock(state.mutex);
            if (!state.alive) break;
        }
        fn();
    }
    return G_SOURCE_REMOVE;
}

struct TimerSource {
    GSource source;
    std::function<void()>* fn;
    runtime::TimerId id;
    State* state;
};

gboolean timer_dispatch(GSource* source, GSourceFunc, gpointer) {
    auto* timer = reinterpret_cast<TimerSource*>(source);
    auto fn = std::move(*timer->fn);
    State* state = timer->state;
    auto it = state->timers.find(timer->id);
    if (it != state->timers.end()) {
        state->timers.erase(it);
        g_source_unref(source);  // the map's reference; the context still holds its own
    }
    g_source_destroy(source);
    fn();
    return G_SOURCE_REMOVE;
}

void timer_finalize(GSource* source) { delete reinterpret_cast<TimerSource*>(source)->fn; }

GSourceFuncs timer_funcs = {nullptr, nullptr, timer_dispatch, timer_finalize, nullptr, nullptr};

}  // namespace

GlibExecutor::GlibExecutor(GMainContext* context) : state_(std::make_shared<State>()) {
    state_->context = context ? context : g_main_context_ref_thread_default();
    if (context) g_main_context_ref(context);
}

GlibExecutor::~GlibExecutor() {
    {
        std::lock_guard lock(state_->mutex);
        state_->alive = false;
        state_->posted.clear();
    }
    for (auto& [id, source] : state_->timers) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    state_->timers.clear();
    g_main_context_unref(state_->context);
}

void GlibExecutor::post(std::function<void()> fn) {
    bool schedule = false;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->alive) return;
        state_->posted.push_back(std::move(fn));
        if (!state_->idle_pending) {
            state_->idle_pending = true;
            schedule = true;
        }
    }
    if (schedule) {
        GSource* idle = g_idle_source_new();
        g_source_set_priority(idle, G_PRIORITY_DEFAULT);
        g_source_set_callback(idle, run_posted, new Ref{state_}, drop_ref);
        g_source_attach(idle, state_->context);  // thread-safe; wakes the loop
        g_source_unref(idle);
    }
}

runtime::Instant GlibExecutor::now() const { return std::chrono::steady_clock::now(); }

runtime::TimerId GlibExecutor::add_timer(runtime::Instant due, std::function<void()> fn) {
    GSource* source = g_source_new(&timer_funcs, sizeof(TimerSource));
    auto* timer = reinterpret_cast<TimerSource*>(source);
    timer->fn = new std::function<void()>(std::move(fn));
    timer->id = state_->next_timer++;
    timer->state = state_.get();
    // steady_clock and GLib's monotonic clock are both CLOCK_MONOTONIC; an exact ready time
    // keeps timers of the same due instant in the order they were added.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(due.time_since_epoch()).count();
    g_source_set_ready_time(source, us < 0 ? 0 : us);
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_attach(source, state_->context);
    state_->timers.emplace(timer->id, source);  // keeps our reference
    return timer->id;
}

void GlibExecutor::cancel_timer(runtime::TimerId id) {
    auto it = state_->timers.find(id);
    if (it == state_->timers.end()) return;
    GSource* source = it->second;
    state_->timers.erase(it);
    g_source_destroy(source);
    g_source_unref(source);
}

std::size_t GlibExecutor::pending_timers() const { return state_->timers.size(); }

}  // namespace platform::gtk
