#pragma once
// The wall clock. Every caller that needs the time of day or today's date takes it from here,
// so tests can fix the day.

#include <chrono>
#include <mutex>
#include <optional>

namespace platform::runtime {

class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The process-wide clock.
    static Clock& get();

    TimePoint now() const;
    // Today's date in the local time zone (TZ honoured).
    std::chrono::year_month_day today() const;

    // Fixes the wall time (tests); it stays until advanced, set again or reset.
    void set(TimePoint t);
    // Fixes the wall time to local noon of the given day.
    void set_today(std::chrono::year_month_day day);
    void advance(std::chrono::system_clock::duration d);
    // Back to the system's clock.
    void reset();

    // The local calendar date of a wall time.
    static std::chrono::year_month_day local_date(TimePoint t);

private:
    mutable std::mutex mutex_;
    std::optional<TimePoint> fixed_;
};

}  // namespace platform::runtime
