/*
 * Shows one page, held in memory and served under a private scheme, in a GTK window with a WebKit
 * view, and carries messages between that page and a callback. The constructor builds the page
 * text, context, content manager, view and window in that order, because the later objects take
 * the earlier ones, and starts the load last. WebKit and GTK call back into free functions that
 * share one Impl through its raw address. However the window is closed, window_destroyed clears
 * the view and reports it, after which sending does nothing. The destructor cuts the signal
 * handlers before it releases the objects.
 */
#include "platform/gtk/web_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "platform/gtk/page.hpp"
#include "platform/os/open.hpp"

namespace platform::gtk {

bool init_gtk() {
    // The static makes GTK start on the first call; later calls return that same answer, so a
    // failed start is not tried again.
    static const bool ok = gtk_init_check(nullptr, nullptr);
    return ok;
}

// Signal handlers hold this object's address as their data pointer, so it must stay in place until
// the destructor has disconnected them.
struct WebWindow::Impl {
    MessageFn on_message;
    std::function<void(const std::string&)> on_outside_link;
    std::function<void()> on_closed;
    // Kept after the first load, because serve_page reads it again when the page is reloaded.
    std::string html;
    // Holds a reference of its own, so the pointer stays valid after GTK has destroyed the widget.
    GtkWidget* window = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    // Borrowed: the window's container owns the view. Null before it is built and again once the
    // window is destroyed, so test it before use.
    WebKitWebView* view = nullptr;
    bool automated = false;
    bool handed_to_automation = false;
    // Set once, in window_destroyed; keeps the closing steps from running twice.
    bool closed = false;
};

namespace {

using Impl = WebWindow::Impl;

// The whole address must match: the page's own address with a fragment, query or further path
// added counts as another address and is refused.
bool is_page_uri(const char* uri) { return uri != nullptr && std::string_view(uri) == kPageUri; }

// Serves the page itself; nothing else exists under the scheme.
void serve_page(WebKitURISchemeRequest* request, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (!is_page_uri(webkit_uri_scheme_request_get_uri(request))) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The bytes are a copy of the text, and the stream and the request take their own references,
    // so both can be released here while WebKit is still reading.
    GBytes* bytes = g_bytes_new(impl->html.data(), impl->html.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(impl->html.size()), "text/html");
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Parses the address instead of matching a prefix, so a malformed one fails. The scheme is
// compared without regard to case, and a host is required: a mailto address fails on its scheme,
// and an http address with an empty host fails on the last test.
bool is_web_address(const char* uri) {
    if (uri == nullptr) return false;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return false;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    const bool web = scheme != nullptr && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                     host != nullptr && *host != '\0';
    // The scheme and host point into the parsed object, so the answer is worked out before this
    // release.
    g_uri_unref(parsed);
    return web;
}

// The page may only ever show itself. A link the user clicked that leads to a web address
// goes to the default browser; everything else (scripted navigations, form posts, drops,
// other schemes) is refused, and no second window is ever opened.
void refuse_navigation(Impl* impl, WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Both tests are needed: a script can click a link too, and the gesture flag tells that from
    // the user's own click.
    const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                      webkit_navigation_action_is_user_gesture(action);
    webkit_policy_decision_ignore(decision);
    if (link && is_web_address(uri) && impl->on_outside_link) impl->on_outside_link(uri);
}

// Returning TRUE tells WebKit that the decision has been made here; FALSE leaves it to WebKit's
// default handling.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
            WebKitURIRequest* req = webkit_navigation_action_get_request(action);
            if (is_page_uri(webkit_uri_request_get_uri(req)))
                webkit_policy_decision_use(decision);
            else
                refuse_navigation(impl, decision);
            return TRUE;
        }
        // A clicked link that asks for a new window takes the same route as a plain one: a web
        // address goes to the outside-link callback, and no window opens.
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            refuse_navigation(impl, decision);
            return TRUE;
        // The address is checked again when the response arrives, so a response for another
        // address is dropped at this stage too.
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            WebKitURIRequest* req = webkit_response_policy_decision_get_request(resp);
            if (is_page_uri(webkit_uri_request_get_uri(req)))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Null tells WebKit that no view was made, so a script's request for a window gets nothing.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// TRUE stops WebKit from showing its own menu.
gboolean no_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

void message_received(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Only the application's own page talks to the host.
    if (impl->view == nullptr || !is_page_uri(webkit_web_view_get_uri(impl->view))) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Messages are expected as strings; a page that posts a number or an object has it dropped
    // without an error.
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    if (text == nullptr) return;
    // Copied so that the C string is already freed when the callback runs.
    std::string message(text);
    g_free(text);
    if (impl->on_message) impl->on_message(message);
}

// A web process that ended (crashed, or killed for its memory) takes only the page with it:
// the page loads again, says it is ready, and the session sends the whole tree anew.
void web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // After the window is destroyed there is nothing to reload, and impl->view is null by then.
    if (impl->closed || view != impl->view) return;
    // Said on the framework's log, so a page that went blank for a moment can be told apart.
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED              ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                        : "was ended";
    std::fprintf(stdout, "corvelo: the page's web process %s; the page is loaded again\n", why);
    std::fflush(stdout);
    webkit_web_view_load_uri(view, std::string(kPageUri).c_str());
}

// Reached when the page asks to be closed; destroying the window leads to window_destroyed, as the
// user's close does.
void view_close_requested(WebKitWebView*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    if (impl->window != nullptr) gtk_widget_destroy(impl->window);
}

void window_destroyed(GtkWidget*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // GTK can emit destroy more than once for a widget; the flag lets on_closed run a single time.
    if (impl->closed) return;
    impl->closed = true;
    // The view goes with its window. Cleared before the callback, so a send made from inside it
    // finds null and does nothing.
    impl->view = nullptr;
    if (impl->on_closed) {
        // Moved to a local first, so the function stays alive while it runs even if the callback
        // sets a new one.
        auto fn = std::move(impl->on_closed);
        fn();
    }
}

#ifdef CORVELO_AUTOMATION
// WebDriver asks for a view to drive: it gets the window's own view, once.
WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // A second request gets null, as does one made after the window closed or in a process that
    // was not started for automation.
    if (impl->handed_to_automation || impl->view == nullptr || !impl->automated) return nullptr;
    impl->handed_to_automation = true;
    return impl->view;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, g_get_prgname() ? g_get_prgname() : "app");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), data);
}
#endif

