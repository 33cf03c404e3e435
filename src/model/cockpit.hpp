#pragma once
// The cockpit document held in memory: five tables of lines and the post log.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "src/model/cells.hpp"
#include "src/model/schema.hpp"

namespace corvelo::model {

using RowId = std::uint64_t;

struct Row {
    RowId id = 0;
    Cells cells;
    bool operator==(const Row&) const = default;
};

struct PostLog {
    std::string since;                             // YYYY-MM-DD, empty until first set
    std::set<std::string, std::less<>> logged;     // media item ids already logged
    bool operator==(const PostLog&) const = default;
};

struct Cockpit {
    std::vector<Row> goals, actions, signals, questions, contacts;
    PostLog posts;

    std::vector<Row>& table(TableKind t) { return *lists()[table_index(t)]; }
    const std::vector<Row>& table(TableKind t) const { return *const_cast<Cockpit*>(this)->lists()[table_index(t)]; }
    bool operator==(const Cockpit&) const = default;

private:
    std::array<std::vector<Row>*, 5> lists() { return {&goals, &actions, &signals, &questions, &contacts}; }
};

}  // namespace corvelo::model
