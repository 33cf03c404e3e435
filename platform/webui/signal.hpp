#pragma once
// Signal<T>: a reactive value. Copies are handles to one value.
//
//   auto n = use_signal(cx, 0);
//   n.read();          // the value; subscribes the component or effect that is running
//   n.peek();          // the value, without subscribing
//   n.set(n.peek() + 1);                    // notifies every subscriber, even of an equal value
//   n.update([](int& v) { v += 1; });       // changes in place, then notifies
//   { auto w = doc.write(); w->rows.push_back(r); }   // write access; notifies when it ends
//
// A write never renders on the spot: the subscribers are marked and the session renders once
// after the handler or task step that wrote. Main thread only.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform::webui {

namespace detail {

// Something that reads signals and re-runs when one of them is written: a component instance or
// an effect. Subscriptions made by an earlier run are stale once the epoch moves on.
struct Observer : std::enable_shared_from_this<Observer> {
    std::uint64_t epoch = 0;
    bool alive = true;
    virtual ~Observer() = default;
    virtual void mark_dirty() = 0;
};

// The observer whose run is in progress on this thread (null outside renders and effects).
Observer*& current_observer();

// Makes `o` the current observer for the lifetime of the guard, starting a new epoch for it.
class ObserverRun {
public:
    explicit ObserverRun(Observer* o) : prev_(current_observer()) {
        if (o) ++o->epoch;
        current_observer() = o;
    }
    ~ObserverRun() { current_observer() = prev_; }
    ObserverRun(const ObserverRun&) = delete;
    ObserverRun& operator=(const ObserverRun&) = delete;

private:
    Observer* prev_;
};

class SignalCore {
public:
    void track();
    void notify();

private:
    struct Sub {
        std::weak_ptr<Observer> obs;
        Observer* raw;
        std::uint64_t epoch;
    };
    void compact();
    std::vector<Sub> subs_;
    std::size_t compact_at_ = 8;
};

template <class T>
struct SignalState : SignalCore {
    T value;
    template <class... A>
    explicit SignalState(A&&... a) : value(std::forward<A>(a)...) {}
};

}  // namespace detail

template <class T>
class Signal {
public:
    Signal() : s_(std::make_shared<detail::SignalState<T>>()) {}
    explicit Signal(T v) : s_(std::make_shared<detail::SignalState<T>>(std::move(v))) {}

    const T& read() const {
        s_->track();
        return s_->value;
    }
    const T& peek() const { return s_->value; }

    void set(T v) const {
        s_->value = std::move(v);
        s_->notify();
    }
    template <class F>
    decltype(auto) update(F&& f) const {
        struct Notify {
            detail::SignalState<T>* s;
            ~Notify() { s->notify(); }
        } n{s_.get()};
        return std::forward<F>(f)(s_->value);
    }
    // Notifies subscribers without changing the value.
    void touch() const { s_->notify(); }

    // Write access to the value; subscribers are notified when the guard goes away.
    class Write {
    public:
        explicit Write(std::shared_ptr<detail::SignalState<T>> s) : s_(std::move(s)) {}
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;
        ~Write() { s_->notify(); }
        T& operator*() const { return s_->value; }
        T* operator->() const { return &s_->value; }

    private:
        std::shared_ptr<detail::SignalState<T>> s_;
    };
    Write write() const { return Write(s_); }

    // Handles compare by identity: props holding the same signal are equal.
    bool operator==(const Signal& o) const { return s_ == o.s_; }

private:
    std::shared_ptr<detail::SignalState<T>> s_;
};

}  // namespace platform::webui
