// A window that shows the page runtime with no component tree behind it: every message the
// page posts is handed straight back into the page (window.__hostlog), so a test can feed
// the runtime hand-written batches and read what the page sent.
#include <gtk/gtk.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/gtk/web_window.hpp"

int main() {
    if (!platform::gtk::init_gtk()) {
        std::fputs("page_host: no display\n", stderr);
        return 1;
    }
    platform::gtk::WindowSettings settings;
    settings.title = "page host";
    settings.width = 900;
    settings.height = 600;
    platform::gtk::WebWindow* self = nullptr;
    platform::gtk::WebWindow window(settings, [&self](std::string_view message) {
        std::string script = "(window.__hostlog = window.__hostlog || []).push(";
        script += message;
        script += ");";
        self->evaluate(script);
    });
    self = &window;
    window.on_outside_link([&window](const std::string& uri) {
        nlohmann::json entry = {{"t", "outside"}, {"uri", uri}};
        window.evaluate("(window.__hostlog = window.__hostlog || []).push(" + entry.dump() + ");");
    });
    window.on_closed([] { gtk_main_quit(); });
    window.show();
    gtk_main();
    return 0;
}
