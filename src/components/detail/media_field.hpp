#pragma once
// The editor of a Media cell: a drop-down list of the first 80 library items (and the
// linked one when it lies further down) headed by "None"; under it the linked item's status
// with buttons that open it in its application and, for a safe address, in the browser.
#include "platform/webui/session.hpp"
#include "src/components/detail/field.hpp"

namespace corvelo::components::detail {

// At most this many library items are offered, plus the linked one.
inline constexpr std::size_t kMediaOptionsMax = 80;

// Contexts: Ui (notice), Signal<Cockpit> and the library items.
platform::webui::Node MediaField(platform::webui::Scope& cx, const FieldProps& p);

}  // namespace corvelo::components::detail
