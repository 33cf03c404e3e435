#include "src/model/operations.hpp"

#include <algorithm>
#include <utility>

#include "platform/text/unicode.hpp"
#include "src/model/follow_ups.hpp"
#include "src/model/lines.hpp"
#include "src/model/pipeline.hpp"
#include "src/model/post_sync.hpp"
#include "src/model/schema.hpp"

namespace corvelo::model {

namespace {

bool is_contact_cell(TableKind t, std::string_view key) {
    const ColumnDef* c = find_column(t, key);
    return c && c->kind == ColumnKind::Contact;
}

// A contact cell's text read through the map: an id of a made contact becomes its id now.
void follow_contact(TableKind t, std::string_view key, std::string& value, const IdMap& ids) {
    if (ids.empty() || !is_contact_cell(t, key)) return;
    if (auto id = parse_id_text(value); id && ids(*id) != *id) value = id_text(ids(*id));
}

// A contact cell that names a contact the document lacks is left out.
bool names_missing_contact(const Cockpit& doc, TableKind t, std::string_view key, std::string_view value) {
    if (!is_contact_cell(t, key) || !parse_id_text(value)) return false;
    return contact_by_id_text(doc, value) == nullptr;
}

// The lines of the table whose id is at least `from`, in order: those an operation made.
std::vector<RowId> made_from(const Cockpit& doc, TableKind t, RowId from) {
    std::vector<RowId> out;
    for (const Row& r : doc.table(t))
        if (r.id >= from) out.push_back(r.id);
    return out;
}

struct Apply {
    Cockpit& doc;
    const IdMap& ids;
    Applied& out;

