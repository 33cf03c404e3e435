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

// count_due_follow_ups kept from one version of the document to the next, for a view that
// shows the count at every keystroke. A line is looked at again only when its cells' stamp
// moved; the actions all are when a contact's follow-up day, or the list of contacts, changed
// (an action gives way to its contact's follow-up of the same day). Always the same answer as
// count_due_follow_ups.
class FollowUpCounter {
public:
    FollowUpCount count(const Cockpit& c, Day today);

private:
    // A line as last looked at: what it adds to the count (0 nothing, 1 due, 2 overdue).
    struct Seen {
        RowId id = 0;
        std::uint64_t stamp = 0;
        std::uint8_t part = 0;
    };
    std::optional<Day> today_;
    std::vector<Seen> actions_, contacts_;
    std::vector<std::string> contact_days_;  // each contact's follow-up text, as last looked at
};

// The unsorted walk behind collect_follow_ups: actions, then contacts, in list order.
std::vector<FollowUp> follow_up_entries(const Cockpit& c, Day today, std::string_view limit);

// One line's follow-up, or none (no day, beyond the limit, or an action whose contact's own
// follow-up is the same day and stands for it).
std::optional<FollowUp> classify_follow_up(const Row& row, TableKind table, std::string_view day_key,
                                           std::string_view what_key, Day today, std::string_view limit,
                                           const Cockpit& c);

// A week in days: how far the postpone buttons move a follow-up.
inline constexpr std::int64_t kWeekInDays = 7;

// Moves a follow-up `days` on from the later of its day and today, through set_cell (so an
// action's contact follows). Only actions and contacts have one.
void postpone_follow_up(Cockpit& c, TableKind t, RowId id, std::int64_t days, Day today);

}  // namespace corvelo::model
