#pragma once
// spawn_blocking: runs a blocking function on a small shared thread pool and hands its outcome
// back to the executor of whoever awaits it.
//
//   auto h = spawn_blocking([path] { return read_whole_file(path); });
//   Outcome<std::string> r = co_await h;        // resumes on the task's own executor thread
//   if (r.has_value()) ... else if (r.failed()) log(r.message()); else /* cancelled */
//
// Dropping the handle cancels it: a job not yet started never runs, and the result of one already
// running is thrown away when it ends.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/runtime/task.hpp"

namespace platform::runtime {

// The outcome of blocking work: a value, a failure with its message, or cancelled.
template <class T>
class Outcome {
public:
    static Outcome value_of(T v) { return Outcome(std::in_place_index<0>, std::move(v)); }
    static Outcome failure(std::string message) { return Outcome(std::in_place_index<1>, std::move(message)); }
    static Outcome cancellation() { return Outcome(std::in_place_index<2>, std::monostate{}); }

    bool has_value() const { return v_.index() == 0; }
    bool failed() const { return v_.index() == 1; }
    bool cancelled() const { return v_.index() == 2; }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    // The failure's message; "cancelled" for a cancelled job; empty for a value.
    std::string message() const {
        if (failed()) return std::get<1>(v_);
        if (cancelled()) return "cancelled";
        return {};
    }

private:
    template <std::size_t I, class A>
    Outcome(std::in_place_index_t<I> i, A&& a) : v_(i, std::forward<A>(a)) {}
    std::variant<T, std::string, std::monostate> v_;
};

namespace detail {

// Runs jobs on a few worker threads shared by the whole process, started on first use.
void submit_blocking(std::function<void()> job);
// Numbers the jobs of the process: 1, 2, 3, ...
std::uint64_t next_job_number();

// The text a job's failure carries: an exception's what(), or empty for anything else thrown.
inline std::string failure_text(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return {};
    }
}

template <class T>
struct BlockingState {
    std::uint64_t number = 0;
    std::mutex mutex;
    std::optional<Outcome<T>> outcome;
    bool cancelled = false;
    // The awaiting coroutine, if one waits; its executor receives the wake-up.
    Executor* waiter_ex = nullptr;
    std::shared_ptr<Wakeup> waiter;

    // Stores the outcome unless one is there; wakes the waiter on its own executor.
    void finish(Outcome<T> o) {
        std::lock_guard lock(mutex);
        if (outcome) return;
        outcome.emplace(std::move(o));
        if (waiter && waiter_ex) waiter_ex->post([w = waiter] { w->fire(); });
        waiter.reset();
        waiter_ex = nullptr;
    }
};

}  // namespace detail

template <class T>
class [[nodiscard]] BlockingHandle {
public:
    BlockingHandle() = default;
    explicit BlockingHandle(std::shared_ptr<detail::BlockingState<T>> s) : s_(std::move(s)) {}
    BlockingHandle(BlockingHandle&&) noexcept = default;
    BlockingHandle& operator=(BlockingHandle&& o) noexcept {
        if (this != &o) {
            cancel();
            s_ = std::move(o.s_);
        }
        return *this;
    }
    ~BlockingHandle() { cancel(); }

    bool valid() const { return bool(s_); }
    // The job's number in this process (from 1), for messages about it.
    std::uint64_t id() const { return s_ ? s_->number : 0; }
    bool is_finished() const {
        if (!s_) return false;
        std::lock_guard lock(s_->mutex);
        return s_->outcome.has_value();
    }
    // Gives up on the job: it counts as cancelled unless it had already finished.
    void cancel() {
        if (!s_) return;
        {
            std::lock_guard lock(s_->mutex);
            s_->cancelled = true;
        }
        s_->finish(Outcome<T>::cancellation());
    }
    // The outcome of a finished job (a copy; call is_finished() first).
    Outcome<T> result() const {
        std::lock_guard lock(s_->mutex);
        if (!s_->outcome) throw std::logic_error("blocking job not finished");
        return *s_->outcome;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<detail::BlockingState<T>> s) : s_(std::move(s)) {}
        Awaiter(const Awaiter&) = delete;
        ~Awaiter() {
            if (w_) {
                std::lock_guard lock(s_->mutex);
                w_->armed = false;
                if (s_->waiter == w_) {
                    s_->waiter.reset();
                    s_->waiter_ex = nullptr;
                }
            }
        }
        bool await_ready() const {
            std::lock_guard lock(s_->mutex);
            return s_->outcome.has_value();
        }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> h) {
            Executor& ex = detail::executor_of(h);
            std::lock_guard lock(s_->mutex);
            if (s_->outcome) return false;
            w_ = std::make_shared<detail::Wakeup>();
            w_->handle = h;
            w_->armed = true;
            s_->waiter = w_;
            s_->waiter_ex = &ex;
            return true;
        }
        Outcome<T> await_resume() {
            std::lock_guard lock(s_->mutex);
            return std::move(*s_->outcome);
        }

    private:
        std::shared_ptr<detail::BlockingState<T>> s_;
        std::shared_ptr<detail::Wakeup> w_;
    };

    Awaiter operator co_await() const {
        if (!s_) throw std::logic_error("awaiting an empty blocking handle");
        return Awaiter(s_);
    }

private:
    std::shared_ptr<detail::BlockingState<T>> s_;
};

namespace detail {

// Hands fn() to `submit`, which runs what it is given on some other thread, and gives the
// handle of its outcome.
template <class Submit, class F>
auto spawn_with(Submit&& submit, F fn) {
    using R = std::invoke_result_t<F&>;
    using T = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    auto s = std::make_shared<BlockingState<T>>();
    s->number = next_job_number();
    submit([s, fn = std::move(fn)]() mutable {
        {
            std::lock_guard lock(s->mutex);
            if (s->cancelled) return;
        }
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                s->finish(Outcome<T>::value_of(std::monostate{}));
            } else {
                s->finish(Outcome<T>::value_of(fn()));
            }
        } catch (...) {
            s->finish(Outcome<T>::failure(failure_text(std::current_exception())));
        }
    });
    return BlockingHandle<T>(std::move(s));
}

}  // namespace detail

// Runs fn() on the blocking pool. A thrown exception becomes a failure with its message (empty
// when what was thrown is not a std::exception).
// A function returning void gives an Outcome<std::monostate>.
template <class F>
auto spawn_blocking(F fn) {
    return detail::spawn_with(detail::submit_blocking, std::move(fn));
}

// A thread of its own for one kind of work, so that nothing else the process runs can delay
// it: its jobs run one at a time, in the order they were given. The thread starts with the
// first job and is never joined: a job still running when the process ends is abandoned.
class Lane {
public:
    Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // As spawn_blocking, on this lane.
    template <class F>
    auto spawn(F fn) {
        return detail::spawn_with([this](std::function<void()> job) { submit(std::move(job)); }, std::move(fn));
    }

private:
    void submit(std::function<void()> job);
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

}  // namespace platform::runtime
