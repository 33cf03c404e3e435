#include "src/main/app.hpp"

#include <filesystem>
#include <functional>
#include <memory>

#include <fmt/format.h>
#include <optional>
#include <utility>

#include "appdeck/src/library/open.hpp"
#include "appdeck/src/ui/banners/banners.hpp"
#include "appdeck/src/ui/connect/connect.hpp"
#include "appdeck/src/ui/header/header.hpp"
#include "appdeck/src/ui/library/library.hpp"
#include "appdeck/src/ui/settings/settings.hpp"
#include "appdeck/src/ui/theme/theme.hpp"
#include "platform/runtime/clock.hpp"
#include "src/components/ui/ui.hpp"
#include "src/components/workspace/workspace.hpp"
#include "src/main/saving.hpp"
#include "src/model/media_cache.hpp"
#include "src/model/post_sync.hpp"
#include "src/model/storage.hpp"

namespace corvelo::main {

using namespace platform::webui;
using appdeck::ui::library::LibraryItems;
using platform::runtime::Task;

namespace {

// Brings the document in step with the library: the newest document (the file, when another
// process changed it, else the state), with the posts that went out logged; set only when
// that changed anything.
void sync_with_library(const CockpitState& cockpit, const LibraryItems& items, CockpitSaver& saver) {
    const std::vector<model::MediaItem>& list = items.read();
    // While a save is on its way (or to be tried again) the state is the newest: that save
    // takes in what another writer saved meanwhile.
    std::optional<model::Cockpit> newest = saver.look_again();
    model::Cockpit doc = newest ? std::move(*newest) : cockpit.peek();
    model::sync_media_posts(doc, list, platform::runtime::Clock::get().today());
    if (!(doc == cockpit.peek())) cockpit.set(std::move(doc));
}

// Adopts the file every 1.5 s when another process wrote it, or tries a save that failed
// again. A tick that finds a save on its way skips: that save takes in the file anyway.
Task<void> watch_cockpit_file(CockpitState cockpit, std::shared_ptr<CockpitSaver> saver) {
    for (;;) {
        co_await platform::runtime::sleep(kReloadTick);
        std::optional<model::Cockpit> doc = saver->look_again();
        if (doc) cockpit.set(std::move(*doc));
    }
}

// The selection follows a line of the window that took another id when it was merged.
void follow_renumbered(const components::Ui& ui, const std::vector<model::Renumbered>& renumbered) {
    for (const model::Renumbered& r : renumbered)
        if (ui.selected.peek() == r.from && ui.page.peek() == components::table_page(r.table)) ui.selected.set(r.to);
}

appdeck::ui::header::HeaderProps header_props(Callback<> on_settings, Callback<> on_connect) {
    appdeck::ui::header::HeaderProps p;
    p.on_settings = std::move(on_settings);
    p.on_connect = std::move(on_connect);
    return p;
}

appdeck::ui::connect::ConnectWindowProps connect_props(Callback<> on_close) {
    return {std::string(kConnectIntro), std::nullopt, std::string(kConnectExamples), std::string(kConnectPrivacy),
            std::move(on_close)};
}

// Where the unparsable file went, until the window closes or the user dismisses it.
Node MovedAsideLine(const std::filesystem::path& moved_to, std::function<void()> on_dismiss) {
    return div({cls("storage-problem storage-moved"), attr("role", "alert")},
               span({cls("storage-problem-text")},
                    text(fmt::format("Couldn't read {}; it was kept as {}. The sample week shows in its place.",
                                     model::cockpit_path().string(), moved_to.string()))),
               button({cls("storage-problem-close"), attr("aria-label", "Dismiss the message"), on_click(std::move(on_dismiss))},
                      text("\u00d7")));
}

}  // namespace

Node CockpitFileBlock(Scope&) {
    return div({cls("deck-set-actions")},
               button({cls("deck-set-btn"), title("The cockpit.json file: copying it duplicates the cockpit"),
                       on_click([] { (void)appdeck::library::reveal_in_explorer(model::cockpit_path()); })},
                      text("Show the cockpit file")));
}

Node App(Scope& cx) { return app_tree(cx, component(components::Workspace)); }

Node app_tree(Scope& cx, Node workspace) {
    // 1. The document, loaded at the first render and provided as context.
    model::LoadedCockpit& loaded = use_once(cx, [] { return model::load_cockpit_file(); });
    const CockpitState& cockpit = provide_context_once(cx, [&] { return CockpitState(std::move(loaded.document)); });
    // 2. The workspace state.
    const components::Ui& ui = provide_context_once(cx, [] { return components::Ui::make(); });
    // 3. Saves after the first render and after every change.
    auto saver = use_once(cx, [&] {
        auto s = std::make_shared<CockpitSaver>(cx.executor(), cockpit, loaded);
        s->on_renumbered([ui](const std::vector<model::Renumbered>& r) { follow_renumbered(ui, r); });
        return s;
    });
    use_effect(cx, [cockpit, saver] { saver->save(cockpit.read()); });
    provide_context(cx, components::SaveState{saver->problem()});
    // 4, 5. The library items, provided as context. The media cache the cells read takes each
    // list before any view does.
    LibraryItems items =
        appdeck::ui::library::use_library_items(cx, [](const auto& list) { model::set_media_cache(list); });
    provide_context(cx, items);
    // 6. The post log follows the library.
    use_effect(cx, [cockpit, items, saver] { sync_with_library(cockpit, items, *saver); });
    // 7. Adopts what another process wrote.
    use_task(cx, [cockpit, saver] { return watch_cockpit_file(cockpit, saver); });

    // The layout's state.
    appdeck::ui::theme::Theme theme = appdeck::ui::theme::use_theme(cx);
    Signal<bool> settings_open = use_signal(cx, false);
    Signal<bool> connect_open = use_signal(cx, false);
    auto open_settings = [settings_open] { settings_open.set(true); };
    auto open_connect = [connect_open] { connect_open.set(true); };
    auto close_settings = [settings_open] { settings_open.set(false); };
    auto close_connect = [connect_open] { connect_open.set(false); };

    const std::optional<std::string>& problem = saver->problem().read();
    Signal<bool> moved_line_dismissed = use_signal(cx, false);
    const bool show_moved = loaded.moved_to && !moved_line_dismissed.read();
    return fragment(
        component(appdeck::ui::banners::Banners, appdeck::ui::banners::BannersProps{}),
        component(appdeck::ui::header::Header, header_props(open_settings, open_connect)),
        connect_open.read() ? component(appdeck::ui::connect::ConnectWindow, connect_props(close_connect)) : empty(),
        settings_open.read() ? component(appdeck::ui::settings::SettingsWindow,
                                         appdeck::ui::settings::SettingsWindowProps{component(CockpitFileBlock), theme,
                                                                                    close_settings})
                             : empty(),
        show_moved ? MovedAsideLine(*loaded.moved_to, [moved_line_dismissed] { moved_line_dismissed.set(true); }) : empty(),
        problem ? div({cls("storage-problem"), attr("role", "alert")}, text(*problem)) : empty(),
        std::move(workspace));
}

}  // namespace corvelo::main
