/*
 * Starts scripts in the page and hands the JSON messages they send back to a waiting coroutine.
 * Page::open registers a state under a new id in the shared ChannelHub and sends the code;
 * ChannelHub::deliver queues messages in that state, and recv() takes them out or suspends until
 * the hub wakes it. Channels hold the hub weakly, so a lost hub or an erased id ends recv() with a
 * reason.
 */
#include "platform/webui/page.hpp"

#include "platform/json/print.hpp"
#include "platform/webui/page_hub.hpp"

namespace platform::webui {

using json = nlohmann::json;

std::string js_literal(const json& v) { return platform::json::to_script(v); }

void Page::run(std::string code) {
    if (hub_) hub_->emit(json{{"t", "run"}, {"js", std::move(code)}});
}

Channel Page::open(std::string code) {
    if (!hub_) return Channel();
    std::uint64_t id = hub_->next++;
    auto& st = hub_->channels[id];
    // A session that is going away emits nothing, so the failure is set up front and recv()
    // returns it instead of waiting.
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
            // The waiter is woken while its state still exists; once resumed it finds no entry and
            // reports a closed channel.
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
    // Queued messages come out before the failure: with two queued, the third recv() tells why the
    // channel ended.
    if (!st.queue.empty()) {
        json m = std::move(st.queue.front());
        st.queue.pop_front();
        return m;
    }
    return std::unexpected(st.failure.value_or("the channel is closed"));
}

}  // namespace platform::webui
