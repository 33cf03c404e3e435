// The window module: everything that needs GTK or WebKit, loaded by the executable only in
// window mode. Its one entry opens the window on App.
#include <glib.h>

#include <cstdio>
#include <string>

#include "appdeck/src/ui/banners/install_progress.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "platform/gtk/system_look.hpp"
#include "platform/gtk/web_window.hpp"
#include "src/main/app.hpp"
#include "src/main/identity.hpp"
#include "src/main/server.hpp"
#include "src/main/window_entry.h"
#include "src/main/window_exit.hpp"

extern "C" __attribute__((visibility("default"))) int corvelo_window_main(const platform::gtk::WindowSettings* settings) {
    // The module keeps its own copy of the identity record, so it registers it too.
    corvelo::main::register_app_info();
    // The window's class and application id ("corvelo", "Corvelo") whatever name the program
    // was started under, so the desktop entry's StartupWMClass and name match the window.
    g_set_prgname(std::string(corvelo::main::kIdentity.id).c_str());
    if (!platform::gtk::init_gtk()) {
        std::fputs("corvelo: the window cannot open: no display is available.\n", stderr);
        return 1;
    }
    // The page's prefers-color-scheme follows the desktop's light or dark preference.
    platform::gtk::follow_system_color_scheme();
    auto* host = new platform::gtk::GtkHost(*settings, platform::webui::component(corvelo::main::App));
    // However the window mode ends, an install still downloading goes with it, and no save
    // on its way is dropped; nothing else is waited for.
    host->before_exit(corvelo::main::before_window_exit);
    // Logging out or closing the terminal ends the window through the same close.
    host->close_on_signals();
    // A finished install ends the process the same way: its script waits for that exit.
    appdeck::ui::banners::install_hooks().exit = [host](int code) { host->end(code); };
    host->run();
}
