/*
 * Draws the header bar in a test host and reads back the order of its parts, their tooltips, the
 * stylesheet and the effect of clicks. The tooltips and the feedback address take the name and
 * version from the identity registered below, so every test here depends on that registration.
 * props_for connects the buttons to two counters, and classes_in_bar turns the bar into a list of
 * strings so that one comparison covers both content and order.
 */
#include "appdeck/src/ui/header/header.hpp"

#include <gmock/gmock.h>

#include "appdeck/src/app/app_info.hpp"
#include "platform/webui/test_host.hpp"

namespace {

using namespace platform::webui;
using appdeck::ui::header::Header;
using appdeck::ui::header::HeaderProps;

// Blanks, an ampersand, a hash and a non-ASCII letter: only the blanks are escaped.
const bool registered = [] {
    // Runs while globals are initialised, before the first test. The bool only gives the call a
    // place to run from.
    appdeck::app::set_app_info({"corvelo", "Deck & #Café Pro", "0.1.5", nullptr});
    return true;
}();

struct Clicks {
    int settings = 0;
    int connect = 0;
};

HeaderProps props_for(Clicks& c, bool with_connect) {
    HeaderProps p;
    // The callbacks hold a reference, so the Clicks object must outlive the host that can call
    // them.
    p.on_settings = [&c] { ++c.settings; };
    // Left unset otherwise, and an unset on_connect is what keeps the MCP button out of the bar.
    if (with_connect) p.on_connect = Callback<>([&c] { ++c.connect; });
    return p;
}

std::vector<std::string> classes_in_bar(TestHost& host) {
    std::vector<std::string> out;
    // The ">" takes direct children only, so the svg inside the gear is not listed. An element
    // without a class gives its tag and a dot, as in "span.".
    for (DomNode* n : host.find_all(".deck-right > *")) out.push_back(n->tag + "." + n->attr("class").value_or(""));
    return out;
}

TEST(Header, ShowsTheGearTheMcpButtonAndFeedbackInThatOrder) {
    Clicks c;
    TestHost host(component(Header, props_for(c, true)));
    host.settle();
    // The class attribute is compared as one string, so the order of the class names matters too.
    EXPECT_THAT(classes_in_bar(host), testing::ElementsAre("button.deck-btn deck-icon", "button.deck-btn", "a.deck-btn"));
    EXPECT_EQ(host.attr(".deck-icon", "title"), "Settings");
    EXPECT_EQ(host.attr(".deck-icon", "aria-label"), "Settings");
    EXPECT_EQ(host.attr(".deck-icon svg", "viewBox"), "0 0 24 24");
    EXPECT_EQ(host.attr(".deck-icon svg", "aria-hidden"), "true");
    EXPECT_EQ(host.count(".deck-icon svg path"), 2u);
    EXPECT_EQ(host.text(".deck-right > button:nth-child(2)"), "MCP");
    EXPECT_EQ(host.attr(".deck-right > button:nth-child(2)", "title"), "Use Deck & #Café Pro from Claude Desktop or Claude Code");
    EXPECT_EQ(host.text("a.deck-btn"), "Feedback");
    EXPECT_EQ(host.attr("a.deck-btn", "target"), "_blank");
    EXPECT_EQ(host.attr("a.deck-btn", "title"), "Ideas, bugs, questions: send them to the person who makes Deck & #Café Pro");
    EXPECT_EQ(host.attr("a.deck-btn", "href"), appdeck::ui::header::feedback_url());
}

TEST(Header, TheStylesheetComesFirstAndCarriesTheSettingsClasses) {
    Clicks c;
    TestHost host(component(Header, props_for(c, true)));
    host.settle();
    const std::string css = host.text("style");
    EXPECT_THAT(css, testing::HasSubstr(".deck-header {"));
    EXPECT_THAT(css, testing::HasSubstr(".deck-set-backdrop {"));
    // The style element must be the very first output of the component, ahead of the bar it
    // styles.
    EXPECT_THAT(host.html(), testing::StartsWith("<style>"));
}

TEST(Header, ClicksReachTheirHandlers) {
    Clicks c;
    TestHost host(component(Header, props_for(c, true)));
    host.settle();
    host.click(".deck-icon");
    host.click(".deck-right > button:nth-child(2)");
    host.click(".deck-right > button:nth-child(2)");
    // The gear is clicked once and MCP twice, so swapped handlers would show up as 2 and 1.
    EXPECT_EQ(c.settings, 1);
    EXPECT_EQ(c.connect, 2);
}

TEST(Header, WithoutOnConnectTheFeedbackLinkFollowsTheGear) {
    Clicks c;
    TestHost host(component(Header, props_for(c, false)));
    host.settle();
    EXPECT_THAT(classes_in_bar(host), testing::ElementsAre("button.deck-btn deck-icon", "a.deck-btn"));
}

TEST(Header, ControlsReplaceTheGearAndTrailingComesLast) {
    Clicks c;
    HeaderProps p = props_for(c, true);
    p.controls = span({cls("host-controls")}, text("mine"));
    p.trailing = span({cls("host-trailing")}, text("end"));
    TestHost host(component(Header, p));
    host.settle();
    // on_connect is set here, so the MCP button stays between the host's own controls and the
    // feedback link. Only the gear gives way.
    EXPECT_THAT(classes_in_bar(host),
                testing::ElementsAre("span.host-controls", "button.deck-btn", "a.deck-btn", "span.host-trailing"));
    EXPECT_EQ(host.count(".deck-icon"), 0u);
}

TEST(FeedbackUrl, EscapesOnlyTheBlanksOfTheName) {
    EXPECT_EQ(appdeck::ui::header::feedback_url(),
              "https://velmora.app/en/contact?service=tools&app=Deck%20&%20#Café%20Pro&v=0.1.5");
}

}  // namespace
