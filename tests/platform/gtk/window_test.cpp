/*
 * Runs a real WebWindow on a private X display and checks it from both sides: GTK and WebKit
 * getters for the native window, and scripts evaluated in the page for what it shows. The
 * fixture's open() builds the window with a callback that parses each incoming message into one
 * shared list. ask() then sends a script on a new channel and looks for its answer in that list.
 * Waits go through spin_until, which iterates the main context on the test's own thread so that
 * events can be delivered.
 */
#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/gtk/page.hpp"
#include "platform/json/print.hpp"
#include "platform/gtk/web_window.hpp"
#include "tests/platform/gtk/display.hpp"
#include "tests/support/temp_env.hpp"

namespace {

using nlohmann::json;
using platform::gtk::WebWindow;
using platform::gtk::WindowIcon;
using platform::gtk::WindowSettings;

// Reports a timeout by returning false rather than failing the test. That lets a caller pass a
// condition that never holds, just to let events run for a fixed time. The condition is tested
// before the first iteration, so one that already holds returns at once.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!g_main_context_pending(nullptr)) g_usleep(1000);
    }
    return true;
}

class WebWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::start_private_display() || !platform::gtk::init_gtk())
            GTEST_SKIP() << "no X display (Xvfb missing)";
    }

    // Has to run before ask(): it waits for the first message and expects it to be the ready one,
    // so later sends go to a page that has started.
    void open(WindowSettings settings) {
        window_ = std::make_unique<WebWindow>(settings, [this](std::string_view m) { messages_.push_back(json::parse(m)); });
        window_->show();
        ASSERT_TRUE(spin_until([&] { return !messages_.empty(); })) << "the page never said ready";
        EXPECT_EQ(messages_.front(), json({{"t", "ready"}}));
    }

    // Asks the page a question through a channel and waits for the answer.
    json ask(const std::string& expression) {
        const int ch = ++channel_;
        // The search starts at the messages that arrive after the question, and the new channel
        // number keeps a late answer to an earlier question from matching.
        std::size_t before = messages_.size();
        window_->send(json({{"t", "open"}, {"ch", ch}, {"js", "send(" + expression + ");"}}).dump());
        json answer;
        bool got = spin_until([&] {
            // A message without "t" or "ch" reads as "" or 0 here instead of throwing. Channel
            // numbers start at 1, so the 0 matches no question.
            for (std::size_t i = before; i < messages_.size(); ++i)
                if (messages_[i].value("t", "") == "ch" && messages_[i].value("ch", 0) == ch) {
                    answer = messages_[i]["msg"];
                    return true;
                }
            return false;
        });
        // A timeout is recorded as a non-fatal failure and the caller gets a null json, which then
        // fails its own comparison.
        EXPECT_TRUE(got) << "no answer to " << expression;
        return answer;
    }

    // Declared before window_, so it is destroyed after it and the folder outlasts the window that
    // may keep its data there.
    testsupport::TempDir dir_;
    std::unique_ptr<WebWindow> window_;
    std::vector<json> messages_;
    int channel_ = 0;
};

TEST_F(WebWindowTest, AppliesTheSettings) {
    WindowSettings s;
    s.title = "Corvelo 0.1.5";
    s.width = 640;
    s.height = 480;
    s.head = "<style>#app { color: rgb(1, 2, 3); }</style>";
    s.data_folder = dir_.path() / "webview";
    // Four bytes per pixel: 16 * 16 * 4 = 1024 bytes, which fits the stated size.
    s.icon = WindowIcon{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 200)};
    open(s);

    GtkWindow* w = GTK_WINDOW(window_->widget());
    EXPECT_STREQ(gtk_window_get_title(w), "Corvelo 0.1.5");
    GdkPixbuf* icon = gtk_window_get_icon(w);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 16);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), 16);

    WebKitWebContext* ctx = webkit_web_view_get_context(window_->view());
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(ctx);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    EXPECT_EQ(std::string(webkit_website_data_manager_get_base_data_directory(data)), s.data_folder.string());
    G_GNUC_END_IGNORE_DEPRECATIONS

    EXPECT_EQ(std::string(webkit_web_view_get_uri(window_->view())), platform::gtk::kPageUri);
    EXPECT_EQ(ask("[window.innerWidth, window.innerHeight]"), json({640, 480}));
    EXPECT_EQ(ask("getComputedStyle(document.getElementById('app')).color"), "rgb(1, 2, 3)");
    EXPECT_EQ(ask("document.characterSet"), "UTF-8");
}

