// No application identity is registered in this process.
#include <gmock/gmock.h>

#include "appdeck/src/ui/connect/connect.hpp"
#include "platform/webui/test_host.hpp"

namespace {

using namespace platform::webui;
namespace connect = appdeck::ui::connect;

// With no name registered, each text keeps its fixed parts and has a gap where the id would stand:
// the JSON key is "", and the two command lines show two blanks in a row, as in "add  --scope".
// The size is asserted first because indexing a shorter list would be undefined.
TEST(ConnectWithoutIdentity, TheSnippetsUseAnEmptyId) {
    TestHost host(component(connect::ConnectWindow, connect::ConnectWindowProps{"Intro.", std::nullopt, "x", std::nullopt, {}}));
    host.settle();
    auto snippets = host.find_all(".deck-connect-snippet pre");
    ASSERT_EQ(snippets.size(), 3u);
    EXPECT_THAT(snippets[0]->text(), testing::HasSubstr("    \"\": {"));
    EXPECT_THAT(snippets[1]->text(), testing::StartsWith("claude mcp add  --scope user -- \""));
    EXPECT_THAT(snippets[2]->text(), testing::StartsWith("codex mcp add  -- \""));
    EXPECT_EQ(host.text(".deck-modal-head h2"), "Use  from Claude or Codex");
    EXPECT_THAT(host.text(".deck-connect-note"), testing::StartsWith("Claude in the browser ("));
}

}  // namespace