    void operator()(SetCell& s) {
        s.id = ids(s.id);
        follow_contact(s.table, s.key, s.value, ids);
        if (names_missing_contact(doc, s.table, s.key, s.value)) {
            if (Row* r = find_row(doc, s.table, s.id)) r->cells.erase(s.key);
            return;
        }
        set_cell(doc, s.table, s.id, s.key, s.value);
    }
    void operator()(AddLine& a) {
        for (auto& [key, value] : a.cells) follow_contact(a.table, key, value, ids);
        Cells cells = a.cells;
        std::vector<std::string> gone;
        for (const auto& [key, value] : std::as_const(cells))
            if (names_missing_contact(doc, a.table, key, value)) gone.push_back(key);
        for (const std::string& key : gone) cells.erase(key);
        out.made.push_back(add_row(doc, a.table, std::move(cells)));
    }
    void operator()(DuplicateLine& d) {
        d.id = ids(d.id);
        DuplicateOutcome copy = duplicate_row(doc, d.table, d.id);
        out.found = copy.found;
        if (copy.found) out.made.push_back(copy.id);
    }
    void operator()(DeleteLine& d) {
        d.id = ids(d.id);
        delete_row(doc, d.table, d.id);
    }
    void operator()(PostponeFollowUp& p) {
        p.id = ids(p.id);
        postpone_follow_up(doc, p.table, p.id, p.days, p.today);
    }
    void operator()(ImportLines& i) {
        const RowId from = next_row_id(doc);
        if (i.lines) out.imported = add_csv_lines(doc, i.table, *i.lines, i.today);
        out.made = made_from(doc, i.table, from);
    }
    void operator()(SyncPosts& s) {
        const RowId from = next_row_id(doc);
        if (s.items) sync_media_posts(doc, *s.items, s.today);
        out.made = made_from(doc, TableKind::Actions, from);
    }
};

// The table the operation makes its lines in.
TableKind made_in(const Operation& op) {
    return std::visit(
        [](const auto& o) -> TableKind {
            if constexpr (std::is_same_v<std::decay_t<decltype(o)>, SyncPosts>) return TableKind::Actions;
            else return o.table;
        },
        op.what);
}

// What a line made by an import of contacts or by the post sync stands for; such an operation
// makes a line only where the document lacks one for it. None for the other operations.
bool made_by_key(const Operation& op) {
    if (std::holds_alternative<SyncPosts>(op.what)) return true;
    const auto* i = std::get_if<ImportLines>(&op.what);
    return i && i->table == TableKind::Contacts;
}

std::string key_of(const Operation& op, const Row& r) {
    if (std::holds_alternative<SyncPosts>(op.what)) return std::string(cell(r, keys::media));
    return platform::text::to_lower(platform::text::trim(cell(r, keys::name)));
}

std::vector<std::string> keys_of(const Cockpit& doc, const Operation& op, const std::vector<RowId>& made) {
    std::vector<std::string> out;
    if (!made_by_key(op)) return out;
    for (RowId id : made) {
        const Row* r = find_row(doc, made_in(op), id);
        out.push_back(r ? key_of(op, *r) : std::string());
    }
    return out;
}

// The line of the document that stands for `key` already: the contact of that name, the
// action that points at that post.
std::optional<RowId> line_for_key(const Cockpit& doc, const Operation& op, std::string_view key) {
    if (key.empty()) return std::nullopt;
    for (const Row& r : doc.table(made_in(op)))
        if (key_of(op, r) == key) return r.id;
    return std::nullopt;
}

// Pairs the lines made where the operation ran before with those made now, by what they stand
// for; one not made again is the line that stood for it there already, or no line (0) when
// the document has none.
void pair_by_key(const Cockpit& doc, const Operation& op, const Applied& now, const std::vector<std::string>& keys,
                 IdMap& ids) {
    std::vector<bool> taken(now.made.size(), false);
    for (std::size_t i = 0; i < op.made.size(); ++i) {
        const std::string key = i < op.made_keys.size() ? op.made_keys[i] : std::string();
        std::optional<RowId> to;
        for (std::size_t j = 0; j < now.made.size() && !to; ++j)
            if (!taken[j] && keys[j] == key) {
                taken[j] = true;
                to = now.made[j];
            }
        if (!to) to = line_for_key(doc, op, key);
        ids.add(op.made[i], to.value_or(0));
    }
}

}  // namespace

void IdMap::add(RowId from, RowId to) {
    // The keys are ids of the document the operations were made on, the values ids of the one
    // they run on now: a value may equal another line's key, and names another line then.
    if (from == to) to_.erase(from);
    else to_.insert_or_assign(from, to);
}

Applied apply(Cockpit& doc, Operation& op, IdMap& ids) {
    Applied out;
    std::visit(Apply{doc, ids, out}, op.what);
    std::vector<std::string> keys = keys_of(doc, op, out.made);
    if (op.applied && made_by_key(op)) {
        pair_by_key(doc, op, out, keys, ids);
    } else if (op.applied) {
        const std::size_t n = std::min(op.made.size(), out.made.size());
        for (std::size_t i = 0; i < n; ++i)
            if (op.made[i] != out.made[i]) ids.add(op.made[i], out.made[i]);
    }
    op.made = out.made;
    op.made_keys = std::move(keys);
    op.applied = true;
    return out;
}

void apply_again(Cockpit& doc, const Operation& op) {
    Operation copy = op;
    IdMap none;
    Applied got = apply(doc, copy, none);
    if (got.made == op.made) return;
    // The copy gave other ids (another floor): the lines take the ones they have elsewhere.
    std::vector<Row>& rows = doc.table(made_in(op));
    for (std::size_t i = 0; i < got.made.size() && i < op.made.size(); ++i)
        for (Row& r : rows)
            if (r.id == got.made[i]) {
                r.id = op.made[i];
                break;
            }
}

bool folds_into(const Operation& last, const Operation& next) {
    const auto* a = std::get_if<SetCell>(&last.what);
    const auto* b = std::get_if<SetCell>(&next.what);
    if (!a || !b || a->table != b->table || a->id != b->id || a->key != b->key) return false;
    if (a->table != TableKind::Actions) return true;
    const std::string_view key = a->key;
    const bool rule_cell = key == keys::type || key == keys::date || key == keys::action || key == keys::contact ||
                           key == keys::follow_up || key == keys::follow_up_on;
    if (!rule_cell) return true;
    if (key != keys::action && key != keys::follow_up) return false;
    return !platform::text::trim(a->value).empty() && !platform::text::trim(b->value).empty();
}

}  // namespace corvelo::model