TEST_F(WebWindowTest, IconWithWrongPixelCountIsLeftOut) {
    WindowSettings s;
    // A 64 by 64 icon would need 64 * 64 * 4 = 16384 bytes; with 10 the window still opens, just
    // without an icon.
    s.icon = WindowIcon{64, 64, std::vector<std::uint8_t>(10, 0)};
    open(s);
    EXPECT_EQ(gtk_window_get_icon(GTK_WINDOW(window_->widget())), nullptr);
}

TEST_F(WebWindowTest, BatchesReachThePageAndTextStaysText) {
    open({});
    const std::string tricky = "<img src=x onerror=\"window.__owned=1\"> \u00e9 \u2028 \U0001F600";
    // The edits create a p as node 1 and a text as node 2, then put 2 into 1 and 1 into 0. The
    // '#app p' query below finds the result under the app element.
    window_->send(platform::json::to_compact(
        json({{"t", "batch"},
              {"seq", 0},
              {"edits", json::array({json::array({"el", 1, "p"}), json::array({"tx", 2, tricky}),
                                     json::array({"in", 1, 2, 0}), json::array({"in", 0, 1, 0})})}})));
    EXPECT_EQ(ask("document.querySelector('#app p').textContent"), tricky);
    // Had the text been parsed as markup, there would be an img element, and its failed load would
    // have set __owned.
    EXPECT_EQ(ask("[document.querySelectorAll('#app img').length, window.__owned === undefined]"), json({0, true}));
}

TEST_F(WebWindowTest, OutsideNavigationLeavesThePageInPlace) {
    open({});
    // The mark lives in the page's global object, so reading 1 afterwards shows the same document
    // is still there. Navigation is tried both ways, from a script in the page and through
    // WebKit's own load call.
    window_->send(json({{"t", "run"}, {"js", "window.__mark = 1; location.href = 'https://example.invalid/x';"}}).dump());
    webkit_web_view_load_uri(window_->view(), "https://example.invalid/y");
    // Give a refused navigation time to have gone through.
    spin_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(ask("[location.href, window.__mark]"), json({"app://main/", 1}));
    EXPECT_EQ(std::string(webkit_web_view_get_uri(window_->view())), platform::gtk::kPageUri);
    // Only the ready of the first load: the page was never replaced.
    int readies = 0;
    for (auto& m : messages_) readies += m.value("t", "") == "ready";
    EXPECT_EQ(readies, 1);
}

TEST_F(WebWindowTest, ClosingTheWindowIsReportedOnce) {
    open({});
    int closed = 0;
    window_->on_closed([&] { ++closed; });
    gtk_window_close(GTK_WINDOW(window_->widget()));
    EXPECT_TRUE(spin_until([&] { return closed > 0; }));
    // The first wait stops at the first report, so this one leaves 50 ms for a second report to
    // show itself.
    spin_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(closed, 1);
    window_->send(R"({"t":"run","js":""})");  // harmless after the close
}

}  // namespace

TEST_F(WebWindowTest, AWebProcessThatEndsLoadsThePageAgain) {
    open(WindowSettings{});
    const auto readies = [&] {
        return std::count(messages_.begin(), messages_.end(), json({{"t", "ready"}}));
    };
    ASSERT_EQ(readies(), 1);
    webkit_web_view_terminate_web_process(window_->view());
    // The question below has to wait for the second ready, so that it goes to the new page and not
    // to the process that was ended.
    ASSERT_TRUE(spin_until([&] { return readies() == 2; })) << "the page came back and said ready again";
    EXPECT_EQ(ask("location.href"), "app://main/");
}

TEST_F(WebWindowTest, ThePagesColourSchemeFollowsGtksDarkPreference) {
    open(WindowSettings{});
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    // The page takes up the setting some time after it is written, so the question is repeated,
    // each time on a new channel, until the answer turns true.
    EXPECT_TRUE(spin_until([&] { return ask("matchMedia('(prefers-color-scheme: dark)').matches") == true; }));
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_TRUE(spin_until([&] { return ask("matchMedia('(prefers-color-scheme: light)').matches") == true; }));
}
