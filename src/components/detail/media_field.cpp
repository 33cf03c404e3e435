/*
 * Links a cell to a library item through a drop-down whose option values are item ids. MediaField
 * first looks for the item the cell names, then builds the options, adding that item if the cap
 * left it out, and draws the linked item's status and buttons underneath. A pick is written to the
 * cell as the item's id, and "None" writes an empty text, which unlinks it.
 */
#include "src/components/ui/edit.hpp"
#include "src/components/detail/media_field.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appdeck/src/library/apps.hpp"
#include "appdeck/src/library/open.hpp"
#include "appdeck/src/ui/library/library.hpp"
#include "platform/text/unicode.hpp"
#include "src/components/detail/media_pill.hpp"
#include "src/components/ui/ui.hpp"
#include "src/media/open_item.hpp"
#include "src/model/media_cache.hpp"
#include "src/model/pipeline.hpp"

namespace corvelo::components::detail {

using namespace platform::webui;
using appdeck::library::Item;

namespace {

// "Launch teaser · Video, ready".
std::string option_text(const Item& item) {
    // A blank title would leave the option starting with a bare dot, so it becomes "Untitled ·
    // Video, ready".
    std::string_view title = platform::text::trim(item.title);
    return fmt::format("{} · {}, {}", title.empty() ? std::string_view("Untitled") : title, model::media_kind_label(item),
                       platform::text::to_lower(appdeck::library::media_status_label(item.status)));
}

// The app value "library" gets a general wording, so the button reads "Open in its app ›".
std::string opener_name(const Item& item) {
    return item.app == "library" ? std::string("its app") : appdeck::library::app_display_name(item.app);
}

}  // namespace

Node MediaField(Scope& cx, const FieldProps& p) {
    auto& ui = use_context<Ui>(cx);
    auto cockpit = use_context<Signal<model::Cockpit>>(cx);
    auto& library = use_context<appdeck::ui::library::LibraryItems>(cx);

    const std::vector<Item>& items = library.read();
    std::optional<Item> linked_item;
    // Searches the whole library, not just the part offered, so a linked item far down the list is
    // still recognised and keeps its status line.
    for (const Item& item : items)
        if (item.id == p.value) {
            linked_item = item;
            break;
        }

    std::vector<std::pair<std::string, std::string>> media_options;
    // With 200 items, 80 are offered and room is reserved for 81; with 12, all 12 are offered and
    // the linked one is already among them.
    const std::size_t offered = std::min(items.size(), kMediaOptionsMax);
    media_options.reserve(offered + 1);
    bool linked_offered = false;
    for (std::size_t i = 0; i < offered; ++i) {
        media_options.emplace_back(items[i].id, option_text(items[i]));
        linked_offered = linked_offered || (linked_item && items[i].id == linked_item->id);
    }
    // Without this the select would have no option to mark as selected. An item linked at index
    // 120 becomes the 81st entry.
    if (linked_item && !linked_offered) media_options.emplace_back(linked_item->id, linked_item->title);

    auto on_media_select = [cockpit, table = p.table, id = p.id, key = std::string(p.column.key)](const std::string& picked) {
        edit(cockpit, {model::SetCell{table, id, key, picked}});
    };

    // Call it only when linked_item is set, since it dereferences it at once. The open handler
    // copies the item because it runs after this drawing has ended; a failure to open goes to the
    // notice.
    auto linked_line = [&] {
        const Item& item = *linked_item;
        auto on_open_media = [item, notice = ui.notice] {
            if (auto opened = media::open_media_item(item); !opened) notice.set(opened.error());
        };
        const bool online = item.url && appdeck::library::is_safe_url(*item.url);
        // Built even when the item has no address, hence the empty fallback; the button that uses
        // it is drawn only when online holds.
        auto on_see_online = [url = item.url.value_or(std::string())] { appdeck::library::open_url(url); };
        const std::string app = opener_name(item);
        return div({cls("field-row media-linked")},
                   span({cls(media_status_pill_class(item.status))}, text(std::string(appdeck::library::media_status_label(item.status)))),
                   button({cls("btn btn-small"), title(fmt::format("Open it in {}", app)), on_click(on_open_media)},
                          text(fmt::format("Open in {} ›", app))),
                   online ? button({cls("btn btn-small"), title(*item.url), on_click(on_see_online)}, text("See it online ›"))
                          : empty());
    };

    // A cell whose id matches no item keeps that id as a selected "No longer in the library"
    // option. The list then does not pretend to be at "None", and the stored id stays until the
    // user picks something else.
    return div({cls("field")}, span(text(std::string(p.column.label))),
               div({cls("field-row")},
                   select({on_change(on_media_select)},
                          option({value(""), selected(p.value.empty())}, text("None")),
                          !p.value.empty() && !linked_item
                              ? option({value(p.value), selected(true)}, text("No longer in the library"))
                              : empty(),
                          each(media_options, [&](const auto& o) {
                              // Selection goes by id, so two items with the same title and status
                              // are still told apart.
                              return keyed(o.first, option({value(o.first), selected(o.first == p.value)}, text(o.second)));
                          }))),
               linked_item ? linked_line()
               : items.empty()
                   ? div({cls("field-hint")},
                         text("What Sheenly, Reelwise and Quillora make shows here, to say which video or post this was."))
                   : empty());
}

}  // namespace corvelo::components::detail
