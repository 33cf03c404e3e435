/*
 * Turns one stored cell into the editor its column's kind calls for, and turns what the user does
 * there back into edits of the Cockpit signal. The value shown arrives with the props and changes
 * leave through edit(), so Field keeps no state of its own. The plain kinds share one writer, the
 * follow-up day adds a postponing edit beside it, and contact and media cells are passed on, props
 * unchanged, to their own components.
 */
#include "src/components/ui/edit.hpp"
#include "src/components/detail/field.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "src/components/detail/contact_field.hpp"
#include "src/components/detail/media_field.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/follow_ups.hpp"
#include "src/model/pipeline.hpp"

namespace corvelo::components::detail {

using namespace platform::webui;
using model::ColumnKind;

// The four-iterator std::equal also compares lengths: three choices against the same three plus a
// fourth are different, and nothing past the shorter list is read. A member added to ColumnDef or
// ChoiceDef has to be added here too, or two columns that differ in it count as the same.
bool same_column(const model::ColumnDef& a, const model::ColumnDef& b) {
    return a.kind == b.kind && a.key == b.key && a.label == b.label && a.essential == b.essential &&
           a.width == b.width &&
           std::equal(a.choices.begin(), a.choices.end(), b.choices.begin(), b.choices.end(),
                      [](const model::ChoiceDef& x, const model::ChoiceDef& y) { return x.text == y.text && x.tone == y.tone; });
}

bool FieldProps::operator==(const FieldProps& o) const {
    return value == o.value && id == o.id && table == o.table && same_column(column, o.column);
}

namespace {

// The value must equal the choice's text exactly, so a stored text that is not among the choices
// leaves all the buttons plain.
std::string choice_class(const model::ChoiceDef& choice, std::string_view value) {
    if (value != choice.text) return "choice";
    return fmt::format("choice choice-on choice-{}", model::tone_word(choice.tone));
}

}  // namespace

Node Field(Scope& cx, const FieldProps& p) {
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    auto& ui = use_context<Ui>(cx);
    const model::Day today = ui.today.read();

    // Every editor writes through here: one write access per event, which notifies the
    // panel and the save.
    auto write_cell = [cockpit, table = p.table, id = p.id, key = std::string(p.column.key)](std::string text) {
        // The handler runs after Field has returned, so it holds copies of the line's table, id
        // and column key instead of referring to p.
        edit(cockpit, {model::SetCell{table, id, key, std::move(text)}});
    };
    auto caption = [&] { return span(text(std::string(p.column.label))); };

    switch (p.column.kind) {
    case ColumnKind::Text: {
        auto on_text_input = write_cell;
        return label({cls("field")}, caption(), input({value(p.value), on_input(on_text_input)}));
    }
    case ColumnKind::LongText: {
        auto on_long_text_input = write_cell;
        return label({cls("field")}, caption(), textarea({rows(3), value(p.value), on_input(on_long_text_input)}));
    }
    case ColumnKind::Date: {
        auto on_date_input = write_cell;
        return label({cls("field field-short")}, caption(),
                     input({type("date"), value(p.value), on_input(on_date_input)}));
    }
    case ColumnKind::Week: {
        auto on_week_input = write_cell;
        // W46 is a placeholder, not a format that is enforced: a text such as "next week" is
        // stored too.
        return label({cls("field field-short")}, caption(),
                     input({placeholder("W46"), value(p.value), on_input(on_week_input)}));
    }
    case ColumnKind::Choice:
        return div({cls("field")}, caption(),
                   div({cls("choices")}, each(p.column.choices, [&](const model::ChoiceDef& choice) {
                           // Clicking the choice that is already on writes the same text again; it
                           // does not clear the cell.
                           auto on_choice = [write_cell, choice_text = std::string(choice.text)] { write_cell(choice_text); };
                           return keyed(std::string(choice.text),
                                        button({cls(choice_class(choice, p.value)), on_click(on_choice)},
                                               text(std::string(choice.text))));
                       })));
    case ColumnKind::FollowUpDate: {
        auto on_follow_up_date_input = write_cell;
        auto on_postpone_field = [cockpit, table = p.table, id = p.id, today] {
            edit(cockpit, {model::PostponeFollowUp{table, id, model::kWeekInDays, today}});
        };
        // An empty cell is also what decides the button: once p.value is empty, the next drawing
        // offers "In a week" in place of "Clear".
        auto on_clear_follow_up = [write_cell] { write_cell(std::string()); };
        return div({cls("field field-short")}, caption(),
                   div({cls("field-row")},
                       input({type("date"), value(p.value), on_input(on_follow_up_date_input)}),
                       p.value.empty()
                           ? button({cls("btn btn-small"), title("Follow up a week from today"), on_click(on_postpone_field)},
                                    text("In a week"))
                           : button({cls("btn btn-small"), title("Nothing to follow up any more"), on_click(on_clear_follow_up)},
                                    text("Clear"))));
    }
    case ColumnKind::Contact: return component(ContactField, p);
    case ColumnKind::Media: return component(MediaField, p);
    }
    return empty();
}

}  // namespace corvelo::components::detail
