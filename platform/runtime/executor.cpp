/*
 * Runs posted functions and timers one at a time, in virtual or real time. Functions are taken out
 * under the lock but called after it is released, so they may post work or add and cancel timers
 * themselves. VirtualExecutor moves now_ by hand from one due time to the next, while LoopExecutor
 * sleeps until the next timer or post.
 */
#include "platform/runtime/executor.hpp"

#include <algorithm>
#include <optional>

namespace platform::runtime {

void QueueExecutor::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    posted_cv_.notify_all();
}

TimerId QueueExecutor::add_timer(Instant due, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    TimerId id = next_id_++;
    // Ids grow, so the (due, id) key sorts equal due times in the order they were added. due_of_
    // leads from an id back to that key for cancel_timer.
    timers_.emplace(std::make_pair(due, id), std::move(fn));
    due_of_.emplace(id, due);
    return id;
}

void QueueExecutor::cancel_timer(TimerId id) {
    std::lock_guard lock(mutex_);
    auto it = due_of_.find(id);
    if (it == due_of_.end()) return;
    timers_.erase({it->second, id});
    due_of_.erase(it);
}

std::size_t QueueExecutor::pending_timers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::size_t QueueExecutor::drain_posted() {
    std::size_t n = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return n;
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
        ++n;
    }
}

bool QueueExecutor::fire_one_due(Instant t) {
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty() || timers_.begin()->first.first > t) return false;
        auto it = timers_.begin();
        fn = std::move(it->second);
        // Erased first, since the id is read through the iterator that the next line invalidates.
        due_of_.erase(it->first.second);
        timers_.erase(it);
    }
    fn();
    return true;
}

std::optional<Instant> QueueExecutor::next_due() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

void QueueExecutor::wait_for_post(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    // The condition catches work posted before the wait began, as well as spurious wake-ups.
    posted_cv_.wait_until(lock, until, [&] { return !posted_.empty(); });
}

// Virtual time starts at an arbitrary, non-zero instant so that "time zero" is never special.
VirtualExecutor::VirtualExecutor() : now_(Instant{} + std::chrono::hours(1)) {}

std::size_t VirtualExecutor::run_until_idle() {
    std::size_t n = 0;
    for (;;) {
        std::size_t ran = drain_posted();
        // Fires a single timer per round, so the work it posts runs before the next timer due at
        // the same instant.
        if (fire_one_due(now_)) ++ran;
        n += ran;
        if (ran == 0) return n;
    }
}

void VirtualExecutor::advance(Duration d) {
    const Instant target = now_ + d;
    run_until_idle();
    for (;;) {
        // Read afresh each round, because a fired timer may add another. With timers at 10 and 30
        // ms, advance(20 ms) stops at 10, fires, and ends at 20; one added at 10 for 15 fires too.
        auto due = next_due();
        if (!due || *due > target) break;
        if (*due > now_) now_ = *due;
        run_until_idle();
    }
    now_ = target;
    run_until_idle();
}

bool VirtualExecutor::advance_to_next_timer() {
    run_until_idle();
    auto due = next_due();
    if (!due) return false;
    if (*due > now_) now_ = *due;
    run_until_idle();
    return true;
}

bool VirtualExecutor::run_until(const std::function<bool()>& pred, std::chrono::milliseconds real_timeout) {
    const auto deadline = std::chrono::steady_clock::now() + real_timeout;
    for (;;) {
        run_until_idle();
        if (pred()) return true;
        auto real_now = std::chrono::steady_clock::now();
        if (real_now >= deadline) return false;
        // pred may turn true without a post (a job finishing that nobody awaits): look often.
        wait_for_post(std::min(deadline, real_now + std::chrono::milliseconds(1)));
    }
}

void LoopExecutor::run_until(const std::function<bool()>& pred) {
    for (;;) {
        drain_posted();
        while (fire_one_due(now())) drain_posted();
        if (pred()) return;
        auto due = next_due();
        // The hour is only an upper bound on one sleep; the loop then looks again. A change in
        // pred is noticed after a post, a timer or this limit.
        auto until = due ? *due : now() + std::chrono::hours(1);
        wait_for_post(until);
    }
}

void LoopExecutor::run_for(Duration d) {
    const Instant end = now() + d;
    // The empty timer bounds the sleep in run_until, which could otherwise last well past end.
    add_timer(end, [] {});
    run_until([&] { return now() >= end; });
}

}  // namespace platform::runtime