// Returns a reference the caller must release. With a data folder, website data goes there and the
// cache into its "cache" subfolder; with an empty path, WebKit's default places are used.
WebKitWebContext* make_context(const WindowSettings& settings) {
    if (settings.data_folder.empty()) return webkit_web_context_new();
    const std::string data = settings.data_folder.string();
    const std::string cache = (settings.data_folder / "cache").string();
    WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory",
        cache.c_str(), nullptr));
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(manager);
    // The context holds its own reference to the manager.
    g_object_unref(manager);
    return ctx;
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    if (icon.width <= 0 || icon.height <= 0) return;
    // Four bytes a pixel, so a 32 by 32 icon needs exactly 4096. Widening before the
    // multiplication keeps large sizes from overflowing int. Any other length is ignored, since
    // the pixbuf would otherwise be told of rows that do not match the data.
    const auto expected = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4;
    if (icon.rgba.size() != expected) return;
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // Rows are packed without padding, so the stride is the width times 4: 128 bytes for 32
    // pixels. The pixbuf keeps its own reference to the bytes.
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    g_bytes_unref(bytes);
    if (pixbuf == nullptr) return;
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
}

}  // namespace

WebWindow::WebWindow(const WindowSettings& settings, MessageFn on_message) : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    impl->on_message = std::move(on_message);
    // The default, which on_outside_link() replaces. The thread may outlive this call and the
    // window, so it captures a copy of the address and nothing of Impl.
    impl->on_outside_link = [](const std::string& uri) {
        // The desktop may take a moment to start the browser; the window does not wait.
        std::thread([uri] { (void)platform::os::open_uri(uri); }).detach();
    };
    impl->html = page_html(settings.head);

    impl->context = make_context(settings);
    // Must come before the load at the end, which is answered by serve_page. No destroy function
    // is given, because WebWindow owns Impl.
    webkit_web_context_register_uri_scheme(impl->context, std::string(kPageScheme).c_str(), serve_page, impl,
                                           nullptr);
    // A secure context, so page scripts may use the clipboard.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(impl->context),
                                                          std::string(kPageScheme).c_str());

    impl->content = webkit_user_content_manager_new();
    // The signal's detail must equal the name registered next. Connecting first means no message
    // can arrive without a listener.
    g_signal_connect(impl->content, ("script-message-received::" + std::string(kMessageHandler)).c_str(),
                     G_CALLBACK(message_received), impl);
    webkit_user_content_manager_register_script_message_handler(impl->content,
                                                                std::string(kMessageHandler).c_str());

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(web_settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(web_settings, FALSE);
    // The copy buttons fall back to the copy command where the clipboard interface refuses.
    webkit_settings_set_javascript_can_access_clipboard(web_settings, TRUE);
#ifdef CORVELO_AUTOMATION
    // Test builds: WebDriver may drive the window when it started the process (it names its
    // inspector server in the environment), and the page's console reaches the test log.
    impl->automated = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    // Settled before the view is created, because the view takes its automation flag at
    // construction.
    if (impl->automated) {
        webkit_web_context_set_automation_allowed(impl->context, TRUE);
        g_signal_connect(impl->context, "automation-started", G_CALLBACK(automation_started), impl);
    }
    webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
#endif

    // The context and the automation flag can be given only while the view is constructed, hence
    // g_object_new with properties.
    impl->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl->context,
                                              "user-content-manager", impl->content, "settings", web_settings,
                                              "is-controlled-by-automation", impl->automated ? TRUE : FALSE,
                                              nullptr));
    g_object_unref(web_settings);
    g_signal_connect(impl->view, "decide-policy", G_CALLBACK(decide_policy), impl);
    g_signal_connect(impl->view, "create", G_CALLBACK(refuse_new_view), impl);
    g_signal_connect(impl->view, "context-menu", G_CALLBACK(no_context_menu), impl);
    g_signal_connect(impl->view, "close", G_CALLBACK(view_close_requested), impl);
    g_signal_connect(impl->view, "web-process-terminated", G_CALLBACK(web_process_terminated), impl);

    impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK owns the first reference to a toplevel window; this one is ours, and the destructor
    // gives it back.
    g_object_ref_sink(impl->window);
    gtk_window_set_title(GTK_WINDOW(impl->window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(impl->window), settings.width, settings.height);
    if (settings.icon) set_icon(GTK_WINDOW(impl->window), *settings.icon);
    // The container takes over the view's floating reference, so from here the view lives as long
    // as the window keeps it.
    gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(impl->view));
    g_signal_connect(impl->window, "destroy", G_CALLBACK(window_destroyed), impl);

    // Loading starts now, before show(), and comes last so that the handlers above are in place
    // for its first policy decision.
    webkit_web_view_load_uri(impl->view, std::string(kPageUri).c_str());
}

