/*
 * Creates the shared workspace signals and switches pages, clearing what the last page left behind
 * before the next one opens.
 */
#include "src/components/ui/ui.hpp"

#include "platform/runtime/clock.hpp"

namespace corvelo::components {

Ui Ui::make() {
    Ui ui;
    ui.page.set(Page::Guide);
    ui.today.set(platform::runtime::Clock::get().today());
    return ui;
}

void Ui::show_page(Page p) const {
    selected.set(std::nullopt);
    search.set(std::string());
    filter.set(std::nullopt);
    sort.set(std::nullopt);
    notice.set(std::nullopt);
    today.set(platform::runtime::Clock::get().today());
    page.set(p);
}

void Ui::open_line(Page p, model::RowId id) const {
    // Must come first: show_page clears the selection and would undo the set below.
    show_page(p);
    selected.set(id);
}

}  // namespace corvelo::components
