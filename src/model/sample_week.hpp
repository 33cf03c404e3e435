#pragma once
// The sample week: a small, coherent cockpit whose days lie around today's week.
#include <cstdint>
#include <string>

#include "src/model/cockpit.hpp"
#include "src/model/lines.hpp"

namespace corvelo::model {

// 21 lines (5 contacts, 3 goals, 5 actions, 4 signals, 4 questions), empty post log. Cells are
// put in place directly; no cell rule runs.
Cockpit sample_week(Day today);

// "YYYY-MM-DD" of the day n days after (before, when negative) the given day.
std::string day_after(Day day, std::int64_t n);

}  // namespace corvelo::model
