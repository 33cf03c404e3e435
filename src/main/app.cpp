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
#include "src/components/ui/edit.hpp"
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
// process changed it), with the posts that went out logged. The sync is an operation of the
// window's, made only when it changes anything.
void sync_with_library(const CockpitState& cockpit, const LibraryItems& items, CockpitSaver& saver) {
    auto list = std::make_shared<const std::vector<model::MediaItem>>(items.read());
    saver.look_again();
    const model::Day today = platform::runtime::Clock::get().today();
    model::Cockpit doc = cockpit.peek();
    model::sync_media_posts(doc, *list, today);
    if (!(doc == cockpit.peek())) saver.edit({model::SyncPosts{std::move(list), today}});
}

// Takes in the file every 1.5 s when another process wrote it, or tries a save that failed
// again. A tick that finds a save on its way skips: that save takes in the file anyway.
Task<void> watch_cockpit_file(std::shared_ptr<CockpitSaver> saver) {
    for (;;) {
        co_await platform::runtime::sleep(kReloadTick);
        saver->look_again();
    }
}

// The selection follows a line of the window that took another id when its changes were
// applied to a newer file.
void follow_renumbered(const components::Ui& ui, const model::IdMap& renumbered) {
    components::note_renumbered(renumbered);
    if (auto selected = ui.selected.peek(); selected && renumbered(*selected) != *selected)
        ui.selected.set(renumbered(*selected));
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

// Where the unparsable file went, until the window closes or the user dismisses it: found at
// the start (the sample week shows in its place) or later (this window's document was saved in
// its place).
Node MovedAsideLine(const std::filesystem::path& moved_to, bool at_start, std::function<void()> on_dismiss) {
    return div({cls("storage-problem storage-moved"), attr("role", "alert")},
               span({cls("storage-problem-text")},
                    text(fmt::format("Couldn't read {}; it was kept as {}. {}", model::cockpit_path().string(),
                                     moved_to.string(),
                                     at_start ? "The sample week shows in its place."
                                              : "This window's cockpit was saved in its place."))),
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
        s->on_renumbered([ui](const model::IdMap& r) { follow_renumbered(ui, r); });
        return s;
    });
    // The views' operations go to the saver, which applies them and keeps them for the file.
    use_once(cx, [&] {
        return components::route_edits(cockpit, [saver](model::Operation op) { return saver->edit(std::move(op)); });
    });
    use_effect(cx, [saver] { saver->save(); });
    provide_context(cx, components::SaveState{saver->problem()});
    // 4, 5. The library items, provided as context. The media cache the cells read takes each
    // list before any view does.
    LibraryItems items =
        appdeck::ui::library::use_library_items(cx, [](const auto& list) { model::set_media_cache(list); });
    provide_context(cx, items);
    // 6. The post log follows the library.
    use_effect(cx, [cockpit, items, saver] { sync_with_library(cockpit, items, *saver); });
    // 7. Adopts what another process wrote.
    use_task(cx, [saver] { return watch_cockpit_file(saver); });

    // The layout's state.
    appdeck::ui::theme::Theme theme = appdeck::ui::theme::use_theme(cx);
    Signal<bool> settings_open = use_signal(cx, false);
    Signal<bool> connect_open = use_signal(cx, false);
    auto open_settings = [settings_open] { settings_open.set(true); };
    auto open_connect = [connect_open] { connect_open.set(true); };
    auto close_settings = [settings_open] { settings_open.set(false); };
    auto close_connect = [connect_open] { connect_open.set(false); };

    const std::optional<std::string>& problem = saver->problem().read();
    const std::optional<std::filesystem::path>& moved_later = saver->moved_aside().read();
    const std::optional<std::filesystem::path> moved_to = moved_later ? moved_later : loaded.moved_to;
    Signal<std::optional<std::filesystem::path>> dismissed_for = use_signal(cx, std::optional<std::filesystem::path>());
    const bool show_moved = moved_to && dismissed_for.read() != moved_to;
    return fragment(
        component(appdeck::ui::banners::Banners, appdeck::ui::banners::BannersProps{}),
        component(appdeck::ui::header::Header, header_props(open_settings, open_connect)),
        connect_open.read() ? component(appdeck::ui::connect::ConnectWindow, connect_props(close_connect)) : empty(),
        settings_open.read() ? component(appdeck::ui::settings::SettingsWindow,
                                         appdeck::ui::settings::SettingsWindowProps{component(CockpitFileBlock), theme,
                                                                                    close_settings})
                             : empty(),
        show_moved ? MovedAsideLine(*moved_to, !moved_later, [dismissed_for, moved_to] { dismissed_for.set(moved_to); })
                   : empty(),
        problem ? div({cls("storage-problem"), attr("role", "alert")}, text(*problem)) : empty(),
        std::move(workspace));
}

}  // namespace corvelo::main
