/*
 * Runs jobs on background threads in two ways: a pool of workers sharing one queue, or a single
 * detached thread per lane. Both queue a job under a mutex, signal a condition variable and run
 * the job after releasing the lock. Pool jobs may overlap, while a lane's run one after another.
 */
#include "platform/runtime/blocking.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

namespace platform::runtime::detail {
namespace {

class Pool {
public:
    explicit Pool(unsigned n) {
        for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : workers_) t.join();
    }
    void submit(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                // The queue is empty here only once stop_ is set, so jobs queued before the stop
                // still run.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs unlocked, so other workers can take jobs meanwhile; an exception escaping the
            // job would end the process.
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

std::uint64_t next_job_number() {
    static std::atomic<std::uint64_t> counter{0};
    // The first number is 1, which leaves 0 for a handle without a job.
    return ++counter;
}

// The pool is destroyed at normal process exit, which therefore waits for jobs queued or running.
void submit_blocking(std::function<void()> job) {
    // Few threads: the jobs are file and network waits, not computation.
    static Pool pool(4);
    pool.submit(std::move(job));
}

}  // namespace platform::runtime::detail

namespace platform::runtime {

struct Lane::Queue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool started = false;

    // The thread holds the queue, so a lane dropped while a job runs leaves nothing dangling.
    static void work(std::shared_ptr<Queue> q) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(q->mutex);
                q->cv.wait(lock, [&] { return !q->jobs.empty(); });
                job = std::move(q->jobs.front());
                q->jobs.pop_front();
            }
            job();
        }
    }
};

Lane::Lane() : queue_(std::make_shared<Queue>()) {}

void Lane::submit(std::function<void()> job) {
    bool start = false;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
        // exchange gives the old flag: false for the first job, true after it, so one thread
        // starts per queue.
        start = !std::exchange(queue_->started, true);
    }
    if (start) std::thread(Queue::work, queue_).detach();
    queue_->cv.notify_one();
}

}  // namespace platform::runtime
