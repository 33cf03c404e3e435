// Small component trees in the real window, one per mode (the first argument), for the
// whole-window tests: click, typing, keyed, escape, and close (closes itself once shown).
#include <fmt/format.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appdeck/src/ui/escape/escape.hpp"
#include "platform/gtk/gtk_host.hpp"

namespace {

using namespace platform::webui;

// Links the window handed to the browser (here: shown in the page instead).
Signal<std::vector<std::string>>& handed_out() {
    // Shared by main, which adds links as the window reports them, and ClickApp, which lists them
    // on the page.
    static Signal<std::vector<std::string>> links;
    return links;
}

// The render takes the count with read(), which ties it to later changes; the click handler needs
// just the current number and takes it with peek().
Node ClickApp(Scope& cx) {
    auto clicks = use_signal(cx, 0);
    std::string links;
    for (const auto& l : handed_out().read()) links += l + " ";
    return div({attr("data-ready", "1")},
               button({attr("id", "inc"), on_click([clicks] { clicks.set(clicks.peek() + 1); })}, text("Add one")),
               p({attr("id", "count")}, text(fmt::format("Clicked {} times", clicks.read()))),
               a({attr("id", "outside"), href("https://example.invalid/outside")}, text("An outside link")),
               a({attr("id", "outside-new"), href("https://example.invalid/new"), target("_blank")}, text("A new window")),
               p({attr("id", "handed-out")}, text(links)));
}

// A controlled input whose host changes what was typed (upper case) and answers slowly: the
// page keeps receiving values older than what it holds, which it must not apply.
Node ShoutField(Scope& cx) {
    auto shout = use_signal(cx, std::string());
    return div(input({attr("id", "shout"), value(shout.read()), on_input([shout](const std::string& v) {
                          g_usleep(25000);  // slower than WebDriver types
                          std::string up = v;
                          // Only a to z are changed, so the bytes of longer UTF-8 characters pass
                          // through and the length stays the same.
                          for (char& c : up)
                              if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                          shout.set(up);
                      })}),
               p({attr("id", "shouted")}, text(shout.read())));
}

// A controlled input whose handler stores every keystroke; the page shows what the host holds.
Node TypingApp(Scope& cx) {
    auto stored = use_signal(cx, std::string());
    // Keeps every value the handler was given, in order, so that a lost or merged keystroke still
    // shows after stored has been overwritten.
    auto strokes = use_signal(cx, std::vector<std::string>());
    const auto& all = strokes.read();
    bool one_at_a_time = true;
    // Value i must have i + 1 bytes and start with the value before it. "a", "ab", "abc" gives
    // yes; "a", "abc" gives no, as the second has 3 bytes instead of 2. This expects ASCII typed
    // at the end of an empty field, and holds when nothing has been typed.
    for (std::size_t i = 0; i < all.size(); ++i)
        one_at_a_time = one_at_a_time && all[i].size() == i + 1 && (i == 0 || all[i].starts_with(all[i - 1]));
    return div({attr("data-ready", "1")},
               input({attr("id", "field"), value(stored.read()), on_input([stored, strokes](const std::string& v) {
                          stored.set(v);
                          strokes.update([&](std::vector<std::string>& s) { s.push_back(v); });
                      })}),
               p({attr("id", "stored")}, text(stored.read())),
               p({attr("id", "strokes")}, text(std::to_string(all.size()))),
               p({attr("id", "one-at-a-time")}, text(one_at_a_time ? "yes" : "no")),
               component(ShoutField));
}

struct RowProps {
    std::string key;
    std::string text;
    Callback<std::string, std::string> on_edit;
    // on_edit is left out because KeyedApp makes a new callback at each render. An older one works
    // just as well, since they all capture the same rows signal.
    bool operator==(const RowProps& o) const { return key == o.key && text == o.text; }
};

// Hands its key back with the new text, so the parent finds the entry wherever the row stands at
// the moment.
Node Row(Scope&, const RowProps& p) {
    return li({attr("data-key", p.key)},
              input({value(p.text), on_input([key = p.key, cb = p.on_edit](const std::string& v) { cb(key, v); })}));
}

// Rows sorted longest text first: typing into a row can move it.
Node KeyedApp(Scope& cx) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // Stays in the order a, b, c; only the copy made for drawing is sorted. No entry is ever
    // removed, which sorted.front() relies on.
    auto rows = use_signal(cx, Rows{{"a", "aaaa"}, {"b", "bbb"}, {"c", "cc"}});
    Rows sorted = rows.read();
    // Stable, so rows of equal length keep their stored order. Typing two letters into c makes
    // "cccc": it passes b but stays behind a, which is just as long. A third letter puts c first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.second.size() > y.second.size(); });
    Callback<std::string, std::string> edit([rows](std::string key, std::string text) {
        rows.update([&](Rows& r) {
            for (auto& [k, t] : r)
                if (k == key) t = text;
        });
    });
    return div({attr("data-ready", "1")},
               ul({attr("id", "rows")}, each(sorted, [&](const auto& r) {
                      // The key ties the page element to its entry, so a row that moves takes its
                      // input along instead of lending it to another row's text.
                      return keyed(r.first, component(Row, RowProps{r.first, r.second, edit}));
                  })),
               p({attr("id", "first")}, text(sorted.front().first)));
}

