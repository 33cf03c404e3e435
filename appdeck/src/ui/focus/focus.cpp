#include "appdeck/src/ui/focus/focus.hpp"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

namespace appdeck::ui::focus {

extern const char kFocusTrapJs[];
extern const std::size_t kFocusTrapJs_size;

std::string trap_script(const Trap& trap) {
    const nlohmann::json data = {{"within", trap.within}, {"first", trap.first}, {"back", trap.back}};
    std::string code(kFocusTrapJs, kFocusTrapJs_size);
    code += "\nreturn focusTrap(send, ";
    code += platform::webui::js_literal(data);
    code += ");";
    return code;
}

void use_focus_trap(platform::webui::Scope& cx, Trap trap) {
    platform::webui::Page* page = &cx.page();
    // Opened after the first render, so the part is in the page; closed with the component.
    platform::webui::use_task(cx, [page, trap = std::move(trap)]() -> platform::runtime::Task<void> {
        for (;;) {
            platform::webui::Channel channel = page->open(trap_script(trap));
            auto m = co_await channel.recv();
            // A page loaded again lost the script: it is put back.
            if (!m && m.error() == platform::webui::kPageReloaded) continue;
            co_return;
        }
    });
}

}  // namespace appdeck::ui::focus
