#include "src/model/follow_ups.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "src/model/pipeline.hpp"

namespace corvelo::model {

namespace {

struct Place {
    TableKind table;
    std::string_view day_key, what_key;
};
constexpr Place kPlaces[] = {{TableKind::Actions, keys::follow_up_on, keys::follow_up},
                            {TableKind::Contacts, keys::follow_up, keys::next}};

const Place* place_of(TableKind t) {
    for (const auto& p : kPlaces)
        if (p.table == t) return &p;
    return nullptr;
}

// The first contact with an id, for the many lookups of one walk. Contacts are nearly always
// in ascending id order (ids are handed out upwards), so the list itself is searched; any other
// order gets a sorted copy of the positions, made once, on the first lookup.
class ContactIndex {
public:
    explicit ContactIndex(const std::vector<Row>& contacts) : contacts_(contacts) {}

    const Row* find(std::string_view id_text) {
        auto id = parse_id_text(id_text);
        if (!id) return nullptr;
        if (!ready_) make();
        if (ascending_) {
            auto it = std::lower_bound(contacts_.begin(), contacts_.end(), *id,
                                       [](const Row& r, RowId v) { return r.id < v; });
            return it != contacts_.end() && it->id == *id ? &*it : nullptr;
        }
        auto it = std::lower_bound(by_id_.begin(), by_id_.end(), std::pair{*id, std::size_t{0}});
        return it != by_id_.end() && it->first == *id ? &contacts_[it->second] : nullptr;
    }

private:
    void make() {
        ready_ = true;
        ascending_ = std::adjacent_find(contacts_.begin(), contacts_.end(),
                                        [](const Row& a, const Row& b) { return a.id >= b.id; }) == contacts_.end();
        if (ascending_) return;
        // (id, position) pairs in order: the first position of an id sorts first.
        by_id_.reserve(contacts_.size());
        for (std::size_t i = 0; i < contacts_.size(); ++i) by_id_.emplace_back(contacts_[i].id, i);
        std::sort(by_id_.begin(), by_id_.end());
    }

    const std::vector<Row>& contacts_;
    bool ready_ = false, ascending_ = false;
    std::vector<std::pair<RowId, std::size_t>> by_id_;
};

FollowUpBucket urgency_of(Day due, Day today) {
    if (due < today) return FollowUpBucket::Overdue;
    if (due == today) return FollowUpBucket::Today;
    if (due <= platform::text::coming_sunday(today)) return FollowUpBucket::LaterThisWeek;
    return FollowUpBucket::Later;
}

// One line's part in the walk: its day text when it is a follow-up within the limit, and the
// action's contact (null for a contact, or an action without a known contact). An action whose
// contact's own follow-up falls the same day gives way to it.
struct Hit {
    std::string_view due;
    Day day;
    const Row* contact = nullptr;
};

// A cell's text, trying first the position the key had in the line before: lines of a table
// nearly always hold the same keys, and one compare is cheaper than a search through the cells.
struct HintedCell {
    std::string_view key;
    std::size_t at = 0;

    std::string_view operator()(const Row& row) {
        const auto& cells = row.cells;
        if (at < cells.size()) {
            const auto& c = *(cells.begin() + static_cast<std::ptrdiff_t>(at));
            if (c.first == key) return c.second;
        }
        auto it = cells.find(key);
        if (it == cells.end()) return {};
        at = static_cast<std::size_t>(it - cells.begin());
        return it->second;
    }

    // Each line's cells are an allocation of their own: the walk waits on memory, not on the
    // compares, unless the cell of a line a few places on is asked for ahead of time.
    void prefetch(const Row& row) const {
        if (at >= row.cells.size()) return;
        const char* p = reinterpret_cast<const char*>(&*(row.cells.begin() + static_cast<std::ptrdiff_t>(at)));
        __builtin_prefetch(p);
        __builtin_prefetch(p + sizeof(Cells::value_type) - 1);
    }
};
constexpr std::size_t kPrefetchAhead = 32;

template <class FindContact>
std::optional<Hit> hit_of(const Row& row, TableKind table, std::string_view due, std::string_view limit,
                          FindContact&& find_contact) {
    // A day is ten bytes: most texts that are none go before any compare.
    if (due.size() != 10 || due > limit) return std::nullopt;
    auto day = platform::text::parse_day(due);
    if (!day) return std::nullopt;
    Hit h{due, *day};
    if (table == TableKind::Actions) {
        h.contact = find_contact(cell(row, keys::contact));
        if (h.contact && cell(*h.contact, keys::follow_up) == due) return std::nullopt;
    }
    return h;
}

// The cells an entry copies besides its day, each found the way the day is.
struct EntryCells {
    HintedCell title, what;
};

FollowUp entry_of(const Row& row, TableKind table, EntryCells& cells, const Hit& h, Day today) {
    FollowUp f;
    f.table = table;
    f.id = row.id;
    f.due = std::string(h.due);
    f.urgency = urgency_of(h.day, today);
    f.title = std::string(cells.title(row));
    f.what = std::string(cells.what(row));
    if (h.contact) f.contact = std::string(cell(*h.contact, keys::name));
    return f;
}

// Calls visit(row, place, hit) for every follow-up within the limit: actions, then contacts,
// in list order.
template <class Visit>
void walk(const Cockpit& c, std::string_view limit, Visit&& visit) {
    ContactIndex contacts(c.contacts);
    auto find_contact = [&](std::string_view text) { return contacts.find(text); };
    for (const auto& p : kPlaces) {
        HintedCell day{p.day_key};
        const auto& rows = c.table(p.table);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i + kPrefetchAhead < rows.size()) day.prefetch(rows[i + kPrefetchAhead]);
            if (auto h = hit_of(rows[i], p.table, day(rows[i]), limit, find_contact)) visit(rows[i], p, *h);
        }
    }
}

}  // namespace

