#include "src/components/workspace/workspace.hpp"

#include "src/components/followups/followups.hpp"
#include "src/components/guide/guide.hpp"
#include "src/components/sheet/sheet_view.hpp"
#include "src/components/sidebar/sidebar.hpp"
#include "src/components/ui/ui.hpp"

namespace corvelo::components {

using namespace platform::webui;

Node Workspace(Scope& cx) {
    const Page page = use_context<Ui>(cx).page.read();
    Node open = empty();
    if (page == Page::Guide) open = component(guide::Guide);
    else if (page == Page::FollowUps) open = component(followups::FollowUps);
    // Every table renders at this one position, so moving between tables keeps the instance.
    else if (auto table = page_table(page)) open = component(sheet::SheetView, sheet::SheetProps{*table});
    return div({cls("body")}, component(sidebar::Sidebar), std::move(open));
}

}  // namespace corvelo::components
