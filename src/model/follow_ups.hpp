#pragma once
// Follow-ups: the days on which the user means to get back to someone, from actions
// (`follow_up_on`, with `follow_up`) and contacts (`follow_up`, with `next`).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/model/cockpit.hpp"
#include "src/model/lines.hpp"

namespace corvelo::model {

enum class FollowUpBucket : std::uint8_t { Overdue = 0, Today = 1, LaterThisWeek = 2, Later = 3 };

// "Overdue", "Today", "Later this week", "Later".
std::string_view bucket_label(FollowUpBucket b);

// One due follow-up; copies of the texts it shows, no reference into the document.
struct FollowUp {
    TableKind table = TableKind::Actions;
    RowId id = 0;
    std::string due;
    FollowUpBucket urgency = FollowUpBucket::Later;
    std::string title;
    std::string what;
    std::string contact;
    bool operator==(const FollowUp&) const = default;
};

// The follow-ups whose day text is not after `through`, ordered by day text (stable: actions
// before contacts, list order within a table).
std::vector<FollowUp> collect_follow_ups(const Cockpit& c, Day today, Day through);

// The follow-ups the window shows: through the coming Sunday of today.
std::vector<FollowUp> due_follow_ups(const Cockpit& c, Day today);

// How many follow-ups due_follow_ups gives, and how many of them are overdue, without making
// the entries.
struct FollowUpCount {
    std::size_t due = 0;
    std::size_t overdue = 0;
    bool operator==(const FollowUpCount&) const = default;
};
FollowUpCount count_due_follow_ups(const Cockpit& c, Day today);

// The unsorted walk behind collect_follow_ups: actions, then contacts, in list order.
std::vector<FollowUp> follow_up_entries(const Cockpit& c, Day today, std::string_view limit);

// One line's follow-up, or none (no day, beyond the limit, or an action whose contact's own
// follow-up is the same day and stands for it).
std::optional<FollowUp> classify_follow_up(const Row& row, TableKind table, std::string_view day_key,
                                           std::string_view what_key, Day today, std::string_view limit,
                                           const Cockpit& c);

// Moves a follow-up `days` on from the later of its day and today, through set_cell (so an
// action's contact follows). Only actions and contacts have one.
void postpone_follow_up(Cockpit& c, TableKind t, RowId id, std::int64_t days, Day today);

}  // namespace corvelo::model
