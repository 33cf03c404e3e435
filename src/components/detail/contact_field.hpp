#pragma once
// The editor of a Contact cell: a field that shows the linked contact (or "No one in
// particular") and opens a list the page draws, headed by "No one in particular", of every
// contact sorted by name regardless of letter case; "Open ›" beside it while the cell names an
// existing contact.
//
// No native select holds the contacts: the list is the page's, windowed (only the entries in
// view are in the page), so a press shows it at once at any size of the network. Typing while
// the field has the focus narrows it to the entries whose shown text holds what was typed,
// ignoring case, those that begin with it first; the arrows, PageUp, PageDown, Home and End
// move through it, Enter or a click picks, Escape closes it and changes nothing. A pick writes
// the cell with the contact's id, or empty text for "No one in particular", and leaves the focus
// on the field. Its stylesheet, contact_field.css, is in the window's head.
//
// The sorted list is kept for the process and made again only when the contacts' ids or names
// changed, so neither typing elsewhere in the panel nor opening the editor sorts every contact.
// Its entries go to the page with the field's script, as data, when the field appears, and
// again when they change; they leave the page with the field.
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
