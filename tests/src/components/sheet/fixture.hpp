#pragma once
// A table page on the test host: the cockpit, the workspace state and the library items as the
// window's root provides them, today fixed at Wednesday 2025-03-05.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/webui/test_host.hpp"
#include "src/components/sheet/sheet_view.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/cockpit.hpp"
#include "src/model/lines.hpp"

namespace sheet_fixture {

using corvelo::components::Page;
using corvelo::components::Ui;
using corvelo::model::Cells;
using corvelo::model::Cockpit;
using corvelo::model::Row;
using corvelo::model::RowId;
using corvelo::model::TableKind;
using platform::webui::Node;
using platform::webui::Scope;
using platform::webui::Signal;
using platform::webui::TestHost;

inline platform::text::Day day(int y, unsigned m, unsigned d) {
    return platform::text::Day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}
inline platform::text::Day wednesday() { return day(2025, 3, 5); }

// Renders whatever `make` builds, inside the same contexts as a page.
struct MakeProps {
    std::function<Node()> make;
    bool operator==(const MakeProps&) const { return false; }
};
inline Node Make(Scope&, const MakeProps& p) { return p.make(); }

struct World {
    Signal<Cockpit> cockpit;
    Ui ui;
    appdeck::ui::library::LibraryItems items;

    explicit World(Cockpit c = {}) : cockpit(std::move(c)) {
        platform::runtime::Clock::get().set_today(wednesday());
        ui = Ui::make();
    }
    ~World() { platform::runtime::Clock::get().reset(); }

    std::function<void(platform::webui::Session&)> setup() {
        return [this](platform::webui::Session& s) {
            s.provide_root(cockpit);
            s.provide_root(ui);
            s.provide_root(items);
        };
    }
    std::unique_ptr<TestHost> sheet(TableKind t) {
        ui.page.set(static_cast<Page>(t));
        return std::make_unique<TestHost>(
            platform::webui::component(corvelo::components::sheet::SheetView, corvelo::components::sheet::SheetProps{t}),
            setup());
    }
    std::unique_ptr<TestHost> show(std::function<Node()> make) {
        return std::make_unique<TestHost>(platform::webui::component(Make, MakeProps{std::move(make)}), setup());
    }
};

inline Row line(RowId id, Cells cells) { return Row{id, std::move(cells)}; }

// The texts of every element matching the selector, in page order.
inline std::vector<std::string> texts(TestHost& h, std::string_view selector) {
    std::vector<std::string> out;
    for (auto* n : h.find_all(selector)) out.push_back(n->text());
    return out;
}

}  // namespace sheet_fixture
