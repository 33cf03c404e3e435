// The cards of a table page.
#include <gtest/gtest.h>

#include "src/components/sheet/cards.hpp"
#include "tests/src/components/sheet/fixture.hpp"

namespace {

using namespace corvelo::components::sheet;
using namespace sheet_fixture;

// Keeps the order of the columns, so a comparison of the result also checks the order in which a
// card shows them.
std::vector<std::string> keys_of(const std::vector<corvelo::model::ColumnDef>& cols) {
    std::vector<std::string> out;
    for (const auto& c : cols) out.emplace_back(c.key);
    return out;
}

// A card has a title, labelled lines below it and a row of small meta values. The column that
// gives the title, such as goal or name, is in neither list.
TEST(Cards, EssentialColumnsSplitIntoLinesAndMeta) {
    struct Case {
        TableKind table;
        std::vector<std::string> lines, meta;
    };
    const std::vector<Case> cases = {
        {TableKind::Goals, {}, {"week", "priority", "status"}},
        {TableKind::Actions, {"contact"}, {"date", "type"}},
        {TableKind::Signals, {}, {"date", "importance"}},
        {TableKind::Questions, {}, {"status"}},
        {TableKind::Contacts, {"next"}, {"follow_up", "stage"}},
    };
    for (const auto& k : cases) {
        auto [lines, meta] = split_columns_by_kind(corvelo::model::columns(k.table), k.table);
        EXPECT_EQ(keys_of(lines), k.lines);
        EXPECT_EQ(keys_of(meta), k.meta);
    }
}

// Draws a single card for a line with id 7 and returns its markup as a string, which outlives the
// host. The cells are passed in directly, so the line need not be in the cockpit. The World
// matters for what a card looks up, such as the name behind a contact id.
std::string card_html(World& w, TableKind t, Cells cells, bool on = false) {
    auto host = w.show([&] { return platform::webui::component(Card, CardProps{7, cells, t, on}); });
    return host->html();
}

TEST(Cards, PartsOfACard) {
    Cockpit c;
    // Contact 1 has a name, contact 2 a blank one, and id 9, used below, belongs to nobody. Only
    // the first can appear as a contact line.
    c.contacts = {line(1, {{"name", "Ann"}}), line(2, {{"name", ""}})};
    World w(c);
    const std::string open = R"(<button class="card" title="Open this line">)";
    struct Case {
        const char* what;
        TableKind table;
        Cells cells;
        std::string html;
    };
    // The markup is compared whole, so a part that should be absent fails a case just as a wrong
    // one does. The last case cuts at 2000 characters: a title of 2001 keeps 2000 and gains an
    // ellipsis, and so does a line of 1048576.
    const std::vector<Case> cases = {
        {"no title, no meta", TableKind::Goals, {},
         open + R"(<span class="card-title cell-empty">To fill in</span></button>)"},
        {"a blank title", TableKind::Goals, {{"goal", "  "}},
         open + R"(<span class="card-title cell-empty">To fill in</span></button>)"},
        {"the title trimmed", TableKind::Goals, {{"goal", "  Ship it "}},
         open + R"(<span class="card-title clamp">Ship it</span></button>)"},
        {"priority labelled, status in its tone", TableKind::Goals, {{"goal", "G"}, {"priority", "1"}, {"status", "Done"}},
         open + R"(<span class="card-title clamp">G</span><span class="card-meta">)" +
             R"(<span title="Priority"><span class="pill pill-neutral">Priority 1</span></span>)" +
             R"(<span title="Status"><span class="pill pill-good">Done</span></span></span></button>)"},
        {"a week comes first, as text", TableKind::Goals, {{"goal", "G"}, {"week", "W46"}, {"status", "Done"}},
         open + R"(<span class="card-title clamp">G</span><span class="card-meta">)" +
             R"(<span title="Week"><div class="clamp">W46</div></span>)" +
             R"(<span title="Status"><span class="pill pill-good">Done</span></span></span></button>)"},
        {"a digits-only week is labelled", TableKind::Goals, {{"goal", "G"}, {"week", "46"}},
         open + R"(<span class="card-title clamp">G</span><span class="card-meta">)" +
             R"(<span title="Week"><div class="clamp">Week 46</div></span></span></button>)"},
        {"a linked contact is a line", TableKind::Actions, {{"action", "Call"}, {"contact", "1"}},
         open + R"(<span class="card-title clamp">Call</span><span class="card-line"><span class="card-label">Contact</span>)" +
             R"(<span class="clamp">Ann</span></span></button>)"},
        {"a contact with no name is no line", TableKind::Actions, {{"action", "Call"}, {"contact", "2"}},
         open + R"(<span class="card-title clamp">Call</span></button>)"},
        {"an id that is no contact is no line", TableKind::Actions, {{"action", "Call"}, {"contact", "9"}},
         open + R"(<span class="card-title clamp">Call</span></button>)"},
        {"a value of spaces is not shown; one with spaces around is shown as stored", TableKind::Contacts,
         {{"name", "N"}, {"next", " call back "}, {"stage", "   "}},
         open + R"(<span class="card-title clamp">N</span><span class="card-line"><span class="card-label">Next step</span>)" +
             R"(<span class="clamp"> call back </span></span></button>)"},
        {"non-essential columns never show", TableKind::Questions,
         {{"question", "Q"}, {"why", "w"}, {"hypothesis", "h"}, {"check", "c"}, {"answer", "a"}},
         open + R"(<span class="card-title clamp">Q</span></button>)"},
        {"a follow-up pill by urgency", TableKind::Contacts, {{"name", "N"}, {"follow_up", "2025-03-09"}, {"email", "e@x"}},
         open + R"(<span class="card-title clamp">N</span><span class="card-meta"><span title="Next follow-up">)" +
             R"(<span class="pill pill-warn cell-date">9 Mar 2025</span></span></span></button>)"},
        {"a huge title and line are drawn cut", TableKind::Contacts,
         {{"name", std::string(2001, 'n')}, {"next", std::string(1 << 20, 'c')}},
         open + R"(<span class="card-title clamp">)" + std::string(2000, 'n') + "…" +
             R"(</span><span class="card-line"><span class="card-label">Next step</span>)" +
             R"(<span class="clamp">)" + std::string(2000, 'c') + R"(…</span></span></button>)"},
    };
    // One World serves all cases because drawing a card leaves the cockpit as it was. EXPECT lets
    // the remaining cases run after a mismatch.
    for (const auto& k : cases) EXPECT_EQ(card_html(w, k.table, k.cells), k.html) << k.what;
}

TEST(Cards, OneCardPerLineAndOnlyTheSelectedOneIsOn) {
    Cockpit c;
    c.goals = {line(1, {{"goal", "A"}}), line(2, {{"goal", "B"}}), line(3, {{"goal", "C"}})};
    World w(c);
    // These point into the cockpit's own goals, so they hold only while that table is not changed.
    // The clicks below change just the selection. The order is C then A, with B left out, to show
    // that the cards follow the list handed in and not the table.
    const std::vector<const Row*> shown = {&w.cockpit.peek().goals[2], &w.cockpit.peek().goals[0]};
    // The selected id is a fixed argument here, so a click doesn't move the card-on class. That is
    // why the clicks below are checked through ui.selected.
    auto host = w.show([&] { return platform::webui::div(sheet_cards(shown, TableKind::Goals, RowId{1})); });
    EXPECT_EQ(texts(*host, ".card"), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(texts(*host, ".card-on"), std::vector<std::string>{"A"});
    host->click(".card:first-child");
    EXPECT_EQ(w.ui.selected.peek(), RowId{3});
    // A second click on the same card keeps it selected; it is not a toggle.
    host->click(".card:first-child");
    EXPECT_EQ(w.ui.selected.peek(), RowId{3});
    // With no selected id, no card may be marked.
    auto none = w.show([&] { return platform::webui::div(sheet_cards(shown, TableKind::Goals, std::nullopt)); });
    EXPECT_EQ(none->count(".card-on"), 0u);
}

}  // namespace
