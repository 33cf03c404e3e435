/*
 * Answers questions about the cockpit without changing it: a summary of the week, a filtered list,
 * one line, and the follow-ups due. Each tool takes the document as const and builds a fresh JSON
 * answer. The summary also draws on the media cache, which run_call refreshes before the tool
 * runs. Long lists are cut, but the counts beside them cover everything that matched. days_after
 * is used by set_follow_up too, so both tools share one date range.
 */
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "src/mcp/args.hpp"
#include "src/mcp/deps.hpp"
#include "src/mcp/json_forms.hpp"
#include "src/mcp/tools.hpp"

namespace corvelo::mcp {

using nlohmann::json;
using namespace corvelo::model;
namespace chr = std::chrono;

namespace {

// Day numbers count from 1970-01-01, so the first is negative: the range runs from -719162 to
// 2932896.
constexpr std::int64_t kFirstDay = chr::sys_days{chr::year{1} / 1 / 1}.time_since_epoch().count();
constexpr std::int64_t kLastDay = chr::sys_days{chr::year{9999} / 12 / 31}.time_since_epoch().count();


// Lowers nothing itself: both texts must already be in lower case, or a match is missed.
bool contains_lowered(const std::string& haystack_lower, const std::string& needle) {
    return haystack_lower.find(needle) != std::string::npos;
}

}  // namespace

std::optional<Day> days_after(Day day, std::int64_t n) {
    std::int64_t out = 0;
    // The overflow test has to come first: a huge n would wrap `out` to a number that could land
    // inside the range. With day number 20000, n = -1 gives 19999, while INT64_MAX overflows and
    // gives none.
    if (__builtin_add_overflow(platform::text::day_number(day), n, &out) || out < kFirstDay || out > kLastDay)
        return std::nullopt;
    return Day{chr::sys_days{chr::days{out}}};
}

ToolResult overview(const Cockpit& cockpit, Day today) {
    const auto items = media_cache_snapshot();
    const std::string week = week_text(today);
    json out = json::object();
    out["today"] = platform::text::format_day(today);
    out["week"] = week;

    const ColumnDef* status = find_column(TableKind::Goals, keys::status);
    json priorities = json::object();
    // Walks the schema's choices rather than the lines, so a choice nobody uses still shows up
    // with 0. A line whose text is not one of the choices is counted nowhere.
    for (const ChoiceDef& c : status->choices) {
        std::size_t n = 0;
        for (const Row& g : cockpit.goals)
            if (cell(g, keys::week) == week && cell(g, keys::status) == c.text) ++n;
        priorities[std::string(c.text)] = n;
    }
    out["this_weeks_priorities"] = std::move(priorities);

    const ColumnDef* stage = find_column(TableKind::Contacts, keys::stage);
    json pipeline = json::object();
    for (const ChoiceDef& c : stage->choices) {
        std::size_t n = 0;
        for (const Row& r : cockpit.contacts)
            if (cell(r, keys::stage) == c.text) ++n;
        pipeline[std::string(c.text)] = n;
    }
    out["pipeline"] = std::move(pipeline);

    const Day sunday = platform::text::coming_sunday(today);
    const auto due = collect_follow_ups(cockpit, today, sunday);
    out["follow_ups_due_by_sunday"] = due.size();
    // A part of the count above, not an addition to it: overdue entries are also in `due`.
    out["follow_ups_overdue"] = static_cast<std::size_t>(
        std::count_if(due.begin(), due.end(), [](const FollowUp& f) { return f.urgency == FollowUpBucket::Overdue; }));

    const std::string monday_text = platform::text::format_day(platform::text::monday_of(today));
    const std::string sunday_text = platform::text::format_day(sunday);
    // Holds pointers into `items`, which therefore has to stay alive and unchanged until the JSON
    // is built.
    std::vector<const appdeck::library::Item*> in_week;
    for (const auto& item : items) {
        const std::string_view d = appdeck::library::item_day(item);
        // Days are compared as text, which works only while both sides are written so that they
        // sort as dates do. An item with an empty day sorts before Monday and is left out.
        if (d >= monday_text && d <= sunday_text) in_week.push_back(&item);
    }
    std::stable_sort(in_week.begin(), in_week.end(),
                     [](const auto* a, const auto* b) { return a->date < b->date; });
    json content_items = json::array();
    for (std::size_t i = 0; i < in_week.size() && i < 30; ++i) content_items.push_back(media_item_json(*in_week[i]));
    // With 34 items, 30 are listed and `more` is 4. The size test keeps the unsigned subtraction
    // from wrapping when there are fewer than 30.
    out["this_weeks_content"] = json{{"items", std::move(content_items)},
                                     {"more", in_week.size() >= 30 ? in_week.size() - 30 : 0}};

    json tables = json::array();
    for (TableKind t : kAllTables) tables.push_back(table_overview_json(cockpit, t));
    out["tables"] = std::move(tables);
    return out;
}

// The filters add up: a line must pass each one given, and a blank one counts as not given. Lines
// come in table order.
ToolResult list_lines(const Cockpit& cockpit, const json& arguments) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());

    std::optional<std::string> filter;
    const std::string_view filter_key = filter_column(*table);
    if (auto f = nonblank_text(arg(arguments, "filter"))) {
        auto v = choice_value(*find_column(*table, filter_key), *f);
        if (!v) return std::unexpected(v.error());
        filter = std::move(*v);
    }

    std::optional<std::string> contact;
    if (auto c = nonblank_text(arg(arguments, "contact"))) {
        if (*table != TableKind::Actions) return std::unexpected(std::string("contact filters the actions table only"));
        // The id is tried before the name, so a text that reads as an existing id picks that
        // contact even if another bears it as a name.
        const Row* found = contact_by_id_text(cockpit, *c);
        if (!found) found = contact_by_name(cockpit, *c);
        if (!found)
            return std::unexpected(no_contact_text(*c));
        // Actions refer to their contact by id, so the comparison below is with the id as text,
        // whichever way the contact was found.
        contact = fmt::format("{}", found->id);
    }

    std::optional<std::string> text;
    if (auto t = nonblank_text(arg(arguments, "text"))) text = platform::text::to_lower(*t);

    std::uint64_t limit = 50;
    // A limit of 0 becomes 1 and 500 becomes 200; without a whole number it stays 50.
    if (auto l = unsigned_whole(arg(arguments, "limit"))) limit = std::clamp<std::uint64_t>(*l, 1, 200);

    const auto cols = columns(*table);
    std::size_t matching = 0;
    json lines = json::array();
    for (const Row& line : cockpit.table(*table)) {
        if (filter && cell(line, filter_key) != *filter) continue;
        if (contact && cell(line, keys::contact) != *contact) continue;
        if (text) {
            bool hit = false;
            for (const ColumnDef& c : cols) {
                // Searches each column's display text, not the stored cell, so a hit is on what a
                // reader would see.
                if (contains_lowered(platform::text::to_lower(cell_display_text(cockpit, c, line)), *text)) {
                    hit = true;
                    break;
                }
            }
            if (!hit) continue;
        }
        // Counting goes on past the limit: 120 matches with limit 50 answer matching 120 and shown
        // 50.
        if (matching < limit) lines.push_back(line_json(cockpit, *table, line));
        ++matching;
    }
    // Read before `lines` is moved into the answer, when its size would no longer be reliable.
    const std::size_t shown = lines.size();
    return json{{"table", std::string(table_key(*table))},
                {"matching", matching},
                {"shown", shown},
                {"lines", std::move(lines)}};
}

