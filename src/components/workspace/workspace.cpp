#include "src/components/workspace/workspace.hpp"

#include "src/components/followups/followups.hpp"
#include "src/components/guide/guide.hpp"
#include "src/components/sidebar/sidebar.hpp"
#include "src/components/ui/ui.hpp"

namespace corvelo::components {

using namespace platform::webui;

namespace {

// A table's page. Every table renders at this one position, so moving between tables keeps
// the same instance.
Node table_page_view(model::TableKind) {
    return div({cls("main-col")});  // the sheet view goes here
}

}  // namespace

Node Workspace(Scope& cx) {
    const Page page = use_context<Ui>(cx).page.read();
    Node open = empty();
    if (page == Page::Guide) open = component(guide::Guide);
    else if (page == Page::FollowUps) open = component(followups::FollowUps);
    else if (auto table = page_table(page)) open = table_page_view(*table);
    return div({cls("body")}, component(sidebar::Sidebar), std::move(open));
}

}  // namespace corvelo::components
