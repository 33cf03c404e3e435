/*
 * Renders a small screen on the test host and reads the focus trap back from the code of its
 * channels. The first test opens and closes a dialog and expects one trap while it is shown and
 * none otherwise. The second hands trap_script a selector full of quotes. Both split the code at
 * kCall, where the call with its JSON argument begins.
 */
#include "appdeck/src/ui/focus/focus.hpp"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "platform/webui/test_host.hpp"

namespace {

using namespace platform::webui;
namespace focus = appdeck::ui::focus;

constexpr std::string_view kCall = "\nreturn focusTrap(send, ";

Node Dialog(Scope& cx) {
    focus::use_focus_trap(cx, {".dialog", ".dialog .no", ".opener"});
    return div({cls("dialog")}, button({cls("yes")}, text("Yes")), button({cls("no")}, text("No")));
}

Node Screen(Scope& cx) {
    auto open = use_signal(cx, false);
    return div(button({cls("opener"), on_click([open] { open.set(!open.peek()); })}, text("Ask")),
               open.read() ? component(Dialog) : empty());
}

// The trap's data as the script is called with it, from each open channel.
std::vector<nlohmann::json> traps(TestHost& host) {
    std::vector<nlohmann::json> out;
    for (const auto& ch : host.channels()) {
        const auto at = ch.code.rfind(kCall);
        if (!ch.open || at == std::string::npos) continue;
        const auto from = at + kCall.size();
        // The JSON ends at the last ");", so the same characters inside a selector don't cut it
        // short.
        out.push_back(nlohmann::json::parse(ch.code.substr(from, ch.code.rfind(");") - from)));
    }
    return out;
}

TEST(FocusTrap, LivesWithTheComponentAndTakesItsSelectorsAsData) {
    TestHost host(component(Screen));
    EXPECT_TRUE(traps(host).empty());
    host.click(".opener");
    host.settle();
    const nlohmann::json expected = {{"within", ".dialog"}, {"first", ".dialog .no"}, {"back", ".opener"}};
    EXPECT_THAT(traps(host), testing::ElementsAre(expected));
    host.click(".opener");
    host.settle();
    EXPECT_TRUE(traps(host).empty()) << "closed with the dialog, which gives the focus back";
}

TEST(FocusTrap, SelectorsAreNeverPartOfTheCode) {
    const std::string js = focus::trap_script({"[data-x=\"');alert(1);('\"]", "", ""});
    const std::string code = js.substr(0, js.rfind(kCall));
    EXPECT_EQ(code.find("alert"), std::string::npos);
    // The selector's double quotes come out escaped, which keeps it inside one JSON string.
    EXPECT_NE(js.find(R"(\"');alert(1);('\")"), std::string::npos);
}

}  // namespace
