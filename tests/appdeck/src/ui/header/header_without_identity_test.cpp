// No application identity is registered in this process.
#include <gmock/gmock.h>

#include "appdeck/src/ui/header/header.hpp"
#include "platform/webui/test_host.hpp"

namespace {

using namespace platform::webui;
using appdeck::ui::header::Header;
using appdeck::ui::header::HeaderProps;

// Without an identity the address ends after the service parameter; app and v are left out, not
// sent empty.
TEST(HeaderWithoutIdentity, TheFeedbackAddressTakesItsShortForm) {
    EXPECT_EQ(appdeck::ui::header::feedback_url(), "https://velmora.app/en/contact?service=tools");
}

TEST(HeaderWithoutIdentity, TheTooltipsAreFormedWithAnEmptyName) {
    HeaderProps p;
    // An empty callback is enough to have the MCP button drawn, and its tooltip is read below.
    p.on_connect = Callback<>([] {});
    TestHost host(component(Header, p));
    host.settle();
    // The empty name leaves two blanks after "Use".
    EXPECT_EQ(host.attr(".deck-right > button:nth-child(2)", "title"), "Use  from Claude Desktop or Claude Code");
    EXPECT_EQ(host.attr("a.deck-btn", "title"), "Ideas, bugs, questions: send them to the person who makes ");
    EXPECT_EQ(host.attr("a.deck-btn", "href"), "https://velmora.app/en/contact?service=tools");
}

}  // namespace
