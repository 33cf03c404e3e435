#pragma once
// The editor of a Contact cell: every contact in a drop-down list sorted by name regardless
// of letter case, headed by "No one in particular", and "Open ›" while the cell names an
// existing contact.
//
// The sorted list is kept for the process and made again only when the contacts' ids or names
// changed, so neither typing elsewhere in the panel nor opening the editor sorts every contact.
// Opening the editor puts two options in the page, "No one in particular" and the linked
// contact; the page gets the whole list once per version of it, after it has painted, and puts
// every contact in the select when the select is first pressed, focused or typed into.
#include <compare>
#include <optional>
#include <string_view>

#include "platform/webui/session.hpp"
#include "src/components/detail/field.hpp"

namespace corvelo::components::detail {

// Both texts lower-cased with the full Unicode mapping, then compared byte by byte in UTF-8
// (a proper beginning first).
std::strong_ordering compare_names_ignoring_case(std::string_view a, std::string_view b);

// The contact a cell names: an optional "+" and ASCII digits within 64 bits, naming a line of
// the contacts table; none otherwise.
std::optional<model::RowId> linked_contact(const model::Cockpit& c, std::string_view value);

// Contexts: Ui and Signal<Cockpit>.
platform::webui::Node ContactField(platform::webui::Scope& cx, const FieldProps& p);

}  // namespace corvelo::components::detail
