#pragma once
// A test page for the workspace views: the three contexts the window's root provides (the
// cockpit, the workspace state, the library items), a fixed day on the process clock, and a
// TestHost rendering one view.
#include <memory>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/webui/test_host.hpp"
#include "src/components/ui/ui.hpp"
#include "tests/src/model/fixture.hpp"

namespace views {

using corvelo::components::Page;
using corvelo::components::Ui;
using corvelo::model::Cockpit;
using corvelo::model::Day;
using platform::webui::Node;
using platform::webui::Signal;

// Wednesday 5 March 2025; its week ends on Sunday 9 March.
inline const Day kWednesday = fixture::day(2025, 3, 5);

class Views {
public:
    Views(Node root, Cockpit c, Day today = kWednesday) : cockpit(std::move(c)) {
        platform::runtime::Clock::get().set_today(today);
        ui = Ui::make();
        host = std::make_unique<platform::webui::TestHost>(std::move(root), [this](platform::webui::Session& s) {
            s.provide_root(cockpit);
            s.provide_root(ui);
            s.provide_root(items);
            s.provide_root(saving);
        });
        host->settle();
    }
    ~Views() {
        host.reset();
        platform::runtime::Clock::get().reset();
    }

    const Cockpit& doc() const { return cockpit.peek(); }
    // Sets a line's cell as an edit would, then lets the page catch up.
    template <class F>
    void change(F f) {
        cockpit.update(f);
        host->settle();
    }

    Signal<Cockpit> cockpit;
    Ui ui;
    appdeck::ui::library::LibraryItems items;
    corvelo::components::SaveState saving;
    std::unique_ptr<platform::webui::TestHost> host;
};

// Puts text into every one of the Ui's sheet values, so a test can see them cleared.
inline void dirty(const Ui& ui) {
    ui.selected.set(corvelo::model::RowId(99));
    ui.search.set("x");
    ui.filter.set("y");
    ui.sort.set(corvelo::components::Sort{1, false});
    ui.notice.set("z");
}

inline bool clean(const Ui& ui) {
    return !ui.selected.peek() && ui.search.peek().empty() && !ui.filter.peek() && !ui.sort.peek() &&
           !ui.notice.peek();
}

}  // namespace views
