#include "platform/webui/session.hpp"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace platform::webui {

using detail::Mounted;
using detail::NodeData;
using detail::NodeKind;
using json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

namespace {
// Times one stretch of tree work; the renders inside it count as render time, the rest as diff.
struct TreeWork {
    explicit TreeWork(Session::Timings& timings) : t(timings), rendered_before(timings.render) {}
    Session::Timings& t;
    std::chrono::nanoseconds rendered_before;
    SteadyClock::time_point start = SteadyClock::now();
    ~TreeWork() { t.diff += (SteadyClock::now() - start) - (t.render - rendered_before); }
};
}  // namespace

namespace detail {

// The mounted form of a node: what the page holds, plus the component instances.
struct Mounted {
    NodeKind kind = NodeKind::Empty;
    bool has_key = false;
    bool dirty = false;           // a component's instance.dirty, kept here to spare a memory load
    std::string key;
    const void* type = nullptr;   // a component's type
    std::shared_ptr<NodeData> data;  // the description last applied (text, tag, attributes)
    Mounted* parent = nullptr;
    Instance* owner = nullptr;    // the instance whose render produced this node
    std::uint32_t index = 0;      // position among the parent's children
    std::uint64_t id = 0;         // page node id of a text or element
    // Properties as the page holds them: the values sent, and values reported by input events.
    std::vector<std::pair<std::string, PropValue>> props;
    std::vector<std::unique_ptr<Mounted>> children;  // a component has exactly one
    std::shared_ptr<ComponentDef> comp;            // a component's type and current props
    std::shared_ptr<Instance> inst;
};

struct Instance : Observer {
    Session* session = nullptr;
    Instance* parent = nullptr;
    std::size_t depth = 0;
    Mounted* node = nullptr;
    bool dirty = false;
    std::vector<std::unique_ptr<HookBase>> hooks;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> contexts;

    void mark_dirty() override {
        if (dirty || !alive) return;
        dirty = true;
        if (node) node->dirty = true;
        session->dirty_.push_back(std::static_pointer_cast<Instance>(shared_from_this()));
        session->schedule();
    }
};

struct ChannelHub {
    struct State {
        std::deque<json> queue;
        std::optional<std::string> failure;
        std::shared_ptr<runtime::detail::Wakeup> waiter;
    };
    runtime::Executor* ex = nullptr;
    std::function<void(std::string)> send;
    bool quiet = false;  // set while the session goes away: nothing more reaches the page
    std::uint64_t next = 1;
    std::unordered_map<std::uint64_t, State> channels;

    void emit(const json& m) {
        if (!quiet && send) send(m.dump(-1, ' ', false, json::error_handler_t::replace));
    }
    void wake(State& st) {
        if (!st.waiter) return;
        auto w = std::move(st.waiter);
        ex->post([w] { w->fire(); });
    }
    void deliver(std::uint64_t ch, json msg) {
        auto it = channels.find(ch);
        if (it == channels.end()) return;  // closed here: late messages are dropped
        it->second.queue.push_back(std::move(msg));
        wake(it->second);
    }
    void fail_all(const std::string& why) {
        for (auto& [id, st] : channels) {
            if (!st.failure) st.failure = why;
            wake(st);
        }
    }
};

}  // namespace detail

// ---- scripts ----

std::string js_literal(const json& v) {
    std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
    // Valid JSON, but not valid in older JavaScript string literals.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "\xE2\x80\xA8") == 0) { out += "\\u2028"; i += 2; }
        else if (s.compare(i, 3, "\xE2\x80\xA9") == 0) { out += "\\u2029"; i += 2; }
        else out += s[i];
    }
    return out;
}

void Page::run(std::string code) {
    if (hub_) hub_->emit(json{{"t", "run"}, {"js", std::move(code)}});
}

Channel Page::open(std::string code) {
    if (!hub_) return Channel();
    std::uint64_t id = hub_->next++;
    auto& st = hub_->channels[id];
    if (hub_->quiet) st.failure = "the page went away";
    hub_->emit(json{{"t", "open"}, {"ch", id}, {"js", std::move(code)}});
    return Channel(hub_, id);
}

