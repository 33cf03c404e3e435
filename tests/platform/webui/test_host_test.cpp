// The test host's own page model: selectors and strict checking of the edit stream.
#include <gtest/gtest.h>

#include "platform/webui/test_host.hpp"

using namespace platform::webui;

namespace {

// Items A, B and C sit in the menu, with C one level deeper in a span, and a fourth .item sits in
// a section outside it. That lets descendant, child and class selectors give different lists.
Node Sample(Scope&) {
    return div({cls("app main"), attr("data-x", "1")},
               ul({cls("menu")}, li({cls("item on")}, a({href("#a")}, text("A"))), li({cls("item")}, text("B")),
                  li({cls("item")}, span({cls("deep")}, text("C")))),
               p({cls("note")}, text("x"), text("y")), section(div({cls("item")}, text("not in menu"))));
}

}  // namespace

TEST(TestHost, SelectorsCoverTagClassAttributeDescendantChildAndNthChild) {
    TestHost host(component(Sample));
    struct Case {
        const char* selector;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases{
        {"li", {"A", "B", "C"}},
        {".item", {"A", "B", "C", "not in menu"}},
        {"li.item.on", {"A"}},
        {"ul > li", {"A", "B", "C"}},
        {".menu .deep", {"C"}},
        {".app > .item", {}},
        {"section > .item", {"not in menu"}},
        {"li:nth-child(2)", {"B"}},
        {"ul li:first-child a", {"A"}},
        {"[href]", {"A"}},
        {"a[href=\"#a\"]", {"A"}},
        {"[data-x=1] > p", {"xy"}},
        {"span, a", {"A", "C"}},
        {"*.note", {"xy"}},
    };
    for (auto& c : cases) {
        std::vector<std::string> got;
        // Matches are compared in document order: "span, a" gives A before C although span is
        // named first. text() joins the texts below a node, so the note gives "xy".
        for (auto* n : host.find_all(c.selector)) got.push_back(n->text());
        EXPECT_EQ(got, c.texts) << c.selector;
    }
    EXPECT_THROW(host.get(".missing"), std::runtime_error);
    // A selector that matches nothing gives find_all an empty list, as ".app > .item" shows, but
    // one the host can't parse throws.
    EXPECT_THROW(host.find_all("li:hover"), std::invalid_argument);
}
