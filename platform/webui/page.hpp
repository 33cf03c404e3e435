#pragma once
// Scripts in the page: fire-and-forget code, and channels whose page side sends JSON messages
// back until either side closes. Data goes into code only through js_literal.
//
//   Channel ch = page.open("window.addEventListener('focus', () => send(true));");
//   auto m = co_await ch.recv();   // the next message, or why the channel ended

#include <coroutine>
#include <cstdint>
#include <string_view>
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/runtime/task.hpp"

namespace platform::webui {

class Session;

namespace detail {
struct ChannelHub;
}  // namespace detail

// Writes a value as a JavaScript literal (JSON), the only way data goes into a page script.
std::string js_literal(const nlohmann::json& v);

// Why a channel ended when its page was loaded again (its web process was replaced): the
// page lost the script, so a user that must go on opens the channel again.
inline constexpr std::string_view kPageReloaded = "the page was reloaded";

// A long-lived script in the page whose side can send JSON messages to us. Closing it (or
// dropping it) runs the script's cleanup in the page and ends recv().
class Channel {
public:
    Channel() = default;
    Channel(Channel&& o) noexcept;
    Channel& operator=(Channel&& o) noexcept;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel();

    std::uint64_t id() const { return id_; }
    void close();

    class RecvAwaiter {
    public:
        RecvAwaiter(std::weak_ptr<detail::ChannelHub> hub, std::uint64_t id) : hub_(std::move(hub)), id_(id) {}
        RecvAwaiter(const RecvAwaiter&) = delete;
        ~RecvAwaiter();
        bool await_ready();
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            (void)runtime::detail::executor_of(h);
            suspend(h);
        }
        // The next message, or the failure that ended the channel (closed, page gone).
        std::expected<nlohmann::json, std::string> await_resume();

    private:
        void suspend(std::coroutine_handle<> h);
        std::weak_ptr<detail::ChannelHub> hub_;
        std::uint64_t id_;
        std::shared_ptr<runtime::detail::Wakeup> wake_;
    };
    // Waits for the next message the page side sends.
    RecvAwaiter recv() { return RecvAwaiter(hub_, id_); }

private:
    friend class Page;
    Channel(std::weak_ptr<detail::ChannelHub> hub, std::uint64_t id) : hub_(std::move(hub)), id_(id) {}
    std::weak_ptr<detail::ChannelHub> hub_;
    std::uint64_t id_ = 0;
};

// The page's script side of a session. A handle: copies speak to the same page, and a task may
// keep one (`use_task(cx, [](Page page) -> Task<void> {...})`, or `[page = cx.page()]`). Once the
// session is gone its calls do nothing, and its channels fail with "the page went away".
class Page {
public:
    Page() = default;
    // Runs CODE (a function body) once in the page, without waiting for a result.
    void run(std::string code);
    // Opens a channel: CODE is a function body run with a parameter `send`; it may return a
    // cleanup function, run when the channel closes.
    Channel open(std::string code);

private:
    friend class Session;
    explicit Page(std::shared_ptr<detail::ChannelHub> hub) : hub_(std::move(hub)) {}
    std::shared_ptr<detail::ChannelHub> hub_;
};

}  // namespace platform::webui
