#pragma once
// Putting one writer's changes onto a document another writer saved in between, so that no
// change either of them made is lost.
//
// `base` is the document both started from (the file as this writer last read or wrote it),
// `mine` this writer's document now, `theirs` the newer file. The result is `theirs` with
// every change from `base` to `mine` made on it:
// - a cell that only one side changed keeps that side's value; a cell both changed takes
//   mine, since this save comes later;
// - a line either side deleted stays deleted (a line I changed that they deleted, too);
// - a line I added is put after the line it follows in my table (or first), with its cells as
//   I have them; when they took its id for a line of theirs, mine gets the next free id;
// - the post log's `since` is mine when I changed it; `logged` keeps what either side logged.
//   A "Post" action I added for a post that they logged too is left out: a post is logged once.
// Cell rules are not run again: each writer ran them when it made its change, so the result
// is what the two changes give in either order when they touch different lines.
#include <vector>

#include "src/model/cockpit.hpp"

namespace corvelo::model {

// A line of mine that had to take another id.
struct Renumbered {
    TableKind table = TableKind::Goals;
    RowId from = 0;
    RowId to = 0;
    bool operator==(const Renumbered&) const = default;
};

struct Merged {
    Cockpit document;
    std::vector<Renumbered> renumbered;
};

Merged merge_changes(const Cockpit& base, const Cockpit& mine, Cockpit theirs);

}  // namespace corvelo::model
