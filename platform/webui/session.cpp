#include "platform/webui/session.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "platform/webui/edits.hpp"
#include "platform/webui/mounted.hpp"
#include "platform/webui/page_hub.hpp"
#include "platform/webui/reconciler.hpp"

namespace platform::webui {

using detail::Mounted;
using detail::NodeKind;
using json = nlohmann::json;

Session::Session(runtime::Executor& ex, Sink to_page, Node root)
    : ex_(ex), sink_(std::move(to_page)), root_node_(std::move(root)),
      hub_(std::make_shared<detail::ChannelHub>()), page_(hub_), edits_(std::make_unique<detail::EditWriter>()),
      tree_(std::make_unique<detail::Reconciler>(*this, *edits_, timings_)), alive_(std::make_shared<bool>(true)) {
    hub_->ex = &ex_;
    hub_->send = [this](std::string m) { sink_(std::move(m)); };
    logger_ = [](const std::string& line) { std::fprintf(stderr, "corvelo: ui: %s\n", line.c_str()); };
}

Session::~Session() {
    // Page handles can keep the hub alive after the session, and its send callback captures this.
    // Setting quiet first stops channels closed during the unmount, and later calls, from using
    // the sink.
    hub_->quiet = true;
    alive_.reset();
    tree_->unmount_all();
    // Comes after the unmount, so it reaches the channels still open elsewhere and wakes their
    // waiters with the reason.
    hub_->fail_all("the page went away");
}

void Session::log(const std::string& line) const {
    if (logger_) logger_(line);
}

std::shared_ptr<void> Session::root_context(std::type_index t) const {
    auto it = root_contexts_.find(t);
    return it == root_contexts_.end() ? nullptr : it->second;
}

// ---- receive ----

void Session::receive(std::string_view message) {
    json m = json::parse(message, nullptr, false);
    if (m.is_discarded() || !m.is_object() || !m.contains("t") || !m["t"].is_string()) {
        log("ignored a page message that is not a JSON object with a kind");
        return;
    }
    const std::string t = m["t"];
    if (t == "ready") {
        if (!mounted_) {
            mount_root();
            return;
        }
        // The page was loaded again: it lost its nodes and scripts. Send the whole tree again.
        last_seq_ = 0;
        hub_->fail_all(std::string(kPageReloaded));
        tree_->replay();
        send_batch(true);
        return;
    }
    if (t == "ev") {
        handle_event(m);
        return;
    }
    if (t == "ch") {
        if (m.contains("ch") && m["ch"].is_number_unsigned()) hub_->deliver(m["ch"].get<std::uint64_t>(), m.value("msg", json()));
        return;
    }
    log("ignored a page message of unknown kind " + t);
}

void Session::mount_root() {
    // Set before mounting, because schedule() and flush() do nothing while it is false.
    mounted_ = true;
    tree_->mount_root(root_node_);
    // The first batch goes out even when the tree is empty: the page waits for it.
    send_batch(true);
    flush();
}

void Session::handle_event(const json& m) {
    // Renders the host asked for run first, so the event meets the handlers of the tree as the
    // host last changed it (an editor whose line took another id writes that line). Their
    // batch carries the seq before this event's: the page keeps its newer text.
    if (!dirty_.empty() || !dirty_effects_.empty()) flush();
    std::uint64_t seq = m.contains("seq") && m["seq"].is_number_unsigned() ? m["seq"].get<std::uint64_t>() : 0;
    last_seq_ = std::max(last_seq_, seq);
    if (!mounted_) return;
    const std::string type = m.contains("type") && m["type"].is_string() ? m["type"].get<std::string>() : std::string();
    EventType et;
    if (type == "click") et = EventType::Click;
    else if (type == "input") et = EventType::Input;
    else if (type == "change") et = EventType::Change;
    else return;
    std::uint64_t id = m.contains("id") && m["id"].is_number_unsigned() ? m["id"].get<std::uint64_t>() : 0;
    Mounted* target = id > 0 ? tree_->element(id) : nullptr;
    if (!target) return;  // removed before the event arrived
    Event ev;
    ev.type = et;
    ev.target = id;
    if (m.contains("value") && m["value"].is_string()) {
        ev.value = m["value"].get<std::string>();
        if (et != EventType::Click) {
            // The page now holds this value: a render giving the same value sends nothing.
            bool found = false;
            for (auto& [k, v] : target->props)
                if (k == "value") {
                    v = ev.value;
                    found = true;
                }
            if (!found) target->props.emplace_back("value", ev.value);
        }
    }
    for (Mounted* n = target; n && !ev.stopped; n = n->parent) {
        if (n->kind != NodeKind::Element || !n->data) continue;
        // Keep the description alive: a handler may not re-render, but be safe.
        auto data = n->data;
        for (auto& [t2, h] : data->handlers) {
            if (t2 != et) continue;
            try {
                h(ev);
            } catch (const std::exception& e) {
                log(fmt::format("{} handler failed: {}", type, e.what()));
            }
        }
    }
    flush();
}

// ---- schedule and flush ----

void Session::mark_dirty(std::shared_ptr<detail::Instance> inst) {
    dirty_.push_back(std::move(inst));
    schedule();
}

void Session::mark_dirty(std::shared_ptr<detail::Effect> effect) {
    dirty_effects_.push_back(std::move(effect));
    schedule();
}

void Session::schedule() {
    // A running flush picks up new work itself, and one posted flush serves any number of changes.
    if (flushing_ || flush_posted_ || !mounted_) return;
    flush_posted_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    ex_.post([this, alive] {
        // The session may be destroyed before the executor gets here, so this comes before any use
        // of its members.
        if (!alive.lock()) return;
        // Cleared before flushing, so work left over at the end can post another flush.
        flush_posted_.reset();
        flush();
    });
}

void Session::flush() {
    if (flushing_ || !mounted_) return;
    flushing_ = true;
    // If an effect changes state in the first round, the second round renders and sends it, then
    // stops if nothing else is dirty. Each batch goes out before the effects run.
    for (int round = 0; round < 32; ++round) {
        render_dirty();
        send_batch(false);
        run_effects();
        if (dirty_.empty() && dirty_effects_.empty()) break;
    }
    // Must be reset before schedule(), which returns at once during a flush.
    flushing_ = false;
    // Effects that keep dirtying each other: carry on later instead of starving the loop.
    if (!dirty_.empty() || !dirty_effects_.empty()) schedule();
}

void Session::render_dirty() {
    if (dirty_.empty()) return;
    // Holds the instances by shared pointer, so one that is unmounted by an earlier render can
    // still be checked below.
    std::vector<std::shared_ptr<detail::Instance>> live;
    for (auto& w : dirty_)
        if (auto i = w.lock(); i && i->alive && i->dirty) live.push_back(std::move(i));
    dirty_.clear();
    // Parents go first: if depths 1 and 3 are both dirty, rendering the outer one may already
    // render or remove the inner one, which is then skipped.
    std::stable_sort(live.begin(), live.end(), [](auto& a, auto& b) { return a->depth < b->depth; });
    for (auto& inst : live) {
        if (!inst->alive || !inst->dirty) continue;  // rendered by its parent meanwhile, or removed
        tree_->render_again(*inst);
    }
}

void Session::send_batch(bool even_empty) {
    if (edits_->count() == 0 && !even_empty) return;
    const auto start = std::chrono::steady_clock::now();
    // The count is read before take_batch() hands the edits over.
    last_batch_edits_ = edits_->count();
    std::string msg = edits_->take_batch(last_seq_);
    ++timings_.batches;
    timings_.edits += last_batch_edits_;
    timings_.bytes += msg.size();
    if (!hub_->quiet) sink_(std::move(msg));
    timings_.batch += std::chrono::steady_clock::now() - start;
}

Session::Timings Session::Timings::operator-(const Timings& e) const {
    return Timings{render - e.render, diff - e.diff, batch - e.batch, renders - e.renders,
                   batches - e.batches, edits - e.edits, bytes - e.bytes};
}

// ---- effects ----

void Session::run_effects() {
    if (dirty_effects_.empty()) return;
    std::vector<std::shared_ptr<detail::Effect>> live;
    for (auto& w : dirty_effects_)
        if (auto e = w.lock(); e && e->alive && e->dirty) live.push_back(std::move(e));
    dirty_effects_.clear();
    // Effects run in order of their serial numbers, whatever order they were marked in.
    std::sort(live.begin(), live.end(), [](auto& a, auto& b) { return a->serial < b->serial; });
    for (auto& e : live) {
        // An effect run earlier in this loop may have ended this one.
        if (!e->alive || !e->dirty) continue;
        // Cleared before the call, so an effect that changes something it depends on can be queued
        // for the next round.
        e->dirty = false;
        detail::ObserverRun run(e.get());
        try {
            e->fn();
        } catch (const std::exception& ex) {
            log(fmt::format("effect failed: {}", ex.what()));
        }
    }
}

}  // namespace platform::webui
