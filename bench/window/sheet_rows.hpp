#pragma once
// The contacts both table-page programs show: the same texts, so the pages carry the same
// content. Five of them mention "zephyr", which the search benchmark narrows to.
#include <fmt/format.h>

#include <string>

#include "src/model/cockpit.hpp"

namespace bench_window {

inline corvelo::model::Row sheet_contact(int i, int count) {
    static const char* stages[] = {"Lead", "Contacted", "In conversation", "Proposal sent", "Client", "Not now"};
    static const char* nexts[] = {"Send the proposal",
                                  "Call back after the trade fair to talk about the second phase of the pilot, "
                                  "with the numbers from the first month and a short list of open questions",
                                  "", "Ask for an introduction to their head of operations"};
    corvelo::model::Row r{static_cast<corvelo::model::RowId>(i + 1), {}};
    r.cells["name"] = fmt::format("Contact {}", i + 1);
    r.cells["stage"] = stages[i % 6];
    r.cells["next"] = nexts[i % 4];
    if (i % 3 != 2) r.cells["follow_up"] = fmt::format("2025-03-{:02}", i % 28 + 1);
    r.cells["email"] = fmt::format("contact{}@example.com", i + 1);
    r.cells["source"] = "Network export";
    r.cells["about"] = i % (count / 5 > 0 ? count / 5 : 1) == 7 ? "Runs zephyr logistics" : "Operations lead";
    return r;
}

inline corvelo::model::Cockpit sheet_cockpit(int contacts) {
    corvelo::model::Cockpit c;
    c.contacts.reserve(static_cast<std::size_t>(contacts));
    for (int i = 0; i < contacts; ++i) c.contacts.push_back(sheet_contact(i, contacts));
    return c;
}

}  // namespace bench_window