Channel::Channel(Channel&& o) noexcept : hub_(std::move(o.hub_)), id_(std::exchange(o.id_, 0)) {}
Channel& Channel::operator=(Channel&& o) noexcept {
    if (this != &o) {
        close();
        hub_ = std::move(o.hub_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}
Channel::~Channel() { close(); }

void Channel::close() {
    if (!id_) return;
    if (auto hub = hub_.lock()) {
        auto it = hub->channels.find(id_);
        if (it != hub->channels.end()) {
            hub->wake(it->second);
            hub->channels.erase(it);
            hub->emit(json{{"t", "close"}, {"ch", id_}});
        }
    }
    id_ = 0;
}

Channel::RecvAwaiter::~RecvAwaiter() {
    if (!wake_) return;
    wake_->armed = false;
    if (auto hub = hub_.lock()) {
        auto it = hub->channels.find(id_);
        if (it != hub->channels.end() && it->second.waiter == wake_) it->second.waiter.reset();
    }
}

bool Channel::RecvAwaiter::await_ready() {
    auto hub = hub_.lock();
    if (!hub) return true;
    auto it = hub->channels.find(id_);
    return it == hub->channels.end() || !it->second.queue.empty() || it->second.failure;
}

void Channel::RecvAwaiter::suspend(std::coroutine_handle<> h) {
    wake_ = std::make_shared<runtime::detail::Wakeup>();
    wake_->handle = h;
    wake_->armed = true;
    hub_.lock()->channels[id_].waiter = wake_;
}

std::expected<json, std::string> Channel::RecvAwaiter::await_resume() {
    auto hub = hub_.lock();
    if (!hub) return std::unexpected(std::string("the page went away"));
    auto it = hub->channels.find(id_);
    if (it == hub->channels.end()) return std::unexpected(std::string("the channel is closed"));
    auto& st = it->second;
    if (!st.queue.empty()) {
        json m = std::move(st.queue.front());
        st.queue.pop_front();
        return m;
    }
    return std::unexpected(st.failure.value_or("the channel is closed"));
}

// ---- scope ----

Page& Scope::page() const { return session_->page(); }
runtime::Executor& Scope::executor() const { return session_->executor(); }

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
            p = std::move(v);
            return;
        }
    inst_->contexts.emplace_back(t, std::move(v));
}

std::shared_ptr<void> Scope::find_context(std::type_index t) const {
    for (const detail::Instance* i = inst_; i; i = i->parent)
        for (const auto& [k, p] : i->contexts)
            if (k == t) return p;
    auto it = session_->root_contexts_.find(t);
    return it == session_->root_contexts_.end() ? nullptr : it->second;
}

struct Session::Effect : detail::Observer {
    Session* session = nullptr;
    std::function<void()> fn;
    std::uint64_t serial = 0;
    bool dirty = false;
    void mark_dirty() override {
        if (dirty || !alive) return;
        dirty = true;
        session->dirty_effects_.push_back(std::static_pointer_cast<Effect>(shared_from_this()));
        session->schedule();
    }
};

namespace {

struct EffectHook : detail::HookBase {
    std::shared_ptr<Session::Effect> effect;
    ~EffectHook() override {
        if (effect) effect->alive = false;
    }
};

struct TaskHook : detail::HookBase {
    // The closure that made the task stays alive with it: a coroutine lambda's captures live in
    // the closure, not in the coroutine frame.
    std::function<runtime::Task<void>()> make;
    runtime::TaskHandle<void> handle;
};

// `type` names the component in the log, looked up only when a task fails.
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
    std::erase_if(l->entries, [](const auto& e) { return e->handle.done(); });
    auto e = std::make_unique<List::Entry>();
    e->make = std::move(make);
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
        auto e = std::make_shared<Session::Effect>();
        e->session = session_;
        e->serial = ++session_->effect_serial_;
        e->fn = fn;
        auto out = std::make_unique<EffectHook>();
        out->effect = e;
        return out;
    });
    if (first) h.effect->mark_dirty();
    else h.effect->fn = std::move(fn);
}

void Scope::add_task(std::function<runtime::Task<void>()> make) {
    hook<TaskHook>([&] {
        auto h = std::make_unique<TaskHook>();
        h->make = std::move(make);
        h->handle = runtime::spawn(session_->ex_, guarded(h->make(), session_->alive_, session_,
                                                          inst_->node->comp->type));
        return h;
    });
}

