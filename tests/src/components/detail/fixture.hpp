#pragma once
// The editor panel on the test host, with the three contexts the window provides: the
// cockpit, the workspace state and the library items. A stand-in for the sheet places the
// panel while a line of the open page's table is selected, without a key, as the sheet does.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/webui/test_host.hpp"
#include "src/components/detail/detail.hpp"
#include "src/components/ui/ui.hpp"
#include "src/model/lines.hpp"
#include "src/model/pipeline.hpp"

namespace detail_test {

using namespace platform::webui;
using namespace corvelo;
using components::Page;
using components::Ui;
using model::Cells;
using model::Cockpit;
using model::Row;
using model::TableKind;
using Item = appdeck::library::Item;

inline std::chrono::year_month_day day(int y, unsigned m, unsigned d) {
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// What one cockpit write left: the recorder's effect runs once after every batch that
// followed a write.
struct Writes {
    std::vector<Cockpit> seen;
};

inline Node SheetStandIn(Scope& cx) {
    auto& ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<Cockpit>>(cx);
    auto& writes = use_context<std::shared_ptr<Writes>>(cx);
    use_effect(cx, [cockpit, w = writes] { w->seen.push_back(cockpit.read()); });
    auto table = components::page_table(ui.page.read());
    auto selected = ui.selected.read();
    if (!table || !selected) return div({cls("sheet")});
    return div({cls("sheet")}, component(components::detail::Detail, components::detail::DetailProps{*selected, *table}));
}

class Panel : public testing::Test {
protected:
    void SetUp() override { platform::runtime::Clock::get().set_today(day(2026, 3, 2)); }
    void TearDown() override { platform::runtime::Clock::get().reset(); }

    // Starts the host on the document; `open` selects a line the way the sheet does.
    TestHost& start(Cockpit c, std::vector<Item> items = {}) {
        writes_->seen.clear();
        cockpit_ = Signal<Cockpit>(std::move(c));
        library_ = appdeck::ui::library::LibraryItems(std::move(items));
        ui_ = Ui::make();
        host_ = std::make_unique<TestHost>(component(SheetStandIn), [this](Session& s) {
            s.provide_root(cockpit_);
            s.provide_root(ui_);
            s.provide_root(library_);
            s.provide_root(writes_);
        });
        host_->settle();
        return *host_;
    }
    TestHost& open(TableKind t, model::RowId id) {
        ui_.open_line(components::table_page(t), id);
        host_->settle();
        return *host_;
    }
    // The number of cockpit writes since the start (the first render records one).
    std::size_t writes() const { return writes_->seen.size() - 1; }

    const Cockpit& doc() const { return cockpit_.peek(); }
    std::string cell_of(TableKind t, model::RowId id, std::string_view key) const {
        const Row* r = model::find_row(doc(), t, id);
        return r ? std::string(model::cell(*r, key)) : std::string("<no line>");
    }
    std::vector<std::string> texts(std::string_view selector) {
        std::vector<std::string> out;
        for (DomNode* n : host_->find_all(selector)) out.push_back(n->text());
        return out;
    }
    // Clicks the button with exactly this text.
    void press(std::string_view label) {
        for (DomNode* n : host_->find_all("button"))
            if (n->text() == label) {
                host_->click(*n);
                return;
            }
        ADD_FAILURE() << "no button " << label;
    }
    // Esc pressed in the page: every channel still open hears it.
    void press_escape() {
        for (const auto& ch : host_->channels())
            if (ch.open) host_->send(ch.id, true);
        host_->settle();
    }

    Signal<Cockpit> cockpit_;
    appdeck::ui::library::LibraryItems library_;
    Ui ui_;
    std::shared_ptr<Writes> writes_ = std::make_shared<Writes>();
    std::unique_ptr<TestHost> host_;
};

inline Row line(model::RowId id, Cells cells) { return Row{id, std::move(cells)}; }

inline Item media(std::string id, std::string title, appdeck::library::MediaKind kind = appdeck::library::MediaKind::Video,
                  appdeck::library::MediaStatus status = appdeck::library::MediaStatus::Planned) {
    Item it;
    it.id = std::move(id);
    it.app = "library";
    it.title = std::move(title);
    it.kind = kind;
    it.status = status;
    return it;
}

}  // namespace detail_test
