#include "platform/webui/page.hpp"

#include "platform/webui/page_hub.hpp"

namespace platform::webui {

using json = nlohmann::json;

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

}  // namespace platform::webui
