#pragma once
// Watch<T>: a channel that holds only the latest value, guarded by a lock. Any thread may set it;
// a task waits for a newer value with `co_await receiver.changed()`.
//
//   Watch<int> progress(0);
//   auto rx = progress.subscribe();
//   // worker thread: progress.set(40);
//   for (;;) { bool more = co_await rx.changed(); if (!more) break; show(rx.get()); }

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runtime/task.hpp"

namespace platform::runtime {

template <class T>
class Watch {
    struct Waiter {
        Executor* ex;
        std::shared_ptr<detail::Wakeup> wake;
    };
    struct State {
        std::mutex mutex;
        T value;
        std::uint64_t version = 0;
        bool closed = false;
        std::vector<Waiter> waiters;
        explicit State(T v) : value(std::move(v)) {}
        void wake_all() {
            for (auto& w : waiters) w.ex->post([wk = w.wake] { wk->fire(); });
            waiters.clear();
        }
    };

public:
    explicit Watch(T initial = T{}) : s_(std::make_shared<State>(std::move(initial))) {}

    // Replaces the value (even with an equal one) and wakes every waiting receiver.
    void set(T v) {
        std::lock_guard lock(s_->mutex);
        s_->value = std::move(v);
        ++s_->version;
        s_->wake_all();
    }
    // Ends the channel: waiting receivers wake and changed() then gives false.
    void close() {
        std::lock_guard lock(s_->mutex);
        s_->closed = true;
        s_->wake_all();
    }
    T get() const {
        std::lock_guard lock(s_->mutex);
        return s_->value;
    }
    std::uint64_t version() const {
        std::lock_guard lock(s_->mutex);
        return s_->version;
    }

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<State> s) : s_(std::move(s)) {
            std::lock_guard lock(s_->mutex);
            seen_ = s_->version;
        }
        T get() const {
            std::lock_guard lock(s_->mutex);
            return s_->value;
        }

        class Awaiter {
        public:
            explicit Awaiter(Receiver& r) : r_(r) {}
            Awaiter(const Awaiter&) = delete;
            ~Awaiter() {
                if (!w_) return;
                w_->armed = false;
                std::lock_guard lock(r_.s_->mutex);
                auto& ws = r_.s_->waiters;
                ws.erase(std::remove_if(ws.begin(), ws.end(), [&](const Waiter& x) { return x.wake == w_; }),
                         ws.end());
            }
            bool await_ready() const {
                std::lock_guard lock(r_.s_->mutex);
                return r_.s_->version != r_.seen_ || r_.s_->closed;
            }
            template <class P>
            bool await_suspend(std::coroutine_handle<P> h) {
                Executor& ex = detail::executor_of(h);
                std::lock_guard lock(r_.s_->mutex);
                if (r_.s_->version != r_.seen_ || r_.s_->closed) return false;
                w_ = std::make_shared<detail::Wakeup>();
                w_->handle = h;
                w_->armed = true;
                r_.s_->waiters.push_back(Waiter{&ex, w_});
                return true;
            }
            // True when a newer value is there; false when the channel was closed.
            bool await_resume() {
                std::lock_guard lock(r_.s_->mutex);
                if (r_.s_->version != r_.seen_) {
                    r_.seen_ = r_.s_->version;
                    return true;
                }
                return false;
            }

        private:
            Receiver& r_;
            std::shared_ptr<detail::Wakeup> w_;
        };

        Awaiter changed() { return Awaiter(*this); }

    private:
        std::shared_ptr<State> s_;
        std::uint64_t seen_ = 0;
    };

    Receiver subscribe() const { return Receiver(s_); }

private:
    std::shared_ptr<State> s_;
};

}  // namespace platform::runtime
