/*
 * Gives the system's wall time, or a fixed one while fixed_ holds a value. Dates are derived from
 * now through local_date, so fixing the time fixes the day too. The mutex guards fixed_ between
 * threads.
 */
#include "platform/runtime/clock.hpp"

#include <ctime>

namespace platform::runtime {

Clock& Clock::get() {
    static Clock clock;
    return clock;
}

Clock::TimePoint Clock::now() const {
    std::lock_guard lock(mutex_);
    return fixed_ ? *fixed_ : std::chrono::system_clock::now();
}

std::chrono::year_month_day Clock::today() const { return local_date(now()); }

std::chrono::year_month_day Clock::local_date(TimePoint t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
    return std::chrono::year_month_day{std::chrono::year(tm.tm_year + 1900),
                                       std::chrono::month(unsigned(tm.tm_mon + 1)),
                                       std::chrono::day(unsigned(tm.tm_mday))};
}

void Clock::set(TimePoint t) {
    std::lock_guard lock(mutex_);
    fixed_ = t;
}

void Clock::set_today(std::chrono::year_month_day day) {
    std::tm tm{};
    tm.tm_year = int(day.year()) - 1900;
    tm.tm_mon = int(unsigned(day.month())) - 1;
    tm.tm_mday = int(unsigned(day.day()));
    tm.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies on that day.
    tm.tm_isdst = -1;
    set(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

void Clock::advance(std::chrono::system_clock::duration d) {
    std::lock_guard lock(mutex_);
    // With no time fixed yet, this also stops the clock, at the present moment plus d.
    fixed_ = (fixed_ ? *fixed_ : std::chrono::system_clock::now()) + d;
}

void Clock::reset() {
    std::lock_guard lock(mutex_);
    fixed_.reset();
}

}  // namespace platform::runtime
