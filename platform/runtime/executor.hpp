#pragma once
// The executor that tasks, timers and blocking results run on.
//
// An executor owns one thread of work (the window's main loop, or the test's thread). Everything a
// task does between two suspension points runs there, one step at a time. The interface is kept
// small so that a GLib main loop fits behind it: `post` maps to an idle source attached to the
// loop's main context (g_main_context_invoke_full is thread-safe), timers map to timeout sources
// and `cancel_timer` to g_source_destroy.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform::runtime {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;
using TimerId = std::uint64_t;

class Executor {
public:
    virtual ~Executor() = default;

    // Queues fn to run on the executor's thread after the work already queued. Safe to call from
    // any thread: this is how a result computed elsewhere is brought back. Never runs fn inline.
    virtual void post(std::function<void()> fn) = 0;

    // The executor's monotonic time; virtual in tests. Executor thread only.
    virtual Instant now() const = 0;

    // Runs fn on the executor's thread once now() has reached due. Returns a non-zero id.
    // Timers due at the same instant fire in the order they were added. Executor thread only.
    virtual TimerId add_timer(Instant due, std::function<void()> fn) = 0;

    // After this returns the timer's fn never runs; unknown or fired ids are ignored.
    // Executor thread only.
    virtual void cancel_timer(TimerId id) = 0;
};

// Shared machinery of the two executors below: a locked queue of posted work and an ordered
// set of timers.
class QueueExecutor : public Executor {
public:
    void post(std::function<void()> fn) override;
    TimerId add_timer(Instant due, std::function<void()> fn) override;
    void cancel_timer(TimerId id) override;

    // Number of timers not yet fired or cancelled.
    std::size_t pending_timers() const;

protected:
    // Runs everything posted so far, including work posted while running. Returns how many ran.
    std::size_t drain_posted();
    // Fires the earliest timer due at or before t, if any.
    bool fire_one_due(Instant t);
    std::optional<Instant> next_due() const;
    // Blocks the calling thread until something is posted or until the real time `until`.
    void wait_for_post(std::chrono::steady_clock::time_point until);

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_cv_;
    std::deque<std::function<void()>> posted_;
    std::map<std::pair<Instant, TimerId>, std::function<void()>> timers_;
    std::unordered_map<TimerId, Instant> due_of_;
    TimerId next_id_ = 1;
};

// Virtual time for tests: time stands still until the test advances it, and then every timer
// fires at its own due time, in due order, with posted work run in between. Deterministic.
class VirtualExecutor final : public QueueExecutor {
public:
    VirtualExecutor();
    Instant now() const override { return now_; }

    // Runs posted work and timers already due until nothing is left to do at the current time.
    std::size_t run_until_idle();
    // Moves time forward by d, firing timers as their due times are reached.
    void advance(Duration d);
    // Advances to the earliest pending timer and fires it (with what follows at that instant).
    // Returns false when no timer is pending.
    bool advance_to_next_timer();
    // For work finishing on other threads (the blocking pool): runs until pred() holds, waiting
    // in real time for posts, at most `real_timeout`. Virtual time does not move. Returns pred().
    bool run_until(const std::function<bool()>& pred,
                   std::chrono::milliseconds real_timeout = std::chrono::seconds(10));

private:
    Instant now_;
};

// Real time on the calling thread: for code that needs tasks outside a window (and tests of
// real waiting). run_until blocks, sleeping until the next timer or post.
class LoopExecutor final : public QueueExecutor {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    void run_until(const std::function<bool()>& pred);
    void run_for(Duration d);
};

}  // namespace platform::runtime