struct SubscriberProps {
    std::string name;
    Callback<> on_close;
    // The callback is left out as in RowProps: each one only captures a signal of EscapeApp, so an
    // older copy counts the same.
    bool operator==(const SubscriberProps& o) const { return name == o.name; }
};

Node Subscriber(Scope& cx, const SubscriberProps& p) {
    appdeck::ui::escape::use_escape(cx, [cb = p.on_close] { cb(); });
    return span({attr("id", p.name + "-state")}, text(p.name + " listening"));
}

// Each subscriber has its own counter, so the closes line tells which one an escape reached. The
// counters belong to this component, so b's number stays on show after b is dropped, when a plain
// span takes over the id b-state.
Node EscapeApp(Scope& cx) {
    auto a_closes = use_signal(cx, 0);
    auto b_closes = use_signal(cx, 0);
    auto b_shown = use_signal(cx, true);
    return div({attr("data-ready", "1")},
               component(Subscriber, SubscriberProps{"a", Callback<>([a_closes] { a_closes.set(a_closes.peek() + 1); })}),
               b_shown.read()
                   ? component(Subscriber, SubscriberProps{"b", Callback<>([b_closes] { b_closes.set(b_closes.peek() + 1); })})
                   : span({attr("id", "b-state")}, text("b gone")),
               button({attr("id", "drop"), on_click([b_shown] { b_shown.set(false); })}, text("Drop b")),
               input({attr("id", "other")}),
               p({attr("id", "closes")}, text(fmt::format("a={} b={}", a_closes.read(), b_closes.read()))));
}

}  // namespace

// Returns 2 for an unknown mode and 1 if GTK can't start. The mode is checked first, so a wrong
// one is reported even without a display.
int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "click";
    Node root;
    // "close" shows the same tree as "click"; it differs in the page filter set further down.
    if (mode == "click" || mode == "close") root = component(ClickApp);
    else if (mode == "typing") root = component(TypingApp);
    else if (mode == "keyed") root = component(KeyedApp);
    else if (mode == "escape") root = component(EscapeApp);
    else {
        // A string_view need not end in a zero byte, so the length is passed along, as the int
        // that %.*s takes.
        std::fprintf(stderr, "e2e_app: unknown mode %.*s\n", int(mode.size()), mode.data());
        return 2;
    }
    platform::gtk::WindowSettings settings;
    settings.title = "Corvelo e2e";
    settings.width = 1320;
    settings.height = 860;
    settings.head = "<style>body { background: rgb(250, 240, 230); font-family: sans-serif; }</style>";
    // Without XDG_DATA_HOME the setting keeps its default.
    if (const char* data = std::getenv("XDG_DATA_HOME")) settings.data_folder = std::string(data) + "/e2e/webview";

    if (!platform::gtk::init_gtk()) {
        std::fputs("e2e_app: no display\n", stderr);
        return 1;
    }
    auto* host = new platform::gtk::GtkHost(settings, std::move(root));
    host->window().on_outside_link([](const std::string& uri) {
        handed_out().update([&](std::vector<std::string>& l) { l.push_back(uri); });
    });
    if (mode == "close") {
        // Closes the window the way a window manager's close button does, once it shows the page.
        host->set_page_filter([host](std::string_view message) {
            // The delay of 300 ms lets the page appear before the window closes. g_timeout_add
            // takes a plain function pointer, so the lambda captures nothing and gets the window
            // as its data argument; G_SOURCE_REMOVE makes the timer fire once.
            if (message.find("\"ready\"") != std::string_view::npos)
                g_timeout_add(300, [](gpointer w) -> gboolean {
                    gtk_window_close(GTK_WINDOW(w));
                    return G_SOURCE_REMOVE;
                }, host->window().widget());
            return false;
        });
    }
    host->run();
}