std::string_view bucket_label(FollowUpBucket b) {
    switch (b) {
        case FollowUpBucket::Overdue: return "Overdue";
        case FollowUpBucket::Today: return "Today";
        case FollowUpBucket::LaterThisWeek: return "Later this week";
        case FollowUpBucket::Later: return "Later";
    }
    return "";
}

std::optional<FollowUp> classify_follow_up(const Row& row, TableKind table, std::string_view day_key,
                                           std::string_view what_key, Day today, std::string_view limit,
                                           const Cockpit& c) {
    auto h = hit_of(row, table, cell(row, day_key), limit, [&](std::string_view text) { return contact_by_id_text(c, text); });
    if (!h) return std::nullopt;
    EntryCells cells{{title_key(table)}, {what_key}};
    return entry_of(row, table, cells, *h, today);
}

std::vector<FollowUp> follow_up_entries(const Cockpit& c, Day today, std::string_view limit) {
    EntryCells cells[std::size(kPlaces)] = {{{title_key(kPlaces[0].table)}, {kPlaces[0].what_key}},
                                           {{title_key(kPlaces[1].table)}, {kPlaces[1].what_key}}};
    std::vector<FollowUp> out;
    walk(c, limit, [&](const Row& r, const Place& p, const Hit& h) {
        out.push_back(entry_of(r, p.table, cells[&p - kPlaces], h, today));
    });
    return out;
}

std::vector<FollowUp> collect_follow_ups(const Cockpit& c, Day today, Day through) {
    std::string limit = format_day(through);
    auto entries = follow_up_entries(c, today, limit);
    // Sort positions rather than the entries: the position breaks ties, which keeps it stable.
    std::vector<std::pair<std::string_view, std::size_t>> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order.emplace_back(entries[i].due, i);
    std::sort(order.begin(), order.end());
    std::vector<FollowUp> out;
    out.reserve(entries.size());
    for (const auto& o : order) out.push_back(std::move(entries[o.second]));
    return out;
}

std::vector<FollowUp> due_follow_ups(const Cockpit& c, Day today) {
    return collect_follow_ups(c, today, platform::text::coming_sunday(today));
}

FollowUpCount count_due_follow_ups(const Cockpit& c, Day today) {
    const std::string limit = format_day(platform::text::coming_sunday(today));
    FollowUpCount n;
    walk(c, limit, [&](const Row&, const Place&, const Hit& h) {
        ++n.due;
        n.overdue += h.day < today;
    });
    return n;
}

FollowUpCount FollowUpCounter::count(const Cockpit& c, Day today) {
    if (today_ != today) {
        actions_.clear();
        contacts_.clear();
        contact_days_.clear();
        today_ = today;
    }
    const std::string limit = format_day(platform::text::coming_sunday(today));
    auto part_of = [&](const std::optional<Hit>& h) -> std::uint8_t { return !h ? 0 : h->day < today ? 2 : 1; };

    // Contacts first: whether one's follow-up day moved decides whether the actions are all
    // looked at again.
    bool contacts_moved = contacts_.size() != c.contacts.size();
    contacts_.resize(c.contacts.size());
    contact_days_.resize(c.contacts.size());
    auto no_contact = [](std::string_view) -> const Row* { return nullptr; };
    for (std::size_t i = 0; i < c.contacts.size(); ++i) {
        const Row& r = c.contacts[i];
        Seen& seen = contacts_[i];
        if (seen.id == r.id && seen.stamp == r.cells.stamp() && seen.stamp != 0) continue;
        const std::string_view day = cell(r, keys::follow_up);
        contacts_moved = contacts_moved || seen.id != r.id || contact_days_[i] != day;
        seen = {r.id, r.cells.stamp(), part_of(hit_of(r, TableKind::Contacts, day, limit, no_contact))};
        contact_days_[i] = std::string(day);
    }

    ContactIndex index(c.contacts);
    auto find_contact = [&](std::string_view text) { return index.find(text); };
    actions_.resize(c.actions.size());
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
        const Row& r = c.actions[i];
        Seen& seen = actions_[i];
        if (!contacts_moved && seen.id == r.id && seen.stamp == r.cells.stamp() && seen.stamp != 0) continue;
        seen = {r.id, r.cells.stamp(), part_of(hit_of(r, TableKind::Actions, cell(r, keys::follow_up_on), limit, find_contact))};
    }

    FollowUpCount n;
    for (const auto* seen : {&actions_, &contacts_})
        for (const Seen& s : *seen) {
            n.due += s.part != 0;
            n.overdue += s.part == 2;
        }
    return n;
}

void postpone_follow_up(Cockpit& c, TableKind t, RowId id, std::int64_t days, Day today) {
    const Place* p = place_of(t);
    if (!p) return;
    Day base = today;
    if (const Row* r = find_row(c, t, id))
        if (auto d = platform::text::parse_day(cell(*r, p->day_key)); d && *d > today) base = *d;
    set_cell(c, t, id, p->day_key, format_day(platform::text::add_days(base, days)));
}

}  // namespace corvelo::model
