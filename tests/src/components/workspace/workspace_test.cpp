/*
 * Renders the whole workspace, sidebar and open page together, and checks how they interact. Page
 * changes come either from the Ui state or from clicks in the sidebar, and the tests then look at
 * what stands beside it in div.body. The last test gathers the class names of rendered pages and
 * looks each one up in the application's stylesheet.
 */
#include "src/components/workspace/workspace.hpp"

#include <gmock/gmock.h>

#include <set>
#include <string>

#include "src/main/app_css.hpp"

#include "tests/src/components/views.hpp"

namespace {

using platform::webui::component;
using views::Page;
using views::Views;

TEST(Workspace, HoldsTheSidebarThenTheOpenPage) {
    const std::pair<Page, const char*> cases[] = {
        {Page::Guide, "div.guide"},
        {Page::FollowUps, "div.main-col"},
        {Page::Goals, "div.main-col"},
        {Page::Contacts, "div.main-col"},
    };
    for (const auto& [page, second] : cases) {
        Views v(component(corvelo::components::Workspace), {});
        v.ui.show_page(page);
        v.host->settle();
        auto& body = v.host->get("div.body");
        ASSERT_EQ(body.children.size(), 2u);
        // Tag and full class attribute are joined and compared as one string, so an additional
        // class on either part would fail as well.
        EXPECT_EQ(body.children[0]->tag + "." + body.children[0]->attr("class").value_or(""), "aside.sidebar");
        EXPECT_EQ(body.children[1]->tag + "." + body.children[1]->attr("class").value_or(""), second);
    }
}

TEST(Workspace, StartsOnTheGuideAndFollowsTheSidebar) {
    Views v(component(corvelo::components::Workspace), {});
    EXPECT_EQ(v.host->text(".guide h1"), "My founder cockpit");
    v.host->click(".sidebar-list > button[title=Follow-ups]");
    EXPECT_EQ(v.host->text(".main-col .col-title"), "Follow-ups");
    EXPECT_EQ(v.host->count(".guide"), 0u);
    v.host->click(".sidebar-list > button[title=\"How it works\"]");
    EXPECT_EQ(v.host->count(".guide"), 1u);
}

TEST(Workspace, MovingBetweenTablesKeepsThePageMovingToTheGuideReplacesIt) {
    Views v(component(corvelo::components::Workspace), {});
    v.host->click(".sidebar-list > button[title=\"Weekly goals\"]");
    // The node's id serves as its identity. An equal id after going to Contacts means the element
    // was updated in place; Follow-ups also draws a .main-col, but as a new element.
    const auto goals = v.host->get(".body > .main-col").id;
    v.host->click(".sidebar-list > button[title=Contacts]");
    EXPECT_EQ(v.host->get(".body > .main-col").id, goals);
    v.host->click(".sidebar-list > button[title=\"Follow-ups\"]");
    EXPECT_NE(v.host->get(".body > .main-col").id, goals);
}

// Splits the attribute at blanks and descends into the children: "row row-on" adds "row" and
// "row-on". A blank at position 0, as left by doubled blanks, adds nothing.
void collect_classes(const platform::webui::DomNode& n, std::set<std::string>& out) {
    if (auto c = n.attr("class")) {
        std::string_view rest = *c;
        while (!rest.empty()) {
            auto sp = rest.find(' ');
            if (sp != 0) out.insert(std::string(rest.substr(0, sp)));
            if (sp == std::string_view::npos) break;
            rest.remove_prefix(sp + 1);
        }
    }
    for (auto* k : n.children) collect_classes(*k, out);
}

// Whether the stylesheet has a selector naming the class.
bool styled(std::string_view name) {
    // A hit counts only if the name ends there. Looking for "guide" must pass over
    // ".guide-due-late", as '-' continues the name, and the search then resumes one character
    // further on.
    const std::string dot = std::string(".").append(name);
    for (auto at = corvelo::main::app_css().find(dot); at != std::string_view::npos;
         at = corvelo::main::app_css().find(dot, at + 1)) {
        char next = corvelo::main::app_css()[at + dot.size()];
        if (!(std::isalnum(static_cast<unsigned char>(next)) || next == '-' || next == '_')) return true;
    }
    return false;
}

TEST(Workspace, EveryClassThePagesUseHasAStyleRule) {
    // The lines cover a late day, today and a later day of the same week, as the default today is
    // 5 March. The empty cockpit in the loop adds the classes of the empty states.
    corvelo::model::Cockpit doc;
    doc.goals = {fixture::row(1, {{"status", "Done"}})};
    doc.contacts = {fixture::row(2, {{"name", "Ines"}, {"next", "Call"}, {"follow_up", "2025-03-01"}}),
                    fixture::row(3, {{"name", "Paul"}, {"follow_up", "2025-03-05"}})};
    doc.actions = {fixture::row(4, {{"action", "Note"}, {"contact", "3"}, {"follow_up_on", "2025-03-07"}})};
    std::set<std::string> used;
    for (Page page : {Page::Guide, Page::FollowUps}) {
        for (const auto& look : {doc, corvelo::model::Cockpit{}}) {
            Views v(component(corvelo::components::Workspace), look);
            v.ui.show_page(page);
            v.host->settle();
            collect_classes(v.host->get("div.body"), used);
        }
    }
    for (const auto& c : used) EXPECT_TRUE(styled(c)) << c;
    // Without this check the loop above would also pass if the late and empty states were no
    // longer drawn, because their classes would simply not be in the set.
    EXPECT_TRUE(used.contains("followup-bad") && used.contains("guide-due-late") && used.contains("placeholder-sub"));
}

}  // namespace
