#pragma once
// The changes a writer makes to the cockpit, as values: each one can be applied to the
// document it was made on and again, later, to a newer document another writer saved, where
// the same rules run (the contact rule of set_cell, the next id, the import's matching).
//
// Lines are named by id. A line an operation makes gets the next id of the document it is
// applied to; applied again elsewhere it may get another one, and an IdMap carries that
// change to every later operation that names the line (by its id, or in a contact cell that
// holds the id). An operation keeps the ids its lines got where it was applied last, so that
// it always speaks in the ids of the newest document it ran on.
//
// A contact cell is never written with the id of a contact the document lacks: on a newer
// document the contact may be gone, and the cell is then left out, as deleting the contact
// would have done.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/text/day.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/csv_import.hpp"
#include "src/model/follow_ups.hpp"
#include "src/model/media_cache.hpp"

namespace corvelo::model {

using platform::text::Day;

struct SetCell {
    TableKind table = TableKind::Goals;
    RowId id = 0;
    std::string key, value;
};
struct AddLine {
    TableKind table = TableKind::Goals;
    Cells cells;
};
struct DuplicateLine {
    TableKind table = TableKind::Goals;
    RowId id = 0;
};
struct DeleteLine {
    TableKind table = TableKind::Goals;
    RowId id = 0;
};
struct PostponeFollowUp {
    TableKind table = TableKind::Goals;
    RowId id = 0;
    std::int64_t days = kWeekInDays;
    Day today;
};
// The lines of a CSV file, read and matched to the table's columns already (off the main
// thread, for a large file); the import's rules run where the operation is applied.
struct ImportLines {
    TableKind table = TableKind::Goals;
    std::shared_ptr<const CsvLines> lines;
    Day today;
};
// The post sync with the library's items as they were.
struct SyncPosts {
    std::shared_ptr<const std::vector<MediaItem>> items;
    Day today;
};

struct Operation {
    std::variant<SetCell, AddLine, DuplicateLine, DeleteLine, PostponeFollowUp, ImportLines, SyncPosts> what;
    // The ids of the lines it made, in the order it made them, where it was applied last.
    std::vector<RowId> made;
    // For an import of contacts and the post sync, what each made line stands for (the
    // contact's name, the post): applied again, the lines pair by it, since the newer document
    // may have such a line already and then none is made for it.
    std::vector<std::string> made_keys;
    bool applied = false;
};

// Where the lines made by operations went when they were applied again: their id in the
// document the operations were made on → their id in the one they ran on.
class IdMap {
public:
    RowId operator()(RowId id) const {
        auto it = to_.find(id);
        return it == to_.end() ? id : it->second;
    }
    void add(RowId from, RowId to);
    bool empty() const { return to_.empty(); }
    const std::unordered_map<RowId, RowId>& entries() const { return to_; }

private:
    std::unordered_map<RowId, RowId> to_;
};

// What applying gave.
struct Applied {
    // The lines made, with the ids they got.
    std::vector<RowId> made;
    // DuplicateLine: whether the line to copy was there. ImportLines: the import's outcome.
    bool found = false;
    ImportOutcome imported;
};

// Applies the operation to the document: its ids are first read through `ids`; lines it makes
// get the document's next ids (above this thread's IdFloor), and when it had been applied
// before and a line now gets another id, `ids` learns it. Afterwards the operation names the
// ids of this document.
Applied apply(Cockpit& doc, Operation& op, IdMap& ids);

// Applies an operation already applied to a document equal to `doc` (a copy kept in step):
// its lines get the very ids they got there.
void apply_again(Cockpit& doc, const Operation& op);

// Whether `next`, made right after `last`, may replace it: both write the same cell, and the
// cell's rule gives the same with the later value alone. For an action's description and
// follow-up text that holds while neither value is blank; the action's other rule cells
// (type, date, contact, follow-up day) are never folded.
bool folds_into(const Operation& last, const Operation& next);

}  // namespace corvelo::model
