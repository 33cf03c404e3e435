// The follow-up walk the sidebar, the guide and the follow-ups page do at every change of the
// document, on a cockpit of 30,000 contacts against one of 1,000 (1,000 lines in each other
// table for both). A ratio is the large cockpit's time divided by the small one's.
//
// The machine is shared, so the sizes run interleaved, round after round, and each figure is
// its fastest round.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "bench/gen/gen.hpp"
#include "src/model/follow_ups.hpp"

namespace {

using namespace corvelo;

std::size_t sink = 0;

template <class F>
double time_us(F&& f) {
    auto a = std::chrono::steady_clock::now();
    sink += f();
    auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void line(const std::string& name, double large, double small) {
    fmt::print("{}, 30,000 contacts: {:.1f} us (baseline {}, 1,000 contacts: {:.1f} us, ratio {:.2f})\n", name, large,
               name, small, large / small);
}

}  // namespace

int main() {
    const model::Cockpit large = bench::generate_cockpit(30000, 1000, 1);
    const model::Cockpit small = bench::generate_cockpit(1000, 1000, 1);
    // Mid-way through the generated days: about half of the dated lines are due.
    const model::Day today{std::chrono::year(2025), std::chrono::July, std::chrono::day(2)};

    auto list = [&](const model::Cockpit& c) { return [&] { return model::due_follow_ups(c, today).size(); }; };

    auto count = [&](const model::Cockpit& c) { return [&] { return model::count_due_follow_ups(c, today).due; }; };

    double list_large = 1e18, list_small = 1e18, count_large = 1e18, count_small = 1e18;
    for (int round = 0; round < 30; ++round) {
        list_large = std::min(list_large, time_us(list(large)));
        list_small = std::min(list_small, time_us(list(small)));
        count_large = std::min(count_large, time_us(count(large)));
        count_small = std::min(count_small, time_us(count(small)));
    }
    line("due_follow_ups", list_large, list_small);
    line("count_due_follow_ups", count_large, count_small);
    if (sink == 0) std::puts("");
    return 0;
}
