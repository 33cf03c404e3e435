#include "src/model/merge.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "src/model/lines.hpp"

namespace corvelo::model {

namespace {

using ById = std::unordered_map<RowId, const Row*>;

// The first line of each id: a file may repeat an id, and the lines' operations take the first.
ById by_id(const std::vector<Row>& rows) {
    ById out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.emplace(r.id, &r);
    return out;
}

std::vector<Row>::iterator find_id(std::vector<Row>& rows, RowId id) {
    return std::find_if(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; });
}

// Makes on `to` every change of the cells from `base` to `mine`.
void put_cell_changes(const Cells& base, const Cells& mine, Cells& to) {
    auto b = base.begin();
    auto m = mine.begin();
    while (b != base.end() || m != mine.end()) {
        if (m == mine.end() || (b != base.end() && b->first < m->first)) {
            to.erase(b->first);  // I removed the cell
            ++b;
        } else if (b == base.end() || m->first < b->first) {
            to.insert_or_assign(m->first, m->second);  // I added it
            ++m;
        } else {
            if (b->second != m->second) to.insert_or_assign(m->first, m->second);
            ++b;
            ++m;
        }
    }
}

// A "Post" action for a post that both sides logged since `base`: theirs stands for it.
bool logged_by_both(const Row& added, const PostLog& base, const PostLog& theirs) {
    auto type = added.cells.find("type");
    auto media = added.cells.find("media");
    if (type == added.cells.end() || type->second != "Post" || media == added.cells.end()) return false;
    return theirs.logged.contains(media->second) && !base.logged.contains(media->second);
}

}  // namespace

Merged merge_changes(const Cockpit& base, const Cockpit& mine, Cockpit theirs) {
    Merged out;
    if (mine == base) {
        out.document = std::move(theirs);
        return out;
    }
    std::unordered_set<RowId> taken;
    for (TableKind t : ALL_TABLES)
        for (const Row& r : theirs.table(t)) taken.insert(r.id);
    RowId next_free = std::max(next_row_id(theirs), next_row_id(mine));
    auto take_free = [&] {
        while (taken.contains(next_free)) ++next_free;
        return next_free++;
    };

    for (TableKind t : ALL_TABLES) {
        const std::vector<Row>& b_rows = base.table(t);
        const std::vector<Row>& m_rows = mine.table(t);
        std::vector<Row>& rows = theirs.table(t);
        if (m_rows == b_rows) continue;
        const ById in_base = by_id(b_rows);
        const ById in_mine = by_id(m_rows);

        // Lines I deleted.
        std::erase_if(rows, [&](const Row& r) { return in_base.contains(r.id) && !in_mine.contains(r.id); });
        // Lines I changed; one they deleted stays deleted.
        for (const Row& m : m_rows) {
            auto b = in_base.find(m.id);
            if (b == in_base.end() || b->second->cells == m.cells) continue;
            auto it = find_id(rows, m.id);
            if (it != rows.end()) put_cell_changes(b->second->cells, m.cells, it->cells);
        }
        // Lines I added, each after the line it follows in my table.
        std::optional<RowId> after;  // the id, in the result, of the last line of mine placed
        for (const Row& m : m_rows) {
            if (in_base.contains(m.id)) {
                if (find_id(rows, m.id) != rows.end()) after = m.id;
                continue;
            }
            if (t == TableKind::Actions && logged_by_both(m, base.posts, theirs.posts)) continue;
            Row added = m;
            if (taken.contains(added.id)) {
                added.id = take_free();
                out.renumbered.push_back({t, m.id, added.id});
            }
            taken.insert(added.id);
            auto at = after ? find_id(rows, *after) : rows.end();
            auto pos = after && at != rows.end() ? at + 1 : rows.begin();
            after = added.id;
            rows.insert(pos, std::move(added));
        }
    }

    if (mine.posts.since != base.posts.since) theirs.posts.since = mine.posts.since;
    for (const std::string& id : mine.posts.logged)
        if (!base.posts.logged.contains(id)) theirs.posts.logged.insert(id);
    out.document = std::move(theirs);
    return out;
}

}  // namespace corvelo::model
