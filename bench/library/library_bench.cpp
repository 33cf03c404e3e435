// The library watcher polls the change stamp every 0.8 s and lists the folder only when it
// moved: the stamp must stay far cheaper than a listing. Measured on a library of 1,000 items.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "appdeck/src/library/library.hpp"

namespace lib = appdeck::library;
using Clock = std::chrono::steady_clock;

// Sorts the samples and takes the middle one, t[10] of 21, so a few slow runs don't shift the
// figure. runs must be at least 1, or the index is out of range.
template <class F>
double median_us(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto a = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

int main() {
    const char* work = std::getenv("CORVELO_BENCH_WORK");
    std::filesystem::path dir = std::filesystem::path(work ? work : "/tmp") / "bench-library";
    // Clears what a failed run left behind, since extra files could upset the count of 1000
    // checked below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 1000; ++i) {
        // The temporary stream closes at the end of the statement, so each file is written out
        // before timing starts. Doubled braces print as single ones, and i % 28 + 1 keeps days
        // within 01 to 28.
        std::ofstream(dir / fmt::format("item-{:04}.json", i)) << fmt::format(
            R"({{"id":"item-{0}","app":"quillora","kind":"social","title":"Post number {0}","status":"published",)"
            R"("network":"linkedin","files":[{{"path":"/media/p{0}.png","role":"image"}}],"tags":["launch","week"],)"
            R"("links":[{{"app":"quillora","label":"Draft","target":"d/{0}"}}],"plans":[],"date":"2025-03-{1:02}T09:30",)"
            R"("open":"draft:{0}","notes":"An outline of some length for post {0}.","updated":{2}}})",
            i, i % 28 + 1, 1700000000 + i);
    }
    std::size_t n = 0;
    std::uint64_t s = 0;
    const double list = median_us(21, [&] { n = lib::list_items_in(dir).size(); });
    const double stamp = median_us(201, [&] { s = lib::library_stamp_of(dir); });
    // Rejects the timings when the folder was not listed in full or gave no stamp.
    if (n != 1000 || s == 0) {
        std::fprintf(stderr, "bench_library: unexpected listing (%zu items, stamp %llu)\n", n, (unsigned long long)s);
        return 1;
    }
    // The ratio is stamp time over listing time, so smaller is better: 50 us against 5000 us
    // prints 0.010.
    fmt::print("library_stamp_1000_items: {:.0f} us (baseline list_items_in_1000_items: {:.0f} us, ratio {:.3f})\n",
               stamp, list, stamp / list);
    std::filesystem::remove_all(dir);
    return 0;
}