// ---- JSON text of edits ----

namespace {

void append_json_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 15];
                    } else {
                        out += char(c);
                    }
            }
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence passes through; anything else becomes U+FFFD, byte by byte.
        const auto seq = platform::text::decode_utf8(s, i);
        const std::size_t len = seq.length;
        if (!seq.valid) {
            out += platform::text::REPLACEMENT_CHARACTER;
            ++i;
            continue;
        }
        if (len == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
            out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
        } else {
            out.append(s.data() + i, len);
        }
        i += len;
    }
    out += '"';
}

}  // namespace

void Session::begin_edit() {
    if (edit_count_++) edits_ += ',';
}
void Session::edit_el(std::uint64_t id, const std::string& tag, const std::string& ns) {
    begin_edit();
    if (ns.empty()) {
        fmt::format_to(std::back_inserter(edits_), "[\"el\",{},", id);
        append_json_string(edits_, tag);
    } else {
        fmt::format_to(std::back_inserter(edits_), "[\"ns\",{},", id);
        append_json_string(edits_, tag);
        edits_ += ',';
        append_json_string(edits_, ns);
    }
    edits_ += ']';
}
void Session::edit_tx(std::uint64_t id, const std::string& text) {
    begin_edit();
    fmt::format_to(std::back_inserter(edits_), "[\"tx\",{},", id);
    append_json_string(edits_, text);
    edits_ += ']';
}
void Session::edit_st(std::uint64_t id, const std::string& text) {
    begin_edit();
    fmt::format_to(std::back_inserter(edits_), "[\"st\",{},", id);
    append_json_string(edits_, text);
    edits_ += ']';
}
void Session::edit_at(std::uint64_t id, const std::string& name, const std::string& value) {
    begin_edit();
    fmt::format_to(std::back_inserter(edits_), "[\"at\",{},", id);
    append_json_string(edits_, name);
    edits_ += ',';
    append_json_string(edits_, value);
    edits_ += ']';
}
void Session::edit_ra(std::uint64_t id, const std::string& name) {
    begin_edit();
    fmt::format_to(std::back_inserter(edits_), "[\"ra\",{},", id);
    append_json_string(edits_, name);
    edits_ += ']';
}
void Session::edit_pr(std::uint64_t id, const std::string& name, const PropValue& v) {
    begin_edit();
    fmt::format_to(std::back_inserter(edits_), "[\"pr\",{},", id);
    append_json_string(edits_, name);
    edits_ += ',';
    if (auto* b = std::get_if<bool>(&v)) edits_ += *b ? "true" : "false";
    else append_json_string(edits_, std::get<std::string>(v));
    edits_ += ']';
}
void Session::edit_in(std::uint64_t parent, std::uint64_t id, std::uint64_t before) {
    begin_edit();
    fmt::format_to(std::back_inserter(edits_), "[\"in\",{},{},{}]", parent, id, before);
}
void Session::edit_rm(std::uint64_t id) {
    begin_edit();
    fmt::format_to(std::back_inserter(edits_), "[\"rm\",{}]", id);
}

void Session::emit_batch() { send_batch(false); }

void Session::send_batch(bool even_empty) {
    if (edit_count_ == 0 && !even_empty) return;
    const auto start = SteadyClock::now();
    std::string msg;
    msg.reserve(edits_.size() + 48);
    msg += fmt::format("{{\"t\":\"batch\",\"seq\":{},\"edits\":[", last_seq_);
    msg += edits_;
    msg += "]}";
    last_batch_edits_ = edit_count_;
    edits_.clear();
    edit_count_ = 0;
    ++batches_;
    ++timings_.batches;
    timings_.edits += last_batch_edits_;
    timings_.bytes += msg.size();
    if (!hub_->quiet) sink_(std::move(msg));
    timings_.batch += SteadyClock::now() - start;
}

Session::Timings Session::Timings::operator-(const Timings& e) const {
    return Timings{render - e.render, diff - e.diff, batch - e.batch, renders - e.renders,
                   batches - e.batches, edits - e.edits, bytes - e.bytes};
}

