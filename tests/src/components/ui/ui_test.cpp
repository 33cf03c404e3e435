/*
 * Checks the workspace state by itself, without rendering: which values a page change or a line
 * opening sets, clears or refreshes. Most tests start from busy_ui, where every clearable value is
 * filled, then call show_page or open_line and peek at the result. The process clock is pinned
 * before each test, because Ui::make copies today from it.
 */
#include <gtest/gtest.h>

#include "platform/runtime/clock.hpp"
#include "src/components/ui/ui.hpp"

using namespace corvelo::components;
using namespace std::chrono;
using platform::runtime::Clock;

namespace {

constexpr year_month_day kWednesday = 2025y / March / 5;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::get().set_today(kWednesday); }
    // The clock is shared by the whole process, so a day left set here would leak into later
    // tests.
    void TearDown() override { Clock::get().reset(); }

    // A Ui in the middle of some work: a table open with a line selected, searched, filtered,
    // sorted and a notice shown.
    static Ui busy_ui(Page page) {
        Ui ui = Ui::make();
        ui.page.set(page);
        ui.selected.set(7);
        ui.search.set("anna");
        ui.filter.set("Lead");
        ui.sort.set(Sort{2, false});
        ui.notice.set("3 lines added to Contacts from a.csv.");
        return ui;
    }
    // Leaves out selected, because open_line ends with a line selected while these four are
    // cleared; each test checks the selection itself.
    static void expect_clean(const Ui& ui) {
        EXPECT_EQ(ui.search.peek(), "");
        EXPECT_EQ(ui.filter.peek(), std::nullopt);
        EXPECT_EQ(ui.sort.peek(), std::nullopt);
        EXPECT_EQ(ui.notice.peek(), std::nullopt);
    }
};

}  // namespace

TEST_F(UiTest, StartsOnTheGuideWithNothingSelectedAndTodayFromTheClock) {
    Ui ui = Ui::make();
    EXPECT_EQ(ui.page.peek(), Page::Guide);
    EXPECT_EQ(ui.selected.peek(), std::nullopt);
    expect_clean(ui);
    EXPECT_EQ(ui.today.peek(), kWednesday);
}

TEST_F(UiTest, PagesAreTheTablesThenTheGuideAndTheFollowUps) {
    const std::pair<Page, int> pages[] = {{Page::Goals, 0},     {Page::Actions, 1}, {Page::Signals, 2},
                                          {Page::Questions, 3}, {Page::Contacts, 4}, {Page::Guide, 5},
                                          {Page::FollowUps, 6}};
    for (auto [page, value] : pages) {
        EXPECT_EQ(static_cast<int>(page), value);
        // The numbers matter here: 0 to 4 are pages with a table, while 5 and 6 have none and
        // page_table gives an empty optional.
        EXPECT_EQ(page_table(page).has_value(), value <= 4);
    }
    EXPECT_EQ(table_page(corvelo::model::TableKind::Contacts), Page::Contacts);
}

TEST_F(UiTest, OpeningThePageThatIsOpenStillClearsEverything) {
    for (Page page : {Page::Contacts, Page::Guide, Page::FollowUps}) {
        Ui ui = busy_ui(page);
        ui.show_page(page);
        EXPECT_EQ(ui.page.peek(), page);
        EXPECT_EQ(ui.selected.peek(), std::nullopt);
        expect_clean(ui);
    }
}

TEST_F(UiTest, OpeningALineOfTheOpenTableKeepsThePageAndClearsWhatCouldHideIt) {
    Ui ui = busy_ui(Page::Actions);
    ui.open_line(Page::Actions, 12);
    EXPECT_EQ(ui.page.peek(), Page::Actions);
    EXPECT_EQ(ui.selected.peek(), 12u);
    expect_clean(ui);
    // Another table: the page moves with the line.
    ui.open_line(Page::Contacts, 3);
    EXPECT_EQ(ui.page.peek(), Page::Contacts);
    EXPECT_EQ(ui.selected.peek(), 3u);
}

TEST_F(UiTest, AGuideTileLandsOnItsTableWithExactlyItsFilter) {
    Ui ui = busy_ui(Page::Goals);
    ui.show_page(Page::Contacts);
    // The filter must be set after show_page, which would otherwise wipe it along with the old
    // "Lead".
    ui.filter.set("Proposal sent");
    EXPECT_EQ(ui.page.peek(), Page::Contacts);
    EXPECT_EQ(ui.filter.peek(), "Proposal sent");
    EXPECT_EQ(ui.search.peek(), "");
    EXPECT_EQ(ui.sort.peek(), std::nullopt);
    EXPECT_EQ(ui.selected.peek(), std::nullopt);
}

TEST_F(UiTest, AfterMidnightTodayMovesOnAtTheFirstPageChangeOrLineOpening) {
    Ui ui = Ui::make();
    Clock::get().advance(hours(24));
    EXPECT_EQ(ui.today.peek(), kWednesday) << "not a clock";
    ui.show_page(Page::Goals);
    EXPECT_EQ(ui.today.peek(), 2025y / March / 6);
    Clock::get().advance(hours(24));
    // Goals is already open, so this shows that open_line refreshes today even when the page stays
    // the same: 5 March plus two advances of 24 hours gives the 7th.
    ui.open_line(Page::Goals, 1);
    EXPECT_EQ(ui.today.peek(), 2025y / March / 7);
}

TEST_F(UiTest, CopiesShareTheSevenValues) {
    Ui ui = Ui::make();
    // Copying a Ui copies handles to the same signals, so what is written through the copy is read
    // through the original. Views relies on this when it provides its ui to the session and tests
    // then change v.ui.
    Ui copy = ui;
    copy.show_page(Page::FollowUps);
    copy.search.set("x");
    EXPECT_EQ(ui.page.peek(), Page::FollowUps);
    EXPECT_EQ(ui.search.peek(), "x");
    EXPECT_EQ(copy, ui);
}
