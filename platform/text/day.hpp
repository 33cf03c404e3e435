#pragma once
// Calendar days. Never reads the clock or the C locale: callers pass today in, and month
// names come from a fixed English table.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

using Day = std::chrono::year_month_day;

// "%Y-%m-%d", e.g. "2025-03-05".
std::string format_day(Day d);

// The day when the whole text is "YYYY-MM-DD" (four-digit year, two-digit month and day) and
// names a real date; none otherwise (spaces, one-digit parts, trailing text, 2025-02-30).
std::optional<Day> parse_day(std::string_view text);

// "%-d %b %Y" with English month abbreviations and a four-digit year, e.g. "5 Mar 2025",
// "2 Jan 0999".
std::string display_day(Day d);

// The ISO 8601 week number, 1 to 53 (the ISO year is not returned).
unsigned iso_week(Day d);

// The day n days later (earlier when n is negative).
Day add_days(Day d, std::int64_t n);

// Monday = 0 ... Sunday = 6.
unsigned weekday_from_monday(Day d);

// The Monday of the day's week, and its coming Sunday (the day itself on a Sunday).
Day monday_of(Day d);
Day coming_sunday(Day d);

// The day as a plain number of days since 1970-01-01, for comparisons and differences.
inline std::int64_t day_number(Day d) { return std::chrono::sys_days(d).time_since_epoch().count(); }

}  // namespace platform::text
