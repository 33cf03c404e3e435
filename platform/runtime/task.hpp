#pragma once
// Task<T>: a lazily started C++20 coroutine that runs on an Executor.
//
//   Task<int> answer() { co_await sleep(std::chrono::milliseconds(5)); co_return 42; }
//   Task<void> job() { int v = co_await answer(); ... }
//   TaskHandle<void> h = spawn(executor, job());   // starts on the executor; dropping h destroys it
//
// A Task owns its coroutine frame. Destroying a Task (or the TaskHandle of a spawned one) while it
// is suspended destroys the frame at its suspension point: the awaiter's destructor deregisters its
// timer, blocking handle or channel, so a late result is discarded and nothing resumes a dead
// frame. A task that awaits another task owns it, so dropping the outer one drops the chain.
//
// g++ 12 miscompiles `co_await` inside a `while (...)` condition (the loop never sees the
// resumed value): await into a local first, `bool more = co_await x; if (!more) break;`.
//
// g++ 12 also miscompiles `co_await f(Record{...})` where f is a coroutine taking the record by
// value and Record is an aggregate holding a std::string: the temporary is destroyed twice (seen at
// -O0 and -O2). Records handed to coroutines get a user-written constructor; otherwise name a
// local first, `Record r{...}; co_await f(std::move(r));`.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/runtime/executor.hpp"

namespace platform::runtime {

template <class T = void>
class Task;

namespace detail {

struct PromiseBase {
    Executor* executor = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
};

template <class P>
concept TaskPromise = std::derived_from<P, PromiseBase>;

// The executor of the coroutine that is awaiting: every awaiter of this layer asks for it.
template <class P>
Executor& executor_of(std::coroutine_handle<P> h) {
    static_assert(TaskPromise<P>, "this awaitable can only be awaited inside a Task");
    Executor* ex = h.promise().executor;
    if (!ex) throw std::logic_error("task awaited without an executor");
    return *ex;
}

struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        if (auto c = h.promise().continuation) return c;
        return std::noop_coroutine();
    }
    void await_resume() noexcept {}
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    template <class U = T>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    void return_void() {}
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

// A shared flag that lets a resume posted to an executor find out whether the awaiter that asked
// for it still exists. Touched only on the executor's thread.
struct Wakeup {
    std::coroutine_handle<> handle;
    bool armed = false;
    void fire() {
        if (!armed) return;
        armed = false;
        handle.resume();
    }
};

// Turns an exception into the sentence a failure carries.
inline std::string message_of(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::Promise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        detail::FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { this->error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return h_ && h_.done(); }

    // Awaiting a task starts it on the awaiting task's executor and resumes the awaiter when it ends.
    auto operator co_await() & noexcept { return Awaiter{h_}; }
    auto operator co_await() && noexcept { return Awaiter{h_}; }

    // For spawn: hands the frame over.
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Task(Handle h) : h_(h) {}
    void reset() {
        if (h_) std::exchange(h_, {}).destroy();
    }

    struct Awaiter {
        Handle h;
        bool await_ready() const noexcept { return !h || h.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
            h.promise().executor = &detail::executor_of(parent);
            h.promise().continuation = parent;
            return h;
        }
        T await_resume() {
            if (!h) throw std::logic_error("awaiting an empty task");
            return h.promise().take();
        }
    };

    Handle h_;
};

// A task started on an executor. Owns the frame: dropping the handle destroys the task at its
// suspension point. Must be dropped on the executor's thread and never from inside the task.
template <class T = void>
class [[nodiscard]] TaskHandle {
public:
    TaskHandle() = default;
    TaskHandle(TaskHandle&& o) noexcept : h_(std::exchange(o.h_, {})), start_(std::move(o.start_)) {}
    TaskHandle& operator=(TaskHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
            start_ = std::move(o.start_);
        }
        return *this;
    }
    ~TaskHandle() { reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return h_ && h_.done(); }
    bool failed() const { return done() && h_.promise().error != nullptr; }
    // The failure's sentence, or empty.
    std::string error_message() const {
        return failed() ? detail::message_of(h_.promise().error) : std::string();
    }
    // The value of a finished task; rethrows its failure.
    T result() {
        if (!done()) throw std::logic_error("task not finished");
        return h_.promise().take();
    }
    void reset() {
        if (start_) start_->armed = false;
        start_.reset();
        if (h_) std::exchange(h_, {}).destroy();
    }

private:
    template <class U>
    friend TaskHandle<U> spawn(Executor& ex, Task<U> task);
    typename Task<T>::Handle h_;
    std::shared_ptr<detail::Wakeup> start_;
};

// Starts a task on the executor: its first step runs from the executor's queue, never inline.
template <class T>
TaskHandle<T> spawn(Executor& ex, Task<T> task) {
    TaskHandle<T> out;
    out.h_ = task.release();
    if (!out.h_) return out;
    out.h_.promise().executor = &ex;
    out.start_ = std::make_shared<detail::Wakeup>();
    out.start_->handle = out.h_;
    out.start_->armed = true;
    ex.post([w = out.start_] { w->fire(); });
    return out;
}

// Waits for d on the executor's clock.
class [[nodiscard]] SleepAwaiter {
public:
    explicit SleepAwaiter(Duration d) : d_(d) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter() {
        if (id_ && ex_) ex_->cancel_timer(id_);
    }
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        ex_ = &detail::executor_of(h);
        id_ = ex_->add_timer(ex_->now() + d_, [this, h] {
            id_ = 0;
            h.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    Duration d_;
    Executor* ex_ = nullptr;
    TimerId id_ = 0;
};

inline SleepAwaiter sleep(Duration d) { return SleepAwaiter(d); }

// Yields to the executor: the task resumes after the work already queued.
class [[nodiscard]] YieldAwaiter {
public:
    YieldAwaiter() = default;
    YieldAwaiter(const YieldAwaiter&) = delete;
    ~YieldAwaiter() {
        if (w_) w_->armed = false;
    }
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        w_ = std::make_shared<detail::Wakeup>();
        w_->handle = h;
        w_->armed = true;
        detail::executor_of(h).post([w = w_] { w->fire(); });
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<detail::Wakeup> w_;
};

inline YieldAwaiter yield() { return {}; }

// Runs a task to its end on a private real-time loop on the calling thread (for callers without
// a window loop). Rethrows the task's failure.
template <class T>
T block_on(Task<T> task) {
    LoopExecutor loop;
    auto h = spawn(loop, std::move(task));
    loop.run_until([&] { return h.done(); });
    return h.result();
}

}  // namespace platform::runtime
