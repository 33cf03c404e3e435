/*
 * Keeps a component's state between renders in a list of slots on its instance, matched by call
 * order through an index in the Scope. Effects queue themselves on the session when marked dirty;
 * tasks are owned by their slot, together with the closures that made them. A Tasks handle refers
 * to its list weakly, so a handler that keeps one does not keep the work alive.
 */
#include "platform/webui/hooks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/webui/mounted.hpp"
#include "platform/webui/session.hpp"

namespace platform::webui {

Page& Scope::page() const { return session_->page(); }
runtime::Executor& Scope::executor() const { return session_->executor(); }

// Null past the last slot tells hook() to make one: the first render fills the list and later
// renders walk it again.
detail::HookBase* Scope::next_slot() {
    auto& hooks = inst_->hooks;
    if (index_ < hooks.size()) return hooks[index_++].get();
    return nullptr;
}

void Scope::put_slot(std::unique_ptr<detail::HookBase> h) {
    inst_->hooks.push_back(std::move(h));
    index_ = inst_->hooks.size();
}

void Scope::provide(std::type_index t, std::shared_ptr<void> v) {
    for (auto& [k, p] : inst_->contexts)
        if (k == t) {
            // A second value of the same type replaces the first, so an instance holds one entry
            // per type.
            p = std::move(v);
            return;
        }
    inst_->contexts.emplace_back(t, std::move(v));
}

std::shared_ptr<void> Scope::find_context(std::type_index t) const {
    // The search starts at the instance itself, so a component also finds what it provided.
    for (const detail::Instance* i = inst_; i; i = i->parent)
        for (const auto& [k, p] : i->contexts)
            if (k == t) return p;
    return session_->root_context(t);
}

void detail::Effect::mark_dirty() {
    // Several writes queue the effect once while dirty is set, and an effect whose slot has gone
    // is not queued again.
    if (dirty || !alive) return;
    dirty = true;
    session->mark_dirty(std::static_pointer_cast<Effect>(shared_from_this()));
}

namespace {

struct EffectHook : detail::HookBase {
    std::shared_ptr<detail::Effect> effect;
    ~EffectHook() override {
        // mark_dirty hands the session a shared pointer, so the effect can outlast its slot; this
        // flag stops further queuing.
        if (effect) effect->alive = false;
    }
};

struct TaskHook : detail::HookBase {
    // The closure that made the task stays alive with it: a coroutine lambda's captures live in
    // the closure, not in the coroutine frame.
    std::function<runtime::Task<void>()> make;
    // Declared after make and so destroyed before it, while the captures the frame may use still
    // exist.
    runtime::TaskHandle<void> handle;
};

// `type` names the component in the log, looked up only when a task fails. A task whose
// component has gone fails unlogged: its session may have gone with it.
runtime::Task<void> guarded(runtime::Task<void> t, std::weak_ptr<bool> alive, Session* s, const void* type) {
    try {
        co_await std::move(t);
    } catch (const std::exception& e) {
        if (alive.lock())
            s->log(fmt::format("task of {} failed: {}", detail::ComponentDef::component_name(type), e.what()));
    } catch (...) {
        if (alive.lock()) s->log(fmt::format("task of {} failed", detail::ComponentDef::component_name(type)));
    }
}

}  // namespace

struct Tasks::List {
    struct Entry {
        std::function<runtime::Task<void>()> make;  // first: outlives its task
        runtime::TaskHandle<void> handle;
    };
    Session* session = nullptr;
    const void* type = nullptr;  // the owning component's
    std::vector<std::unique_ptr<Entry>> entries;  // entries never move: frames point into closures
};

namespace {
struct TasksHook : detail::HookBase {
    std::shared_ptr<Tasks::List> list;
};
}  // namespace

Tasks use_tasks(Scope& cx) {
    auto& h = cx.hook<TasksHook>([&] {
        auto out = std::make_unique<TasksHook>();
        out->list = std::make_shared<Tasks::List>();
        out->list->session = &cx.session();
        out->list->type = cx.instance().node->comp->type;
        return out;
    });
    return Tasks(h.list);
}

Page Tasks::page() const {
    auto l = list_.lock();
    return l ? l->session->page() : Page();  // the list lives no longer than its session
}

void Tasks::spawn_fn(std::function<runtime::Task<void>()> make) const {
    auto l = list_.lock();
    if (!l) return;
    // Finished entries are dropped here, not when they end, so a closure may linger until the next
    // spawn.
    std::erase_if(l->entries, [](const auto& e) { return e->handle.done(); });
    auto e = std::make_unique<List::Entry>();
    e->make = std::move(make);
    // make is called in its final place inside the entry, since the coroutine may refer to
    // captures there; moving the unique_ptr afterwards leaves that address unchanged.
    e->handle = runtime::spawn(l->session->executor(), guarded(e->make(), l->session->alive_token(), l->session, l->type));
    l->entries.push_back(std::move(e));
}

std::size_t Tasks::running() const {
    auto l = list_.lock();
    if (!l) return 0;
    return std::size_t(std::count_if(l->entries.begin(), l->entries.end(), [](const auto& e) { return !e->handle.done(); }));
}

void Scope::add_effect(std::function<void()> fn) {
    bool first = false;
    auto& h = hook<EffectHook>([&] {
        first = true;
        auto e = std::make_shared<detail::Effect>();
        e->session = session_;
        e->serial = session_->next_effect_serial();
        e->fn = fn;
        auto out = std::make_unique<EffectHook>();
        out->effect = e;
        return out;
    });
    // The first render queues the effect. A later one just swaps in the new closure, which then
    // waits for a write to a signal the effect read.
    if (first) h.effect->mark_dirty();
    else h.effect->fn = std::move(fn);
}

void Scope::add_task(std::function<runtime::Task<void>()> make) {
    // On later renders the slot exists and the new closure is dropped, so the task keeps the
    // captures of the first render.
    hook<TaskHook>([&] {
        auto h = std::make_unique<TaskHook>();
        h->make = std::move(make);
        h->handle = runtime::spawn(session_->executor(), guarded(h->make(), session_->alive_token(), session_,
                                                                 inst_->node->comp->type));
        return h;
    });
}

}  // namespace platform::webui
