/*
 * Exercises GlibExecutor on GLib's default main context, without a running main loop. The tests
 * turn that context by hand on their own thread through spin_until and spin_for, so posted work
 * and timers have a chance to run only there. This lets a test check the state between queuing
 * something and its execution.
 */
#include "platform/gtk/glib_executor.hpp"

#include <glib.h>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/task.hpp"

namespace {

using namespace std::chrono_literals;
using platform::gtk::GlibExecutor;
namespace rt = platform::runtime;

// Iterates without blocking and sleeps 200 microseconds when nothing was ready. The limit turns a
// lost callback into a false result instead of a hang. The condition is tested first, so if it
// already holds, nothing is dispatched.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
    }
    return true;
}

// Keeps dispatching for the given time, to show that something does not happen. The extra second
// keeps the limit from ending the wait early.
void spin_for(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    spin_until([&] { return std::chrono::steady_clock::now() >= end; }, d + 1s);
}

// The inner post happens while 1 runs, when 2 is already queued, so 3 comes last.
TEST(GlibExecutor, PostedWorkRunsInOrderOnTheLoopNeverInline) {
    GlibExecutor ex;
    std::vector<int> order;
    ex.post([&] {
        order.push_back(1);
        ex.post([&] { order.push_back(3); });  // after what was already queued
    });
    ex.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(spin_until([&] { return order.size() == 3; }));
    EXPECT_THAT(order, testing::ElementsAre(1, 2, 3));
}

TEST(GlibExecutor, WorkPostedFromOtherThreadsRunsOnTheLoopThread) {
    GlibExecutor ex;
    const auto loop_thread = std::this_thread::get_id();
    std::atomic<int> ran{0};
    // A plain bool is enough as long as the callbacks run on the loop thread, which is what the
    // test expects; the counter is atomic. Four threads with 250 posts each make 1000.
    bool all_on_loop = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                ex.post([&] {
                    all_on_loop = all_on_loop && std::this_thread::get_id() == loop_thread;
                    ++ran;
                });
        });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(spin_until([&] { return ran == 1000; }));
    EXPECT_TRUE(all_on_loop);
}

// Five timers are added and one is cancelled, leaving four. One is due before it is added and
// fires first; the two due at 30 ms keep the order in which they were added.
TEST(GlibExecutor, TimersFireInDueOrderAndCancelledOnesNever) {
    GlibExecutor ex;
    std::vector<std::string> fired;
    const auto t0 = ex.now();
    ex.add_timer(t0 + 30ms, [&] { fired.push_back("30a"); });
    ex.add_timer(t0 + 10ms, [&] { fired.push_back("10"); });
    auto cancelled = ex.add_timer(t0 + 20ms, [&] { fired.push_back("20"); });
    ex.add_timer(t0 + 30ms, [&] { fired.push_back("30b"); });
    ex.add_timer(t0 - 5ms, [&] { fired.push_back("past"); });
    ex.cancel_timer(cancelled);
    ex.cancel_timer(9999);  // unknown ids are ignored
    EXPECT_EQ(ex.pending_timers(), 4u);
    EXPECT_TRUE(spin_until([&] { return fired.size() == 4; }));
    EXPECT_THAT(fired, testing::ElementsAre("past", "10", "30a", "30b"));
    EXPECT_GE(ex.now() - t0, 30ms);
    EXPECT_EQ(ex.pending_timers(), 0u);
}

TEST(GlibExecutor, ATimerMayCancelAnotherDueAtTheSameTime) {
    GlibExecutor ex;
    std::vector<int> fired;
    const auto due = ex.now() + 5ms;
    // Declared ahead of the first timer because its callback captures the id by reference; the id
    // is filled in before the loop turns.
    rt::TimerId second = 0;
    ex.add_timer(due, [&] {
        fired.push_back(1);
        ex.cancel_timer(second);
    });
    second = ex.add_timer(due, [&] { fired.push_back(2); });
    spin_for(40ms);
    EXPECT_THAT(fired, testing::ElementsAre(1));
}

// The executor is destroyed with one post and one timer still waiting. Spinning for 30 ms passes
// the timer's due time, so a source left behind would raise the count.
TEST(GlibExecutor, NothingRunsAfterTheExecutorIsGone) {
    int ran = 0;
    {
        GlibExecutor ex;
        ex.post([&] { ++ran; });
        ex.add_timer(ex.now() + 1ms, [&] { ++ran; });
    }
    spin_for(30ms);
    EXPECT_EQ(ran, 0);
}

rt::Task<int> slow_answer(std::vector<std::string>& log) {
    log.push_back("start");
    co_await rt::sleep(15ms);
    log.push_back("woke");
    co_return 42;
}

// Both references are used after the sleep, so log and result must outlive the task. The tests
// declare them before the handle, which is therefore destroyed first.
rt::Task<void> caller(std::vector<std::string>& log, int& result) {
    result = co_await slow_answer(log);
    log.push_back("done");
}

// The clock starts before the spawn, so the elapsed time covers the whole 15 ms sleep.
TEST(GlibExecutor, RunsTasksWithSleeps) {
    GlibExecutor ex;
    std::vector<std::string> log;
    int result = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto handle = rt::spawn(ex, caller(log, result));
    EXPECT_TRUE(log.empty()) << "a spawned task starts from the queue";
    EXPECT_TRUE(spin_until([&] { return log.size() == 3; }));
    EXPECT_THAT(log, testing::ElementsAre("start", "woke", "done"));
    EXPECT_EQ(result, 42);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 15ms);
}

// The handle leaves its scope while the task sleeps, and the pending count drops from 1 to 0. The
// 40 ms wait outlasts the 15 ms sleep, so a resumed task would have logged "woke".
TEST(GlibExecutor, DroppingASleepingTaskCancelsItsTimer) {
    GlibExecutor ex;
    std::vector<std::string> log;
    int result = 0;
    {
        auto handle = rt::spawn(ex, caller(log, result));
        spin_until([&] { return !log.empty(); });
        EXPECT_EQ(ex.pending_timers(), 1u);
    }
    EXPECT_EQ(ex.pending_timers(), 0u);
    spin_for(40ms);
    EXPECT_THAT(log, testing::ElementsAre("start"));
}

}  // namespace
