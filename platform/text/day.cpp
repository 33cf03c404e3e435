/*
 * Turns calendar days into text and back and does week arithmetic on them. parse_day checks the
 * shape, then the digits, then the calendar, so number never meets a non-digit there. The week
 * functions shift a plain day count and convert back, which carries correctly across month and
 * year ends.
 */
#include "platform/text/day.hpp"

#include <fmt/format.h>

namespace platform::text {

namespace {
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

unsigned number(std::string_view s) {
    unsigned n = 0;
    for (char c : s) n = n * 10 + static_cast<unsigned>(c - '0');
    return n;
}
}  // namespace

std::string format_day(Day d) {
    int y = static_cast<int>(d.year());
    unsigned m = static_cast<unsigned>(d.month()), dd = static_cast<unsigned>(d.day());
    if (y >= 0) return fmt::format("{:04}-{:02}-{:02}", y, m, dd);
    // The sign is written apart because a width of 4 would count it: year -5 gives "-0005", not
    // "-005".
    return fmt::format("-{:04}-{:02}-{:02}", -y, m, dd);
}

std::optional<Day> parse_day(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    if (!digits(t.substr(0, 4)) || !digits(t.substr(5, 2)) || !digits(t.substr(8, 2))) return std::nullopt;
    Day d{std::chrono::year(static_cast<int>(number(t.substr(0, 4)))), std::chrono::month(number(t.substr(5, 2))),
          std::chrono::day(number(t.substr(8, 2)))};
    if (!d.ok()) return std::nullopt;
    return d;
}

std::string display_day(Day d) {
    // The year keeps four digits, as in the stored form: 0999, not 999.
    const int y = static_cast<int>(d.year());
    // Needs a month from 1 to 12, since month - 1 indexes the table.
    return fmt::format("{} {} {}{:04}", static_cast<unsigned>(d.day()), kMonths[static_cast<unsigned>(d.month()) - 1],
                       y < 0 ? "-" : "", y < 0 ? -y : y);
}

unsigned weekday_from_monday(Day d) {
    // iso_encoding: Monday 1 ... Sunday 7
    return std::chrono::weekday(std::chrono::sys_days(d)).iso_encoding() - 1;
}

Day add_days(Day d, std::int64_t n) {
    return Day(std::chrono::sys_days(d) + std::chrono::days(n));
}

// The cast comes before the minus: negating the unsigned 2 of a Wednesday would wrap to a huge
// positive number.
Day monday_of(Day d) { return add_days(d, -static_cast<std::int64_t>(weekday_from_monday(d))); }

Day coming_sunday(Day d) { return add_days(d, 6 - static_cast<std::int64_t>(weekday_from_monday(d))); }

unsigned iso_week(Day d) {
    // The week belongs to the ISO year of its Thursday; week 1 holds that year's first Thursday.
    Day thursday = add_days(monday_of(d), 3);
    Day jan1{thursday.year(), std::chrono::January, std::chrono::day(1)};
    // Friday 2021-01-01 has its Thursday on 2020-12-31, 365 days after 1 January 2020, so 365 / 7
    // + 1 gives week 53.
    auto days_in = day_number(thursday) - day_number(jan1);
    return static_cast<unsigned>(days_in / 7 + 1);
}

}  // namespace platform::text
