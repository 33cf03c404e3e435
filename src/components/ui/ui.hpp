#pragma once
// The workspace state that is not part of the document: the open page, the line open in the
// editor, the sheet's search, filter, sort and notice, and the day the pages count from.
// App makes one Ui and provides it as context; copies are handles to the same seven values.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/webui/signal.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::components {

// The open page: 0 to 4 are the tables in TableKind order, then the guide and the follow-ups.
enum class Page : std::uint8_t { Goals = 0, Actions = 1, Signals = 2, Questions = 3, Contacts = 4, Guide = 5, FollowUps = 6 };

// Whether the window's document is on disk, for the views that say so: the line shown above
// the workspace while saving is held back or a save failed, none while saves land. The
// window's root provides it.
struct SaveState {
    platform::webui::Signal<std::optional<std::string>> problem;
    bool operator==(const SaveState&) const = default;
};

// The page that shows a table.
constexpr Page table_page(model::TableKind t) { return static_cast<Page>(static_cast<std::uint8_t>(t)); }
// The table a page shows; none for the guide and the follow-ups.
constexpr std::optional<model::TableKind> page_table(Page p) {
    if (static_cast<std::uint8_t>(p) > 4) return std::nullopt;
    return static_cast<model::TableKind>(static_cast<std::uint8_t>(p));
}

// Sort column (index in the table's schema) and direction.
struct Sort {
    std::size_t column = 0;
    bool ascending = true;
    bool operator==(const Sort&) const = default;
};

struct Ui {
    platform::webui::Signal<Page> page;
    platform::webui::Signal<std::optional<model::RowId>> selected;
    platform::webui::Signal<std::string> search;
    platform::webui::Signal<std::optional<std::string>> filter;
    platform::webui::Signal<std::optional<Sort>> sort;
    platform::webui::Signal<std::optional<std::string>> notice;
    platform::webui::Signal<std::chrono::year_month_day> today;

    // The guide open, nothing selected, no search, filter, sort or notice; today from the
    // process clock.
    static Ui make();

    // Clears the selection, search, filter, sort and notice, takes today's date again, then
    // opens the page (also when it is the open one).
    void show_page(Page p) const;
    // show_page, then opens the line in the editor.
    void open_line(Page p, model::RowId id) const;

    bool operator==(const Ui&) const = default;
};

}  // namespace corvelo::components
