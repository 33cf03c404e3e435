#include "platform/gtk/gtk_host.hpp"

#include "platform/gtk/file_dialogs.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#ifdef CORVELO_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform::gtk {

struct GtkHost::Impl {
    GlibExecutor executor;
    std::unique_ptr<webui::Session> session;
    std::unique_ptr<WebWindow> window;
    std::function<bool(std::string_view)> filter;
    std::function<void()> before_exit;
    bool closing = false;
};

GtkHost::GtkHost(const WindowSettings& settings, webui::Node root) : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    install_file_dialogs();
    // The session speaks only after the page said it is ready, so the window exists by then.
    impl->session = std::make_unique<webui::Session>(impl->executor, [impl](std::string message) {
        if (impl->window) impl->window->send(message);
    }, std::move(root));
    // In window mode the framework's log lines go to standard output.
    impl->session->set_logger([](const std::string& line) {
        std::fprintf(stdout, "corvelo: ui: %s\n", line.c_str());
        std::fflush(stdout);
    });
    impl->window = std::make_unique<WebWindow>(settings, [impl](std::string_view message) {
        if (impl->filter && impl->filter(message)) return;
        impl->session->receive(message);
    });
    impl->window->on_closed([] { gtk_main_quit(); });
}

GtkHost::~GtkHost() = default;

webui::Session& GtkHost::session() { return *impl_->session; }
WebWindow& GtkHost::window() { return *impl_->window; }
runtime::Executor& GtkHost::executor() { return impl_->executor; }

void GtkHost::set_page_filter(std::function<bool(std::string_view)> filter) { impl_->filter = std::move(filter); }

void GtkHost::before_exit(std::function<void()> fn) { impl_->before_exit = std::move(fn); }

void GtkHost::close_on_signals() {
    Impl* impl = impl_.get();
    auto on_signal = +[](gpointer data) -> gboolean {
        auto* impl = static_cast<Impl*>(data);
        if (impl->closing) return G_SOURCE_CONTINUE;
        impl->closing = true;
        auto close = [impl] {
            if (impl->window) impl->window->close();
        };
        // A page that does not answer must not keep the process from ending.
        g_timeout_add_seconds(1, +[](gpointer data) -> gboolean {
            auto* impl = static_cast<Impl*>(data);
            if (impl->window) impl->window->close();
            return G_SOURCE_REMOVE;
        }, impl);
        if (impl->window) impl->window->evaluate_then("0", close);
        return G_SOURCE_CONTINUE;
    };
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(sig, on_signal, impl);
}

namespace {
GtkHost* host_of_display = nullptr;
}  // namespace

void GtkHost::end_on_lost_display() {
#ifdef CORVELO_X11
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
    host_of_display = this;
    // GDK's own handler ends the process at once, dropping a save on its way. Xlib ends the
    // process itself if the handler returns, so it never does.
    XSetIOErrorHandler(+[](Display*) -> int {
        std::fputs("corvelo: the connection to the display was lost.\n", stderr);
        if (host_of_display) host_of_display->end(1);
        std::_Exit(1);
    });
#endif
}

void GtkHost::run() {
    end_on_lost_display();
    impl_->window->show();
    gtk_main();
    // The window is gone: that ends the program. Components and their tasks are not torn
    // down one by one; what they keep is saved as it changes.
    end(0);
}

void GtkHost::end(int code) {
    if (auto work = std::exchange(impl_->before_exit, nullptr)) work();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void launch(const WindowSettings& settings, webui::Node root) {
    if (!init_gtk()) {
        std::fputs("corvelo: the window cannot open: no display is available.\n", stderr);
        std::exit(1);
    }
    auto* host = new GtkHost(settings, std::move(root));  // lives until the process ends
    host->run();
}

}  // namespace platform::gtk
