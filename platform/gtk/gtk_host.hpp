#pragma once
// The window host: runs a component tree in the GTK window. The session renders and diffs;
// this carries its messages to the page runtime and the page's messages back, on the GLib
// main loop.
#include <functional>
#include <memory>
#include <string_view>

#include "platform/gtk/glib_executor.hpp"
#include "platform/gtk/web_window.hpp"
#include "platform/gtk/window_settings.hpp"
#include "platform/webui/session.hpp"

namespace platform::gtk {

class GtkHost {
public:
    // Opens the window (not yet shown) with `root` as its whole content. Needs init_gtk().
    GtkHost(const WindowSettings& settings, webui::Node root);
    ~GtkHost();
    GtkHost(const GtkHost&) = delete;
    GtkHost& operator=(const GtkHost&) = delete;

    webui::Session& session();
    WebWindow& window();
    runtime::Executor& executor();

    // Sees every page message before the session does; returning true keeps it from the
    // session. For measurements and tests that talk to the page directly.
    void set_page_filter(std::function<bool(std::string_view)> filter);

    // Runs once before the process ends, however the window mode ends (for work that must
    // reach the disk, and for ending helpers that must not outlive it). Replaces an earlier one.
    void before_exit(std::function<void()> fn);

    // SIGTERM, SIGHUP and SIGINT close the window as the user would, once the page's last
    // input has reached the session (waited for up to a second), so the close path writes it.
    void close_on_signals();

    // Shows the window and runs the main loop. Closing the window ends the process with
    // exit code 0, through end(); a lost display (on X11) ends it with 1, through end() too.
    [[noreturn]] void run();

    // Ends the process now with the code: runs the before-exit work, flushes the standard
    // streams and exits at once. No destructor or exit handler runs, so no job still on the
    // blocking pool is waited for, and none runs on into a library's exit clean-up.
    [[noreturn]] void end(int code);

private:
    void end_on_lost_display();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Opens the window with these settings and the root component and runs it until it is
// closed; the process then ends with exit code 0. Without a display it says so on standard
// error and ends with exit code 1.
[[noreturn]] void launch(const WindowSettings& settings, webui::Node root);

}  // namespace platform::gtk