// ---- session ----

Session::Session(runtime::Executor& ex, Sink to_page, Node root)
    : ex_(ex), sink_(std::move(to_page)), root_node_(std::move(root)),
      hub_(std::make_shared<detail::ChannelHub>()), page_(hub_), alive_(std::make_shared<bool>(true)) {
    hub_->ex = &ex_;
    hub_->send = [this](std::string m) { sink_(std::move(m)); };
    logger_ = [](const std::string& line) { std::fprintf(stderr, "corvelo ui: %s\n", line.c_str()); };
}

Session::~Session() {
    hub_->quiet = true;
    alive_.reset();
    if (root_) unmount(*root_);
    root_.reset();
    hub_->fail_all("the page went away");
}

void Session::log(const std::string& line) const {
    if (logger_) logger_(line);
}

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
        hub_->fail_all("the page was reloaded");
        std::function<void(Mounted&)> replay = [&](Mounted& n) {
            switch (n.kind) {
                case NodeKind::Text: edit_tx(n.id, n.data->text); break;
                case NodeKind::Element:
                    edit_el(n.id, n.data->text, n.data->ns);
                    for (auto& [k, v] : n.data->attrs) edit_at(n.id, k, v);
                    for (auto& [k, v] : n.props) edit_pr(n.id, k, v);
                    for (auto& c : n.children) {
                        replay(*c);
                        insert_dom(*c, n.id, 0);
                    }
                    break;
                default:
                    for (auto& c : n.children) replay(*c);
            }
        };
        for (auto& c : root_->children) {
            replay(*c);
            insert_dom(*c, 0, 0);
        }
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
    mounted_ = true;
    auto d = std::make_shared<NodeData>();
    d->kind = NodeKind::Element;
    d->text = "div";
    root_ = std::make_unique<Mounted>();
    root_->data = d;
    root_->kind = NodeKind::Element;
    root_->id = 0;
    elements_.assign(1, root_.get());
    if (!root_node_.data) root_node_ = empty();
    {
        TreeWork timed(timings_);
        auto child = mount(root_node_, nullptr, root_.get());
        insert_dom(*child, 0, 0);
        root_->children.push_back(std::move(child));
    }
    // The first batch goes out even when the tree is empty: the page waits for it.
    send_batch(true);
    flush();
}

