/*
 * Renders the editor panel for one contact and checks the block listing the actions linked to it.
 * A test hands its action lines, and library items where needed, to `show`, which starts the host
 * and opens the contact; `rows` then flattens the list into strings that can be compared whole.
 * Tests that click or change state go on to read the document, the Ui signals and the panel. A
 * signal changed directly by a test reaches the DOM only through `settle`, so that call comes
 * before anything is read back.
 */
#include "src/components/detail/history.hpp"

#include "fixture.hpp"

namespace detail_test {
namespace {

using appdeck::library::MediaKind;
using appdeck::library::MediaStatus;
using testing::ElementsAre;

// One row as the user reads it: day | title | the rest.
std::vector<std::string> rows(TestHost& host) {
    std::vector<std::string> out;
    for (DomNode* r : host.find_all(".history > .history-row")) {
        // Child 0 is the day and child 1 holds the title, then the result and the media if there
        // are any. An action without a day gives an empty first part, as in " | Undated".
        std::string s = r->children.at(0)->text() + " | ";
        DomNode* main = r->children.at(1);
        for (std::size_t i = 0; i < main->children.size(); ++i) s += (i ? " | " : "") + main->children[i]->text();
        out.push_back(s);
    }
    return out;
}

class HistoryPanel : public Panel {
protected:
    TestHost& show(std::vector<Row> actions, std::vector<Item> items = {}) {
        // The contact has id 5, so an action belongs to it when its "contact" cell holds the text
        // "5".
        Cockpit c;
        c.contacts = {line(5, {{"name", "Ann"}, {"stage", "Lead"}})};
        c.actions = std::move(actions);
        start(std::move(c), std::move(items));
        return open(TableKind::Contacts, 5);
    }
};

TEST_F(HistoryPanel, AContactWithNoActionSaysSo) {
    // The table is not empty here: its one action belongs to contact 6, which must not count for
    // contact 5.
    auto& host = show({line(1, {{"action", "Other"}, {"contact", "6"}})});
    EXPECT_EQ(host.text(".history-empty"), "Nothing logged in Field progress yet.");
    EXPECT_EQ(host.count(".history"), 0u);
    auto block = host.get(".history-empty").parent;
    EXPECT_EQ(block->children.size(), 3u);
    EXPECT_EQ(block->children[0]->text(), "What I did with them");
    EXPECT_EQ(block->children[2]->text(), "+ Log an action with them");
    EXPECT_EQ(block->children[2]->attr("title"), "A new line in Field progress, with this contact");
    EXPECT_EQ(block->children[2]->attr("class"), "btn btn-small history-add");
}

TEST_F(HistoryPanel, ActionsAreListedLatestFirstByTheirExactContactCell) {
    auto& host = show({
        line(1, {{"date", "2025-03-01"}, {"action", "First"}, {"contact", "5"}}),
        line(2, {{"date", "2025-03-10"}, {"action", "Second"}, {"contact", "5"}}),
        line(3, {{"date", "2025-03-10"}, {"action", "Third"}, {"contact", "5"}}),
        line(4, {{"action", "Undated"}, {"contact", "5"}}),
        line(5, {{"date", "2025-04-01"}, {"action", "Signed"}, {"contact", "+5"}}),
        line(6, {{"date", "2025-04-01"}, {"action", "Zeroed"}, {"contact", "05"}}),
        line(7, {{"date", "soon"}, {"action", "Typed day"}, {"contact", "5"}}),
    });
    EXPECT_THAT(rows(host), ElementsAre("soon | Typed day", "10 Mar 2025 | Second", "10 Mar 2025 | Third",
                                        "1 Mar 2025 | First", " | Undated"));
    auto& first = host.get(".history > .history-row");
    EXPECT_EQ(first.tag, "button");
    EXPECT_EQ(first.attr("title"), "Open this action in Field progress");
}

TEST_F(HistoryPanel, EachRowShowsItsTitleResultAndMedia) {
    // The padded title is expected trimmed, and the blank one leaves nothing between "Video: " and
    // the status.
    std::vector<Item> items = {media("v1", "  Launch teaser ", MediaKind::Video, MediaStatus::Ready),
                               media("v2", " ", MediaKind::Video, MediaStatus::Posted)};
    auto& host = show({
                          line(1, {{"date", "2025-03-09"}, {"action", "  "}, {"contact", "5"}}),
                          line(2, {{"date", "2025-03-08"}, {"action", "Call"}, {"result", ""}, {"contact", "5"}}),
                          line(3, {{"date", "2025-03-07"}, {"action", "Mail"}, {"result", "Said yes"}, {"contact", "5"}}),
                          line(4, {{"date", "2025-03-06"}, {"action", "Demo"}, {"media", "v1"}, {"contact", "5"}}),
                          line(5, {{"date", "2025-03-05"}, {"action", "Gone"}, {"media", "v9"}, {"contact", "5"}}),
                          line(6, {{"date", "2025-03-04"}, {"action", "Blank"}, {"media", "v2"}, {"contact", "5"}}),
                      },
                      items);
    // An empty result adds no part, and neither does "v9", which names no library item. The status
    // pill sits inside the media part, so its text follows the title with no separator: "Launch
    // teaser" and "Ready" read as "Launch teaserReady".
    EXPECT_THAT(rows(host), ElementsAre("9 Mar 2025 | Action to describe", "8 Mar 2025 | Call", "7 Mar 2025 | Mail | Said yes",
                                        "6 Mar 2025 | Demo | Video: Launch teaserReady", "5 Mar 2025 | Gone",
                                        "4 Mar 2025 | Blank | Video: Posted"));
    EXPECT_EQ(host.attr(".history-row:nth-child(4) .history-media > .history-sub", "class"), "history-sub");
    EXPECT_EQ(host.text(".history-row:nth-child(4) .history-media > .history-sub"), "Video: Launch teaser");
    EXPECT_EQ(host.attr(".history-row:nth-child(4) .history-media > span:nth-child(2)", "class"), "pill pill-warn");
    EXPECT_EQ(host.text(".history-row:nth-child(3) .history-sub"), "Said yes");
    EXPECT_EQ(host.text(".history-row:nth-child(1) .history-title"), "Action to describe");
    EXPECT_EQ(host.text(".history-row:nth-child(2) .history-title"), "Call");
}

TEST_F(HistoryPanel, LoggingAnActionAddsOneLinkedToTheContactAndOpensIt) {
    // Replaces the day that SetUp set, because the new action takes its date from the clock.
    platform::runtime::Clock::get().set_today(day(2025, 3, 12));
    std::vector<Row> actions = {line(41, {{"action", "Old"}, {"contact", "5"}, {"date", "2025-01-01"}})};
    auto& host = show(std::move(actions));
    // Set beforehand so that the empty notice checked below proves that logging clears it.
    ui_.notice.set("Imported.");
    host.settle();
    press("+ Log an action with them");
    ASSERT_EQ(doc().actions.size(), 2u);
    const Row& added = doc().actions[1];
    // One above the existing id 41.
    EXPECT_EQ(added.id, 42u);
    // The cells are compared whole, so an extra default cell would fail here too.
    EXPECT_EQ(added.cells, (Cells{{"contact", "5"}, {"date", "2025-03-12"}, {"type", "Message sent"}}));
    // Adding a "Message sent" action does not move the contact's stage by itself.
    EXPECT_EQ(cell_of(TableKind::Contacts, 5, "stage"), "Lead");
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(ui_.page.peek(), Page::Actions);
    EXPECT_EQ(ui_.selected.peek(), 42u);
    EXPECT_EQ(ui_.notice.peek(), std::nullopt);
    EXPECT_EQ(ui_.search.peek(), "");
    EXPECT_EQ(host.text(".col-sub"), "Field progress");
    EXPECT_EQ(host.attr(".detail-body > .field:nth-child(4) [role=combobox]", "data-contact"), "5");
}

TEST_F(HistoryPanel, ARowOpensItsActionWhateverWasSetBefore) {
    auto& host = show({line(3, {{"action", "Call"}, {"contact", "5"}})});
    // Search, filter and sort each get a value first; otherwise the checks after the click would
    // pass even if opening the action reset nothing.
    ui_.search.set("x");
    ui_.filter.set("Lead");
    ui_.sort.set(components::Sort{0, true});
    host.settle();
    host.click(".history-row");
    EXPECT_EQ(ui_.page.peek(), Page::Actions);
    EXPECT_EQ(ui_.selected.peek(), 3u);
    EXPECT_EQ(ui_.filter.peek(), std::nullopt);
    EXPECT_EQ(ui_.search.peek(), "");
    EXPECT_EQ(ui_.sort.peek(), std::nullopt);
    EXPECT_EQ(host.text(".col-title"), "Call");
}

TEST_F(HistoryPanel, ChangesElsewhereShowAtOnce) {
    auto& host = show({line(3, {{"action", "Call"}, {"contact", "5"}, {"media", "v"}})});
    // The action already names "v", but the library is still empty, so no media part shows.
    EXPECT_THAT(rows(host), ElementsAre(" | Call"));
    // The document and the library both change before a single `settle`, and the row has to pick
    // up both.
    model::set_cell(*cockpit_.write(), TableKind::Actions, 3, "action", "Called");
    library_.set({media("v", "Cut", MediaKind::Video, MediaStatus::Polishing)});
    host.settle();
    EXPECT_THAT(rows(host), ElementsAre(" | Called | Video: CutPolishing"));
}

}  // namespace
}  // namespace detail_test
