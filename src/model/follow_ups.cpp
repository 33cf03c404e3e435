#include "src/model/follow_ups.hpp"

#include <algorithm>

#include "src/model/pipeline.hpp"

namespace corvelo::model {

namespace {

struct Place {
    TableKind table;
    std::string_view day_key, what_key;
};
constexpr Place PLACES[] = {{TableKind::Actions, keys::follow_up_on, keys::follow_up},
                            {TableKind::Contacts, keys::follow_up, keys::next}};

const Place* place_of(TableKind t) {
    for (const auto& p : PLACES)
        if (p.table == t) return &p;
    return nullptr;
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
    std::string_view due = cell(row, day_key);
    auto d = platform::text::parse_day(due);
    if (!d) return std::nullopt;
    FollowUpBucket urgency;
    if (*d < today)
        urgency = FollowUpBucket::Overdue;
    else if (*d == today)
        urgency = FollowUpBucket::Today;
    else if (*d <= platform::text::coming_sunday(today))
        urgency = FollowUpBucket::LaterThisWeek;
    else
        urgency = FollowUpBucket::Later;
    if (due > limit) return std::nullopt;

    const Row* contact = nullptr;
    if (table == TableKind::Actions) {
        contact = contact_by_id_text(c, cell(row, keys::contact));
        if (contact && cell(*contact, keys::follow_up) == due) return std::nullopt;
    }
    FollowUp f;
    f.table = table;
    f.id = row.id;
    f.due = std::string(due);
    f.urgency = urgency;
    f.title = std::string(cell(row, title_key(table)));
    f.what = std::string(cell(row, what_key));
    if (contact) f.contact = std::string(cell(*contact, keys::name));
    return f;
}

std::vector<FollowUp> follow_up_entries(const Cockpit& c, Day today, std::string_view limit) {
    std::vector<FollowUp> out;
    for (const auto& p : PLACES)
        for (const auto& r : c.table(p.table))
            if (auto f = classify_follow_up(r, p.table, p.day_key, p.what_key, today, limit, c))
                out.push_back(std::move(*f));
    return out;
}

std::vector<FollowUp> collect_follow_ups(const Cockpit& c, Day today, Day through) {
    std::string limit = format_day(through);
    auto out = follow_up_entries(c, today, limit);
    std::stable_sort(out.begin(), out.end(), [](const FollowUp& a, const FollowUp& b) { return a.due < b.due; });
    return out;
}

std::vector<FollowUp> due_follow_ups(const Cockpit& c, Day today) {
    return collect_follow_ups(c, today, platform::text::coming_sunday(today));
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
