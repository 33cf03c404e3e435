#pragma once
// A professional network's connections export, as the network writes it: note lines, a blank
// line, then "First Name,Last Name,URL,Email Address,Company,Position,Connected On".
#include <cstdint>
#include <string>
#include <vector>

namespace bench_csv {

struct ConnectionsPlan {
    std::size_t records = 30000;
    // Names already in the cockpit; every `reuse_every`-th record carries one of them (in other
    // letter case and with spaces around), so that the import leaves it out.
    std::vector<std::string> known_names;
    std::size_t reuse_every = 10;
    // Every `repeat_every`-th record repeats an earlier record of the file.
    std::size_t repeat_every = 50;
    std::uint64_t seed = 7;
};

struct Connections {
    std::string text;
    std::size_t expected_added = 0;
    std::size_t expected_skipped = 0;
};

Connections generate_connections(const ConnectionsPlan& plan);

}  // namespace bench_csv
