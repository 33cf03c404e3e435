#pragma once
// The cards: each shown line as one button with its name and its essential values, drawn in
// place of the grid when the page column is narrow.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/day.hpp"
#include "platform/webui/session.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/schema.hpp"

namespace corvelo::components::sheet {

struct CardProps {
    model::RowId id = 0;
    model::Cells cells;
    model::TableKind table = model::TableKind::Goals;
    bool on = false;
    std::uint64_t others = 0;  // SearchTexts::others: a card is drawn again when it moves
    bool operator==(const CardProps&) const = default;
};

// One line as a card; a click selects it. Reads Ui.today from the context, and the cockpit
// there without following it: what the card shows of other lines comes with `others`.
platform::webui::Node Card(platform::webui::Scope& cx, const CardProps& p);

// The essential columns other than the title: (line columns, meta columns). Days, weeks,
// choices and follow-up days are meta; everything else is a line.
std::pair<std::vector<model::ColumnDef>, std::vector<model::ColumnDef>> split_columns_by_kind(
    std::span<const model::ColumnDef> columns, model::TableKind table);

// A labelled value of a card.
platform::webui::Node card_line(std::string_view label, std::string_view text);

// A small value in the card's meta row; a value of only digits gets the column label in front.
platform::webui::Node card_meta_item(model::TableKind table, const model::ColumnDef& column, std::string_view text,
                                     platform::text::Day today);

// One card per line, keyed by its id, in the order given.
std::vector<platform::webui::Node> sheet_cards(std::span<const model::Row* const> lines, model::TableKind table,
                                               const std::optional<model::RowId>& selected, std::uint64_t others = 0);

}  // namespace corvelo::components::sheet