ToolResult get_line(const Cockpit& cockpit, const json& arguments) {
    auto table = parse_table_arg(arguments);
    if (!table) return std::unexpected(table.error());
    auto id = find_line(cockpit, *table, arguments);
    if (!id) return std::unexpected(id.error());
    return line_json_by_id(cockpit, *table, *id, true);
}

ToolResult follow_ups(const Cockpit& cockpit, const json& arguments, Day today) {
    Day through = platform::text::coming_sunday(today);
    const json* days = arg(arguments, "days");
    if (auto n = unsigned_whole(days)) {
        // A number above INT64_MAX would turn negative in the cast, so it is refused first, with
        // the same error as a day past 9999. 0 means today only.
        auto d = *n <= static_cast<std::uint64_t>(INT64_MAX) ? days_after(today, static_cast<std::int64_t>(*n))
                                                              : std::nullopt;
        if (!d) return std::unexpected(fmt::format("days {} reaches past the year 9999", *n));
        through = *d;
    } else if (auto s = signed_whole(days); s && *s < 0) {
        return std::unexpected(std::string("days counts forward from today: 0 or more"));
    }
    return json{{"today", platform::text::format_day(today)},
                {"through", platform::text::format_day(through)},
                {"follow_ups", follow_ups_json(collect_follow_ups(cockpit, today, through))}};
}

}  // namespace corvelo::mcp
