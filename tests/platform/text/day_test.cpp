/*
 * Fixes the reading, writing and calendar arithmetic of days. The tests build their expected days
 * from numbers with d() and compare them with what the text functions and week functions return.
 * The cases gather around borders: malformed or impossible dates, years below 1000, and weeks that
 * straddle New Year.
 */
#include "platform/text/day.hpp"

#include <gtest/gtest.h>

using namespace platform::text;
using namespace std::chrono;

namespace {
Day d(int y, unsigned m, unsigned dd) { return Day{year(y), month(m), day(dd)}; }
}  // namespace

TEST(Day, ReadsOnlyWholeIsoDays) {
    EXPECT_EQ(parse_day("2025-03-05"), d(2025, 3, 5));
    EXPECT_EQ(parse_day("2024-02-29"), d(2024, 2, 29));
    // Each entry breaks the form or the calendar: missing zeros, blanks at the ends, other
    // separators, a sign, a trailing time. 2025-02-29 has the right shape but does not exist, as
    // 2025 is no leap year.
    for (const char* bad : {"", "2025-3-5", "2025-03-5", " 2025-03-05", "2025-03-05 ", "2025/03/05", "2025-02-29",
                            "2025-13-01", "2025-00-10", "2025-01-32", "soon", "2025-03-05T10:00", "+025-03-05"})
        EXPECT_EQ(parse_day(bad), std::nullopt) << bad;
}

TEST(Day, FormatsAndDisplaysInEnglish) {
    EXPECT_EQ(format_day(d(2025, 3, 5)), "2025-03-05");
    EXPECT_EQ(format_day(d(987, 12, 31)), "0987-12-31");
    EXPECT_EQ(display_day(d(2025, 3, 5)), "5 Mar 2025");
    EXPECT_EQ(display_day(d(2026, 12, 21)), "21 Dec 2026");
    EXPECT_EQ(display_day(d(2026, 9, 1)), "1 Sep 2026");
}

TEST(Day, TheShownYearKeepsFourDigits) {
    const std::pair<Day, const char*> cases[] = {
        {d(999, 1, 2), "2 Jan 0999"}, {d(45, 6, 7), "7 Jun 0045"}, {d(0, 1, 1), "1 Jan 0000"},
        {d(1000, 12, 31), "31 Dec 1000"}, {d(9999, 12, 31), "31 Dec 9999"},
    };
    for (const auto& [day, shown] : cases) EXPECT_EQ(display_day(day), shown) << format_day(day);
}

TEST(Day, IsoWeekAtYearEnds) {
    struct Case { Day day; unsigned week; };
    // An ISO week belongs to the year that holds its Thursday. 30 December 2024 is a Monday whose
    // Thursday is 2 January 2025, so it is in week 1, while the Sunday before still closes week
    // 52. 1 January 2027 is a Friday, so its Thursday falls in 2026 and it lies in week 53.
    const Case cases[] = {
        {d(2024, 12, 30), 1},  {d(2024, 12, 29), 52}, {d(2027, 1, 1), 53}, {d(2026, 12, 31), 53},
        {d(2027, 1, 4), 1},    {d(2025, 12, 31), 1},  {d(2021, 1, 3), 53}, {d(2021, 1, 4), 1},
        {d(2026, 3, 1), 9},    {d(2026, 12, 16), 51}, {d(2023, 1, 1), 52}, {d(2020, 12, 31), 53},
        {d(2025, 3, 5), 10},
    };
    for (const auto& c : cases) EXPECT_EQ(iso_week(c.day), c.week) << format_day(c.day);
}

TEST(Day, WeekdaysAndArithmetic) {
    EXPECT_EQ(weekday_from_monday(d(2025, 3, 3)), 0u);
    EXPECT_EQ(weekday_from_monday(d(2025, 3, 9)), 6u);
    EXPECT_EQ(coming_sunday(d(2025, 3, 3)), d(2025, 3, 9));
    // A Sunday is its own coming Sunday, whereas monday_of goes back six days from it.
    EXPECT_EQ(coming_sunday(d(2025, 3, 9)), d(2025, 3, 9));
    EXPECT_EQ(monday_of(d(2025, 3, 9)), d(2025, 3, 3));
    EXPECT_EQ(monday_of(d(2025, 12, 31)), d(2025, 12, 29));
    // February 2025 has 28 days, so two days after the 27th is 1 March.
    EXPECT_EQ(add_days(d(2025, 2, 27), 2), d(2025, 3, 1));
    EXPECT_EQ(add_days(d(2025, 1, 1), -1), d(2024, 12, 31));
    EXPECT_LT(d(2025, 1, 1), d(2025, 1, 2));
}
