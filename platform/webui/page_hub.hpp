#pragma once
// The page side of a session's scripts as the session and its Page handles share it: the
// sink for script messages and the state of each open channel.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/json/print.hpp"
#include "platform/runtime/executor.hpp"
#include "platform/runtime/task.hpp"

namespace platform::webui::detail {

struct ChannelHub {
    struct State {
        std::deque<nlohmann::json> queue;
        std::optional<std::string> failure;
        std::shared_ptr<runtime::detail::Wakeup> waiter;
    };
    runtime::Executor* ex = nullptr;
    std::function<void(std::string)> send;
    bool quiet = false;  // set while the session goes away: nothing more reaches the page
    std::uint64_t next = 1;
    std::unordered_map<std::uint64_t, State> channels;

    void emit(const nlohmann::json& m) {
        if (!quiet && send) send(platform::json::to_compact(m));
    }
    void wake(State& st) {
        if (!st.waiter) return;
        auto w = std::move(st.waiter);
        ex->post([w] { w->fire(); });
    }
    void deliver(std::uint64_t ch, nlohmann::json msg) {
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


}  // namespace platform::webui::detail