WebWindow::~WebWindow() {
    Impl* impl = impl_.get();
    if (impl->window != nullptr) {
        // Disconnected before the destroy below, so window_destroyed does not run and deleting a
        // WebWindow does not call on_closed.
        g_signal_handlers_disconnect_by_data(impl->window, impl);
        if (!impl->closed) {
            if (impl->view) g_signal_handlers_disconnect_by_data(impl->view, impl);
            gtk_widget_destroy(impl->window);
        }
        g_object_unref(impl->window);
    }
    // Released after the window, whose view was built on both the content manager and the context.
    if (impl->content != nullptr) {
        g_signal_handlers_disconnect_by_data(impl->content, impl);
        g_object_unref(impl->content);
    }
    if (impl->context != nullptr) {
        g_signal_handlers_disconnect_by_data(impl->context, impl);
        g_object_unref(impl->context);
    }
}

void WebWindow::show() { gtk_widget_show_all(impl_->window); }

void WebWindow::send(std::string_view message_json) { evaluate(recv_script(message_json)); }

void WebWindow::evaluate(std::string_view script) {
    // After closing, scripts and messages are dropped silently.
    if (impl_->view == nullptr) return;
    // The length is passed, so the text needs no terminating zero. With no callback given, a
    // script error is not reported to the caller.
    webkit_web_view_evaluate_javascript(impl_->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void WebWindow::evaluate_then(std::string_view script, std::function<void()> done) {
    // With no view left, done runs at once, before this call returns; otherwise it runs later from
    // the main loop. Callers must cope with both.
    if (impl_->view == nullptr) {
        done();
        return;
    }
    // The evaluation finishes after this function has returned, so the callback lives on the heap
    // until the lambda takes ownership and frees it.
    auto* held = new std::function<void()>(std::move(done));
    webkit_web_view_evaluate_javascript(
        impl_->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(data));
            GError* error = nullptr;
            // The result itself is discarded and an error only freed: done runs whether the script
            // worked or failed, which lets GtkHost close even when the page cannot answer.
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
                g_object_unref(value);
            if (error) g_error_free(error);
            (*fn)();
        },
        held);
}

void WebWindow::close() {
    // on_closed runs inside this destroy. A repeated call does nothing, so GtkHost's one-second
    // timer and the page's answer may both call it.
    if (!impl_->closed && impl_->window != nullptr) gtk_widget_destroy(impl_->window);
}

// Replaces an earlier function. One set after the window has closed is not called.
void WebWindow::on_closed(std::function<void()> fn) { impl_->on_closed = std::move(fn); }

// An empty function turns outside links off: they are still refused, but nothing opens.
void WebWindow::on_outside_link(std::function<void(const std::string&)> fn) { impl_->on_outside_link = std::move(fn); }

// After closing, this still returns the destroyed widget, while view() returns null.
GtkWidget* WebWindow::widget() const { return impl_->window; }
WebKitWebView* WebWindow::view() const { return impl_->view; }

}  // namespace platform::gtk
