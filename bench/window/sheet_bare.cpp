// Baseline for the table page figure: a bare WebKitGTK window that loads, as static HTML with
// the application stylesheet, one screen of the same contact rows in the same elements and
// classes the table page draws. Each load reports the time from its navigation start to its
// first paint; prints "load <median ms>" and exits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/window/sheet_rows.hpp"
#include "src/main/app_css.hpp"
#include "src/model/lines.hpp"

namespace {

// Builds one HTML string, then loads it again and again into a single web view. Each page posts
// its own paint time to the "bench" handler, and that message, handled in loaded, starts the next
// load, so loads never overlap. The string and the list of times are globals because the signal
// callback needs both for the whole run. After 3 + 15 = 18 messages the callback prints the figure
// and ends the process from inside the GTK main loop.
constexpr int kWarm = 3, kRuns = 15, kScreenRows = 24;

std::string page_html() {
    // Each entry holds the cell key, the header text and the CSS classes, which the header and
    // body cells of a column share.
    static const char* columns[][3] = {{"name", "Name", "w-wide col-freeze"},     {"next", "Next step", "w-wide"},
                                       {"follow_up", "Next follow-up", "w-narrow"}, {"stage", "Stage", "w-medium"},
                                       {"about", "Who they are", "w-wide col-extra"}, {"source", "Where I found them", "w-medium col-extra"},
                                       {"link", "Profile or website", "w-wide col-extra"}, {"email", "Email", "w-medium col-extra"},
                                       {"notes", "Notes", "w-wide col-extra"}};
    // The stylesheet goes in as an argument, so its braces are not read as format fields; only the
    // literal :root rule needs doubled ones.
    std::string h = fmt::format("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>{}\n:root {{ --deck-header-h: 0px; }}"
                                "</style></head><body><div id=\"app\"><div class=\"body\"><div class=\"main-col\">"
                                "<div class=\"grid-scroll\"><table class=\"grid\" style=\"--grid-min: 1470px\"><thead><tr>",
                                corvelo::main::app_css());
    for (auto& c : columns) h += fmt::format("<th class=\"{}\" title=\"Sort by “{}”\">{}</th>", c[2], c[1], c[1]);
    h += "</tr></thead><tbody>";
    for (int i = 0; i < kScreenRows; ++i) {
        // With a count of 1000 the special "about" text falls where i % 200 == 7, so just the
        // eighth of these 24 rows has it.
        const auto row = bench_window::sheet_contact(i, 1000);
        h += "<tr class=\"row\">";
        for (auto& c : columns) {
            const std::string t(corvelo::model::cell(row, c[0]));
            std::string v;
            if (std::string_view(c[0]) == "name") v = fmt::format("<button class=\"row-open\" title=\"Open this line\"><span class=\"clamp\">{}</span></button>", t);
            else if (t.empty()) v = "";
            else if (std::string_view(c[0]) == "stage") v = fmt::format("<span class=\"pill pill-neutral\">{}</span>", t);
            else if (std::string_view(c[0]) == "follow_up") v = fmt::format("<span class=\"pill pill-bad cell-date\">{}</span>", corvelo::model::display_day(t));
            else v = fmt::format("<div class=\"clamp\">{}</div>", t);
            h += fmt::format("<td class=\"{}\">{}</td>", c[2], v);
        }
        h += "</tr>";
    }
    // performance.now() counts from the page's own navigation start, so no start time is passed
    // in. The second frame callback runs after the first frame was produced.
    h += "</tbody></table></div></div></div></div><script>requestAnimationFrame(() => requestAnimationFrame(() => "
         "window.webkit.messageHandlers.bench.postMessage(String(performance.now()))));</script></body></html>";
    return h;
}

std::vector<double> times;
std::string html;

void loaded(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    JSCValue* v = webkit_javascript_result_get_js_value(result);
    times.push_back(jsc_value_to_double(v));
    if (times.size() < static_cast<std::size_t>(kWarm + kRuns)) {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
        return;
    }
    // Warm-up loads are dropped while the times are still in arrival order; after sorting they
    // could not be told apart. Of the 15 kept, index 7 is the median.
    std::vector<double> kept(times.begin() + kWarm, times.end());
    std::sort(kept.begin(), kept.end());
    std::printf("load %.3f\n", kept[kept.size() / 2]);
    // _Exit does not flush stdio buffers, so the line could be lost without this.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    html = page_html();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    // The handler name, this signal detail and the name the page's script posts to must agree.
    // Connected before the first load, since a missed message would stop the chain.
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(loaded), view);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
