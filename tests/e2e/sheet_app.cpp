// The workspace in the real window, without the rest of the shell: the sidebar and the open
// page over a generated cockpit, with the application stylesheet.
//   e2e_sheet [contacts N] [width W] [page P]
// The file dialogs are the window's (scripted when CORVELO_TEST_DIALOGS is set).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "appdeck/src/ui/library/library.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "src/components/ui/ui.hpp"
#include "src/components/workspace/workspace.hpp"
#include "src/main/app_css.hpp"
#include "src/model/cockpit.hpp"

namespace {

using namespace platform::webui;
using corvelo::model::Cockpit;
using corvelo::model::Row;

// Builds the same cockpit for the same count. The lists are cycled with different lengths, so
// stages, next steps and missing dates meet in varying combinations. Ids run on from the contacts
// into the four goals and stay unique across both: 12 contacts take 1 to 12, the goals 13 to 16.
Cockpit generated(int contacts) {
    static const char* stages[] = {"Lead", "Contacted", "In conversation", "Proposal sent", "Client", "Not now"};
    // Includes an empty text and a very long one, so the page has both extremes to lay out.
    static const char* nexts[] = {"Send the proposal",
                                  "Call back after the trade fair to talk about the second phase of the pilot, "
                                  "with the numbers from the first month and a short list of open questions",
                                  "", "Ask for an introduction to their head of operations"};
    Cockpit c;
    corvelo::model::RowId id = 1;
    for (int i = 0; i < contacts; ++i, ++id) {
        Row r{id, {}};
        r.cells["name"] = fmt::format("Contact {}", i + 1);
        r.cells["stage"] = stages[i % 6];
        r.cells["next"] = nexts[i % 4];
        // Every third contact (i = 2, 5, 8) has no follow_up cell at all, unlike an empty "next",
        // which is stored. Days wrap after 28: i = 27 gives 28 and i = 28 gives 01 again.
        if (i % 3 != 2) r.cells["follow_up"] = fmt::format("2025-03-{:02}", i % 28 + 1);
        r.cells["email"] = fmt::format("contact{}@example.com", i + 1);
        c.contacts.push_back(std::move(r));
    }
    static const char* statuses[] = {"To do", "In progress", "Done", "Blocked"};
    for (int i = 0; i < 4; ++i, ++id)
        c.goals.push_back(Row{id, {{"goal", fmt::format("Goal {}", i + 1)}, {"status", statuses[i]}, {"week", "W10"}, {"priority", "1"}}});
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    int contacts = 12, width = 1320;
    std::string page = "contacts";
    // Arguments are taken as name and value pairs. A last name without a value is ignored, and an
    // unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "contacts") contacts = std::atoi(v.c_str());
        else if (k == "width") width = std::atoi(v.c_str());
        else if (k == "page") page = v;
    }
    platform::gtk::WindowSettings settings;
    settings.title = "Corvelo e2e";
    settings.width = width;
    settings.height = 860;
    // The :root rule comes after the stylesheet so that it wins over an equally specific one
    // there. Doubled braces are fmt's escape for literal ones; the stylesheet is passed as an
    // argument, so its own braces are not parsed.
    settings.head = fmt::format("<style>{}\n:root {{ --deck-header-h: 0px; }}</style>", corvelo::main::APP_CSS);
    if (const char* data = std::getenv("XDG_DATA_HOME")) settings.data_folder = std::string(data) + "/e2e/webview";
    if (!platform::gtk::init_gtk()) {
        std::fputs("e2e_sheet: no display\n", stderr);
        return 1;
    }
    auto* host = new platform::gtk::GtkHost(settings, component(corvelo::components::Workspace));
    auto ui = corvelo::components::Ui::make();
    // Any other page name leaves the page that Ui::make() chose.
    if (page == "contacts") ui.page.set(corvelo::components::Page::Contacts);
    else if (page == "goals") ui.page.set(corvelo::components::Page::Goals);
    host->session().provide_root(Signal<Cockpit>(generated(contacts)));
    host->session().provide_root(ui);
    host->session().provide_root(appdeck::ui::library::LibraryItems());
    host->run();
}
