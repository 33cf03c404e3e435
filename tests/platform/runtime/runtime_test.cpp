/*
 * Exercises coroutine tasks, timers, blocking jobs and watched values, mostly on a VirtualExecutor
 * whose time the tests move with advance(). spawn() only queues a task; run_until_idle() or
 * advance() then carries it to its next suspension, and dropping the returned handle destroys it
 * there. Results that come from other threads are awaited with run_until(), since moving virtual
 * time does not make a real thread finish. The last two tests leave the virtual executor and check
 * the shared Clock and block_on() in real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/blocking.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/task.hpp"
#include "platform/runtime/watch.hpp"

using namespace platform::runtime;
using namespace std::chrono_literals;

TEST(VirtualExecutor, TimersFireInDueOrderAtTheirOwnTime) {
    VirtualExecutor ex;
    const Instant t0 = ex.now();
    std::vector<std::pair<int, Duration>> fired;
    // The tag is captured by copy because it is a parameter that is gone when the timer fires; the
    // other captures refer to locals of the test that outlive the timers.
    auto at = [&](Duration d, int tag) { ex.add_timer(t0 + d, [&, tag] { fired.emplace_back(tag, ex.now() - t0); }); };
    at(30ms, 3);
    at(10ms, 1);
    at(30ms, 4);  // same instant: after the one added first
    at(20ms, 2);
    // A cancelled timer must leave no trace: tag 99 is missing from the expected list.
    TimerId gone = ex.add_timer(t0 + 15ms, [&] { fired.emplace_back(99, 0ms); });
    ex.cancel_timer(gone);
    ex.advance(25ms);
    ASSERT_EQ(fired.size(), 2u);
    // This moves from 25 ms to 125 ms in one go, yet the two timers due at 30 ms must see 30 ms as
    // the current time, not 125.
    ex.advance(100ms);
    std::vector<std::pair<int, Duration>> want{{1, 10ms}, {2, 20ms}, {3, 30ms}, {4, 30ms}};
    EXPECT_EQ(fired, want);
    EXPECT_EQ(ex.now() - t0, 125ms);
    EXPECT_EQ(ex.pending_timers(), 0u);
}

namespace {

Task<int> add_later(int a, int b) {
    co_await sleep(5ms);
    co_return a + b;
}

// Throws after a suspension, so the exception has to travel through the executor's resumption to
// whoever awaits the task.
Task<int> fails() {
    co_await sleep(1ms);
    throw std::runtime_error("the disk is gone");
}

// Runs for 6 ms of virtual time: 5 in add_later and then 1 in fails. The log is held by reference
// and must outlive the task.
Task<void> chain(std::vector<std::string>& log) {
    int v = co_await add_later(20, 22);
    log.push_back("sum " + std::to_string(v));
    try {
        co_await fails();
    } catch (const std::exception& e) {
        log.push_back(std::string("caught ") + e.what());
    }
}

// Counts destructions, which shows whether the locals of a suspended coroutine were really
// released.
struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

Task<void> sleeper(int& resumed, int& destroyed) {
    Guard g{&destroyed};
    co_await sleep(1s);
    ++resumed;
}

}  // namespace

TEST(Task, StartsOnTheExecutorChainsValuesAndFailures) {
    VirtualExecutor ex;
    std::vector<std::string> log;
    auto h = spawn(ex, chain(log));
    EXPECT_FALSE(h.done());  // never runs inline
    // Starts the task without moving time, so it stands in the 5 ms sleep and has logged nothing.
    ex.run_until_idle();
    EXPECT_TRUE(log.empty());
    ex.advance(5ms);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "sum 42");
    ex.advance(1ms);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "caught the disk is gone");
    EXPECT_TRUE(h.done());
    // The exception was caught inside chain, so the task itself counts as successful, unlike the
    // bare fails() below.
    EXPECT_FALSE(h.failed());

    auto f = spawn(ex, fails());
    ex.advance(1ms);
    EXPECT_TRUE(f.failed());
    EXPECT_EQ(f.error_message(), "the disk is gone");
}

TEST(Task, DroppingDestroysAtTheSuspensionPointAndCancelsItsTimer) {
    VirtualExecutor ex;
    int resumed = 0, destroyed = 0;
    {
        auto h = spawn(ex, sleeper(resumed, destroyed));
        ex.run_until_idle();
        EXPECT_EQ(ex.pending_timers(), 1u);
    }
    // Leaving the scope dropped the handle, which destroyed the coroutine together with its Guard
    // and withdrew the timer it slept on.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ex.pending_timers(), 0u);
    ex.advance(10s);
    EXPECT_EQ(resumed, 0);

    // Dropped before its first step: the queued start finds nothing to resume.
    {
        auto h = spawn(ex, sleeper(resumed, destroyed));
    }
    ex.advance(10s);
    EXPECT_EQ(resumed, 0);
    // Still 1: the body never began, so no second Guard was ever built.
    EXPECT_EQ(destroyed, 1);
}

TEST(Blocking, ValueFailureAndCancellation) {
    VirtualExecutor ex;
    auto ok = spawn_blocking([] { return std::string("done"); });
    auto bad = spawn_blocking([]() -> int { throw std::runtime_error("no network"); });
    auto nothing = spawn_blocking([] {});
    // The jobs may finish in any order on real threads, so the results are read only when all
    // three are done.
    ASSERT_TRUE(ex.run_until([&] { return ok.is_finished() && bad.is_finished() && nothing.is_finished(); }));
    EXPECT_EQ(ok.result().value(), "done");
    EXPECT_TRUE(bad.result().failed());
    EXPECT_EQ(bad.result().message(), "no network");
    EXPECT_TRUE(nothing.result().has_value());
    EXPECT_GT(bad.id(), ok.id());  // jobs are numbered in the order they were made

    auto odd = spawn_blocking([]() -> int { throw 42; });  // a failure without text
    ASSERT_TRUE(ex.run_until([&] { return odd.is_finished(); }));
    EXPECT_TRUE(odd.result().failed());
    EXPECT_EQ(odd.result().message(), "");

    // The flag is shared with the job: it may still be spinning after the test returns.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto slow = spawn_blocking([release] {
        while (!*release) std::this_thread::sleep_for(1ms);
        return 1;
    });
    // Cancelling settles the handle at once although the job is still looping; the job ends only
    // when the flag is released below.
    slow.cancel();
    EXPECT_TRUE(slow.is_finished());
    EXPECT_TRUE(slow.result().cancelled());
    *release = true;
}

namespace {
using Flag = std::shared_ptr<std::atomic<bool>>;
Flag new_flag() { return std::make_shared<std::atomic<bool>>(false); }

// The flag is copied into the job, so it stays alive even if this coroutine is destroyed while the
// job runs. The log is touched only by the coroutine, never by the job.
Task<void> await_blocking(Flag release, std::vector<std::string>& log) {
    auto h = spawn_blocking([release] {
        while (!*release) std::this_thread::sleep_for(1ms);
        return 7;
    });
    auto r = co_await h;
    log.push_back(r.has_value() ? "value " + std::to_string(r.value()) : r.message());
}
}  // namespace

TEST(Blocking, ResultComesBackOnTheExecutorAndLateResultsOfDroppedTasksAreDiscarded) {
    VirtualExecutor ex;
    std::vector<std::string> log;
    Flag release = new_flag();
    auto h = spawn(ex, await_blocking(release, log));
    // Carries the task as far as its co_await; the job cannot finish before the flag is released.
    ex.run_until_idle();
    const auto me = std::this_thread::get_id();
    *release = true;
    ASSERT_TRUE(ex.run_until([&] { return h.done(); }));
    EXPECT_EQ(std::this_thread::get_id(), me);
    EXPECT_EQ(log, std::vector<std::string>{"value 7"});

    Flag release2 = new_flag();
    log.clear();
    {
        auto dropped = spawn(ex, await_blocking(release2, log));
        ex.run_until_idle();
    }
    *release2 = true;
    // Gives the job, which looks at the flag about every millisecond, real time to end. Running
    // the executor afterwards would deliver a late result if one were still accepted, and the log
    // would not stay empty.
    std::this_thread::sleep_for(20ms);
    ex.run_until_idle();
    EXPECT_TRUE(log.empty());
}

namespace {
// Reads the value only after waking, so several writes between two wakes collapse into the last
// one. The loop ends when changed() yields false, which the test brings about with close().
Task<void> follow(Watch<int>::Receiver rx, std::vector<int>& seen) {
    for (;;) {
        bool more = co_await rx.changed();
        if (!more) break;
        seen.push_back(rx.get());
    }
}
}  // namespace

TEST(Watch, KeepsTheLatestValueAndWakesAcrossThreads) {
    VirtualExecutor ex;
    Watch<int> w(0);
    std::vector<int> seen;
    auto h = spawn(ex, follow(w.subscribe(), seen));
    // Lets the follower reach its first wait before anything is written.
    ex.run_until_idle();
    w.set(1);
    w.set(2);  // only the latest is seen
    ex.run_until_idle();
    EXPECT_EQ(seen, std::vector<int>{2});
    std::thread t([&] { w.set(3); });
    t.join();
    // The join has made sure that 3 is written; what remains is for the wake from the other thread
    // to arrive at this executor.
    ASSERT_TRUE(ex.run_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), 3);
    w.close();
    ex.run_until_idle();
    EXPECT_TRUE(h.done());
}

TEST(Clock, TestsCanFixAndMoveTheDay) {
    auto& c = Clock::get();
    // The clock is shared through get(), so the test has to end with reset(). Starting on 31 March
    // makes the 24 hours cross a month end, to 1 April.
    c.set_today(std::chrono::year(2026) / 3 / 31);
    EXPECT_EQ(c.today(), std::chrono::year(2026) / 3 / 31);
    c.advance(std::chrono::hours(24));
    EXPECT_EQ(c.today(), std::chrono::year(2026) / 4 / 1);
    c.reset();
    EXPECT_EQ(c.today(), Clock::local_date(std::chrono::system_clock::now()));
}

TEST(LoopExecutor, BlockOnRunsInRealTime) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(block_on(add_later(1, 2)), 3);
    // The lower bound shows that the 5 ms sleep was really waited out and not skipped as virtual
    // time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5ms);
    EXPECT_THROW(block_on(fails()), std::runtime_error);
}
