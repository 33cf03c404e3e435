#include "appdeck/src/ui/escape/escape.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace appdeck::ui::escape {

extern const char kEscapeJs[];
extern const std::size_t kEscapeJs_size;

namespace {

std::atomic<std::uint64_t> hook_counter{0};

}  // namespace

std::string escape_global_name(platform::webui::Scope& cx) {
    return platform::webui::use_once(cx, [] {
        return fmt::format("_deckEscape{}", hook_counter.fetch_add(1, std::memory_order_seq_cst));
    });
}

std::string escape_script(std::string_view name) {
    return fmt::format("{}\nreturn deckListenForEscape(send, {});\n", std::string_view(kEscapeJs, kEscapeJs_size),
                       platform::webui::js_literal(std::string(name)));
}

platform::runtime::Task<void> watch_escape_key(platform::webui::Page& page, std::string name,
                                               std::shared_ptr<std::function<void()>> on_close) {
    for (;;) {
        platform::webui::Channel channel = page.open(escape_script(name));
        for (;;) {
            auto message = co_await channel.recv();
            // A page loaded again lost the listener: it is put back under the same name.
            if (!message && message.error() == platform::webui::kPageReloaded) break;
            if (!message || !message->is_boolean()) co_return;
            if (*on_close) (*on_close)();
        }
    }
}

void use_escape(platform::webui::Scope& cx, std::function<void()> on_close) {
    std::string name = escape_global_name(cx);
    // One slot per instance holding the newest handler, so the task never calls a handler
    // captured by an older render.
    auto& slot = platform::webui::use_once(cx, [] { return std::make_shared<std::function<void()>>(); });
    *slot = std::move(on_close);
    platform::webui::Page* page = &cx.page();
    platform::webui::use_task(cx, [page, name, handler = slot] { return watch_escape_key(*page, name, handler); });
}

}  // namespace appdeck::ui::escape
