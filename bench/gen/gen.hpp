#pragma once
// Large cockpit documents for benchmarks: `contacts` contacts and `others_per_table` lines in
// each of the four other tables, with every column filled with plausible text (some of it
// non-ASCII, typographic quotes, line breaks), actions pointing at contacts, days around 2025.
// The same arguments always give the same document.
#include <cstddef>
#include <cstdint>

#include "src/model/cockpit.hpp"

namespace corvelo::bench {

model::Cockpit generate_cockpit(std::size_t contacts, std::size_t others_per_table, std::uint64_t seed);

}  // namespace corvelo::bench
