#pragma once
// One GTK window holding the web view that shows the application's page, and the two ways
// across: messages from the page runtime, and scripts or messages into it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gtk/window_settings.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace platform::gtk {

// Initialises GTK once for the process; false when there is no display.
bool init_gtk();

class WebWindow {
public:
    using MessageFn = std::function<void(std::string_view)>;

    // Builds the window and its web view and starts loading the page. `on_message` gets
    // each text the application's page posts, on the main thread. Needs init_gtk().
    WebWindow(const WindowSettings& settings, MessageFn on_message);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Shows the window.
    void show();
    // Hands one host message (a JSON object text) to the page runtime.
    void send(std::string_view message_json);
    // Runs a script in the page; the result is dropped.
    void evaluate(std::string_view script);
    // Runs a script in the page, then `done` on the main thread once the page answered (or
    // failed to): every message the page posted before the script ran has been handed to
    // `on_message` by then. Without a page, `done` runs at once.
    void evaluate_then(std::string_view script, std::function<void()> done);
    // Closes the window as the user would; the closed callback follows.
    void close();
    // Called once when the window goes away (closed by the user or by automation).
    void on_closed(std::function<void()> fn);
    // Where a link the user clicked to an http or https address goes instead of the window;
    // by default to the desktop's web browser.
    void on_outside_link(std::function<void(const std::string&)> fn);

    GtkWidget* widget() const;
    WebKitWebView* view() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gtk
