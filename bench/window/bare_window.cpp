// Baseline for the start-up figure: a bare WebKitGTK window that loads a static page with the
// same 1,000 rows and reports its first paint. Prints "painted <unix ns>" and exits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/window/rows.hpp"

namespace {

// Runs when the page's script posts its message. The arrival alone is the signal, so the message
// body is not read. The time is wall-clock, which another process can compare with its own.
void painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    std::printf("painted %lld\n", static_cast<long long>(ns));
    // _Exit skips the flushing of stdio buffers, so without this the line would be lost when
    // stdout is a pipe.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table><tbody>";
    for (int i = 0; i < bench_window::kRows; ++i) {
        auto r = bench_window::row(i);
        html += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>", r.id, r.name,
                            r.stage, r.next, r.due);
    }
    std::string script = bench_window::kAfterPaint;
    // 6 is the length of "REPORT". The placeholder must be present, since replace throws when find
    // returns npos.
    script.replace(script.find("REPORT"), 6, "window.webkit.messageHandlers.bench.postMessage('painted')");
    html += "</tbody></table><script>" + script + "</script></body></html>";

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The name "bench" must match here, in the registration below and in the script's
    // messageHandlers.bench. Connecting before registering leaves no gap in which a message could
    // be missed.
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(painted), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
