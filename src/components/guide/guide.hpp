#pragma once
// The start page: what the cockpit is for, how many goals are done, in progress or blocked,
// how many contacts stand at each stage, how many follow-ups are due before Sunday, and the
// four steps of the weekly routine. Every tile, the due button and every step opens the page
// that shows those lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webui/session.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::components::guide {

platform::webui::Node Guide(platform::webui::Scope& cx);

// A tile: a choice of the goals' status or the contacts' stage, its tone and its count.
struct Tile {
    std::string text;
    model::Tone tone = model::Tone::Neutral;
    std::size_t count = 0;
    bool operator==(const Tile&) const = default;
};

// "Done", "In progress" and "Blocked", each with the goals whose status is exactly that text.
std::vector<Tile> count_goals_by_status(const model::Cockpit& c);
// Every stage in schema order, each with the contacts whose stage is exactly that text.
std::vector<Tile> guide_stage_counts(const model::Cockpit& c);

// The due button's text, for n follow-ups due by Sunday of which k are overdue.
std::string due_text(std::size_t n, std::size_t k);

// A tile opens its table clean, then filters it on the tile's text: the page change clears
// the filter, so it is set after.
void on_priority_tile(const Ui& ui, const std::string& status);
void on_stage_tile(const Ui& ui, const std::string& stage);

}  // namespace corvelo::components::guide
