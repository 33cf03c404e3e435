#pragma once
// The 1,000 rows both start-up programs show, so the two pages carry the same content.
#include <fmt/format.h>

#include <array>
#include <string>

namespace bench_window {

inline constexpr int kRows = 1000;

struct Row {
    int id;
    std::string name;
    std::string stage;
    std::string next;
    std::string due;
};

inline Row row(int i) {
    static constexpr std::array<const char*, 5> stages = {"Lead", "Contacted", "Meeting", "Proposal", "Won"};
    return Row{i + 1, fmt::format("Contact {}", i + 1), stages[static_cast<std::size_t>(i) % stages.size()],
               fmt::format("Call about offer {}", (i * 7) % 97), fmt::format("2026-{:02}-{:02}", i % 12 + 1, i % 28 + 1)};
}

// The script both pages run once their table is in place: it reports after the next paint.
inline constexpr const char* kAfterPaint = "requestAnimationFrame(() => requestAnimationFrame(() => REPORT));";

}  // namespace bench_window