void Session::handle_event(const json& m) {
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
    Mounted* target = id > 0 && id < elements_.size() ? elements_[id] : nullptr;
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
        auto d = n->data;
        for (auto& [t2, h] : d->handlers) {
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

void Session::schedule() {
    if (flushing_ || flush_posted_ || !mounted_) return;
    flush_posted_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    ex_.post([this, alive] {
        if (!alive.lock()) return;
        flush_posted_.reset();
        flush();
    });
}

void Session::flush() {
    if (flushing_ || !mounted_) return;
    flushing_ = true;
    for (int round = 0; round < 32; ++round) {
        render_dirty();
        emit_batch();
        run_effects();
        if (dirty_.empty() && dirty_effects_.empty()) break;
    }
    flushing_ = false;
    // Effects that keep dirtying each other: carry on later instead of starving the loop.
    if (!dirty_.empty() || !dirty_effects_.empty()) schedule();
}

void Session::render_dirty() {
    if (dirty_.empty()) return;
    std::vector<std::shared_ptr<detail::Instance>> live;
    for (auto& w : dirty_)
        if (auto i = w.lock(); i && i->alive && i->dirty) live.push_back(std::move(i));
    dirty_.clear();
    std::stable_sort(live.begin(), live.end(), [](auto& a, auto& b) { return a->depth < b->depth; });
    TreeWork timed(timings_);
    for (auto& inst : live) {
        if (!inst->alive || !inst->dirty) continue;  // rendered by its parent meanwhile, or removed
        Mounted& m = *inst->node;
        render_component(m, parent_dom_of(m), dom_after(m), false);
    }
}

void Session::run_effects() {
    if (dirty_effects_.empty()) return;
    std::vector<std::shared_ptr<Effect>> live;
    for (auto& w : dirty_effects_)
        if (auto e = w.lock(); e && e->alive && e->dirty) live.push_back(std::move(e));
    dirty_effects_.clear();
    std::sort(live.begin(), live.end(), [](auto& a, auto& b) { return a->serial < b->serial; });
    for (auto& e : live) {
        if (!e->alive || !e->dirty) continue;
        e->dirty = false;
        detail::ObserverRun run(e.get());
        try {
            e->fn();
        } catch (const std::exception& ex) {
            log(fmt::format("effect failed: {}", ex.what()));
        }
    }
}

// ---- the tree ----

namespace {

bool compatible(const Mounted& a, const NodeData& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case NodeKind::Element: return a.data->text == b.text && a.data->ns == b.ns;
        case NodeKind::Component: return a.type == b.comp->type;
        default: return true;
    }
}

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

std::uint64_t Session::parent_dom_of(const Mounted& m) const {
    for (const Mounted* p = m.parent; p; p = p->parent)
        if (p->kind == NodeKind::Element) return p->id;
    return 0;
}

std::uint64_t Session::dom_after(const Mounted& m) const {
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

void Session::insert_dom(Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor) {
    switch (m.kind) {
        case NodeKind::Text:
        case NodeKind::Element: edit_in(parent_dom, m.id, anchor); break;
        case NodeKind::Empty: break;
        default: {
            std::vector<std::uint64_t> ids;
            top_dom(m, ids);
            for (auto id : ids) edit_in(parent_dom, id, anchor);
        }
    }
}

void Session::remove_dom(Mounted& m) {
    std::vector<std::uint64_t> ids;
    top_dom(m, ids);
    for (auto id : ids) edit_rm(id);
}

std::unique_ptr<Mounted> Session::mount(const Node& n, detail::Instance* owner, Mounted* parent) {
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
            m->id = next_id_++;
            edit_tx(m->id, d.text);
            break;
        case NodeKind::Element: {
            m->id = next_id_++;
            edit_el(m->id, d.text, d.ns);
            for (auto& [k, v] : d.attrs) edit_at(m->id, k, v);
            for (auto& [k, v] : d.props) edit_pr(m->id, k, v);
            m->props = d.props;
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
            m->comp = std::shared_ptr<detail::ComponentDef>(m->data, d.comp);
            m->type = d.comp->type;
            auto inst = std::make_shared<detail::Instance>();
            inst->session = this;
            inst->parent = owner;
            inst->depth = owner ? owner->depth + 1 : 0;
            inst->node = m.get();
            m->inst = std::move(inst);
            render_component(*m, 0, 0, true);
            break;
        }
    }
    return m;
}

Node Session::call_render(Mounted& m) {
    detail::Instance& inst = *m.inst;
    inst.dirty = false;
    m.dirty = false;
    ++renders_;
    ++timings_.renders;
    detail::ObserverRun run(&inst);
    Scope cx(this, &inst);
    const auto start = SteadyClock::now();
    struct Stop {
        Session::Timings& t;
        SteadyClock::time_point start;
        ~Stop() { t.render += SteadyClock::now() - start; }
    } stop{timings_, start};
    try {
        Node out = m.comp->render(cx);
        return out.data ? out : empty();
    } catch (const std::exception& e) {
        log(fmt::format("render of {} failed: {}", m.comp->name(), e.what()));
    } catch (...) {
        log(fmt::format("render of {} failed", m.comp->name()));
    }
    return empty();
}

void Session::render_component(Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor, bool first) {
    Node child = call_render(m);
    if (first) {
        auto cm = mount(child, m.inst.get(), &m);
        cm->index = 0;
        m.children.push_back(std::move(cm));
        return;
    }
    std::vector<Node> one{std::move(child)};
    patch_children(m, one, parent_dom, anchor);
}

void Session::unmount(Mounted& m) {
    for (auto& c : m.children) unmount(*c);
    if (m.kind == NodeKind::Element && m.id < elements_.size()) elements_[m.id] = nullptr;
    if (m.inst) {
        m.inst->alive = false;
        // Tasks are destroyed here, at their suspension points; effects stop.
        auto hooks = std::move(m.inst->hooks);
        hooks.clear();
        m.inst->contexts.clear();
        m.inst->node = nullptr;
    }
}

void Session::patch_element(Mounted& m, const NodeData& nd) {
    const auto& oa = m.data->attrs;
    const auto& na = nd.attrs;
    bool aligned = oa.size() == na.size();
    for (std::size_t i = 0; aligned && i < na.size(); ++i) aligned = oa[i].first == na[i].first;
    if (aligned) {
        for (std::size_t i = 0; i < na.size(); ++i)
            if (oa[i].second != na[i].second) edit_at(m.id, na[i].first, na[i].second);
    } else {
        for (auto& [k, v] : na) {
            auto it = std::find_if(oa.begin(), oa.end(), [&](auto& x) { return x.first == k; });
            if (it == oa.end() || it->second != v) edit_at(m.id, k, v);
        }
        for (auto& [k, v] : oa) {
            bool kept = std::any_of(na.begin(), na.end(), [&](auto& x) { return x.first == k; });
            if (!kept) edit_ra(m.id, k);
        }
    }
    for (auto& [k, v] : nd.props) {
        auto it = std::find_if(m.props.begin(), m.props.end(), [&](auto& x) { return x.first == k; });
        if (it == m.props.end()) {
            edit_pr(m.id, k, v);
            m.props.emplace_back(k, v);
        } else if (it->second != v) {
            edit_pr(m.id, k, v);
            it->second = v;
        }
    }
}

void Session::patch(Mounted& m, const Node& n, std::uint64_t parent_dom, std::uint64_t anchor) {
    const NodeData& nd = *n.data;
    switch (nd.kind) {
        case NodeKind::Empty: m.data = n.data; break;
        case NodeKind::Text:
            if (m.data->text != nd.text) edit_st(m.id, nd.text);
            m.data = n.data;
            break;
        case NodeKind::Element:
            patch_element(m, nd);
            m.data = n.data;
            patch_children(m, nd.children, m.id, 0);
            break;
        case NodeKind::Fragment:
            m.data = n.data;
            patch_children(m, nd.children, parent_dom, anchor);
            break;
        case NodeKind::Component: {
            bool same = m.comp->props_equal(*nd.comp);
            // Always take the newest props, so callbacks in them point at the newest closures.
            m.comp->take_props(*nd.comp);
            if (!same || m.inst->dirty) render_component(m, parent_dom, anchor, false);
            break;
        }
    }
}

void Session::patch_children(Mounted& m, const std::vector<Node>& news_in, std::uint64_t parent_dom,
                             std::uint64_t anchor) {
    auto& old = m.children;
    const std::size_t no = old.size(), nn = news_in.size();
    detail::Instance* owner = m.inst ? m.inst.get() : m.owner;
    // Missing descriptions count as empty nodes.
    const std::vector<Node>* news = &news_in;
    std::vector<Node> fixed;
    for (auto& n : news_in)
        if (!n.data) {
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

    std::vector<long> src(en - s, -1);
    if (en > s || eo > s) {
        std::vector<char> used(no, 0);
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
                std::size_t i = unkeyed_old[uj++];
                if (compatible(*old[i], nd)) {
                    src[k - s] = long(i);
                    used[i] = 1;
                }
            }
        }
        for (std::size_t i = s; i < eo; ++i)
            if (!used[i]) {
                remove_dom(*old[i]);
                unmount(*old[i]);
            }
    }
    std::vector<char> stay = longest_increasing(src);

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
            node = std::move(old[k >= en ? eo + (k - en) : k]);
            if (!skip(*node, n)) patch(*node, n, parent_dom, anchor_at(k));
        } else if (long i = src[k - s]; i >= 0) {
            node = std::move(old[std::size_t(i)]);
            if (!skip(*node, n)) patch(*node, n, parent_dom, anchor_at(k));
            if (!stay[k - s]) insert_dom(*node, parent_dom, anchor_at(k));
        } else {
            node = mount(n, owner, &m);
            insert_dom(*node, parent_dom, anchor_at(k));
        }
        next[k] = std::move(node);
    }
    for (std::size_t k = 0; k < nn; ++k) {
        next[k]->parent = &m;
        next[k]->index = std::uint32_t(k);
    }
    m.children = std::move(next);
}

}  // namespace platform::webui
