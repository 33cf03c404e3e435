#include "src/model/pipeline.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/text/unicode.hpp"
#include "src/model/lines.hpp"

namespace corvelo::model {

namespace {

constexpr std::array<std::string_view, 6> kTriggerKeys = {keys::type,    keys::date,      keys::action,
                                                          keys::contact, keys::follow_up, keys::follow_up_on};

std::optional<int> stage_rank(std::string_view stage) {
    if (stage.empty() || stage == stage::lead) return 0;
    if (stage == stage::contacted) return 1;
    if (stage == stage::in_conversation) return 2;
    return std::nullopt;
}

struct Target {
    std::string_view stage;
    int rank;
};

std::optional<Target> stage_target(std::string_view type) {
    if (type == action_type::message_sent) return Target{stage::contacted, 1};
    if (type == action_type::call || type == action_type::interview) return Target{stage::in_conversation, 2};
    return std::nullopt;
}

// Whether an action dated `date` is the contact's latest: the contact has actions and none is
// dated after it. That is the first of actions_for_contact, found without sorting them at
// every keystroke.
bool is_latest_action(const Cockpit& c, RowId contact_id, std::string_view date) {
    const auto named = actions_with_contact(c.actions, id_text(contact_id));
    return !named.empty() &&
           std::none_of(named.begin(), named.end(), [&](const Row& x) { return cell(x, keys::date) > date; });
}

void contact_rule(Cockpit& c, RowId action_id) {
    const Row* a = find_row(c, TableKind::Actions, action_id);
    if (!a) return;
    if (platform::text::trim(cell(*a, keys::action)).empty()) return;
    auto contact_id = parse_id_text(cell(*a, keys::contact));
    if (!contact_id) return;
    const Row* contact = find_row(c, TableKind::Contacts, *contact_id);
    if (!contact) return;

    std::string date(cell(*a, keys::date));
    std::string follow_on(cell(*a, keys::follow_up_on));
    std::string next(platform::text::trim(cell(*a, keys::follow_up)));

    std::optional<std::string_view> new_stage;
    if (auto target = stage_target(cell(*a, keys::type)))
        if (auto rank = stage_rank(cell(*contact, keys::stage)); rank && target->rank > *rank)
            new_stage = target->stage;

    RowId cid = contact->id;
    if (new_stage) set_cell(c, TableKind::Contacts, cid, keys::stage, std::string(*new_stage));
    if (!follow_on.empty() && is_latest_action(c, cid, date)) {
        set_cell(c, TableKind::Contacts, cid, keys::follow_up, std::move(follow_on));
        if (!next.empty()) set_cell(c, TableKind::Contacts, cid, keys::next, std::move(next));
    }
}

}  // namespace

void set_cell(Cockpit& c, TableKind t, RowId id, std::string_view key, std::string value) {
    Row* row = find_row(c, t, id);
    if (!row) return;
    // A cell that already holds the text is left as it is, so its line keeps its stamp and
    // views and saves see no change: the contact rule writes the same day and step again at
    // every keystroke in an action.
    const Cells& cells = row->cells;
    if (auto it = cells.find(key); it == cells.end() || it->second != value)
        row->cells.insert_or_assign(std::string(key), std::move(value));
    if (t == TableKind::Actions && std::find(kTriggerKeys.begin(), kTriggerKeys.end(), key) != kTriggerKeys.end())
        contact_rule(c, id);
}

std::vector<std::reference_wrapper<const Row>> actions_with_contact(const std::vector<Row>& actions,
                                                                    std::string_view text) {
    std::vector<std::reference_wrapper<const Row>> out;
    for (const auto& a : actions) {
        auto it = a.cells.find(keys::contact);
        if (it != a.cells.end() && it->second == text) out.emplace_back(a);
    }
    return out;
}

std::vector<std::reference_wrapper<const Row>> actions_for_contact(const Cockpit& c, RowId contact_id) {
    auto out = actions_with_contact(c.actions, id_text(contact_id));
    std::stable_sort(out.begin(), out.end(),
                     [](const Row& x, const Row& y) { return cell(x, keys::date) > cell(y, keys::date); });
    return out;
}

}  // namespace corvelo::model
