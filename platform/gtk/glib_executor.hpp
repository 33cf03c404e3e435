#pragma once
// The run time's executor on a GLib main loop: posted work and timers are GLib sources of
// the loop's main context, so tasks run on the window's thread between GTK's own events.
#include <memory>

#include "platform/runtime/executor.hpp"

typedef struct _GMainContext GMainContext;

namespace platform::gtk {

class GlibExecutor final : public runtime::Executor {
public:
    // Runs on `context` (the thread-default main context when null). The loop itself is run
    // by whoever owns the context (gtk_main in the window).
    explicit GlibExecutor(GMainContext* context = nullptr);
    // Pending work and timers are dropped; none of them runs afterwards.
    ~GlibExecutor() override;
    GlibExecutor(const GlibExecutor&) = delete;
    GlibExecutor& operator=(const GlibExecutor&) = delete;

    void post(std::function<void()> fn) override;
    runtime::Instant now() const override;
    runtime::TimerId add_timer(runtime::Instant due, std::function<void()> fn) override;
    void cancel_timer(runtime::TimerId id) override;

    // Timers not yet fired or cancelled.
    std::size_t pending_timers() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform::gtk
