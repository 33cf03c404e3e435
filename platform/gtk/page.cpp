/*
 * Builds the page's HTML with its runtime script inlined, and the short script that passes one
 * host message to that runtime.
 */
#include "platform/gtk/page.hpp"

#include <cstddef>

namespace platform::gtk {

extern const char kPageRuntimeJs[];
extern const std::size_t kPageRuntimeJs_size;

std::string_view page_runtime_js() { return {kPageRuntimeJs, kPageRuntimeJs_size}; }

std::string page_html(std::string_view head) {
    std::string html;
    auto js = page_runtime_js();
    html.reserve(256 + head.size() + js.size());
    html += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">";
    html += head;
    html += "</head><body><div id=\"app\"></div><script>";
    html += js;
    html += "</script></body></html>\n";
    return html;
}

std::string recv_script(std::string_view message_json) {
    std::string s;
    s.reserve(message_json.size() + 32);
    // The JSON text goes in unquoted, as a JavaScript expression: {"a":1} gives
    // window.__corvelo.recv({"a":1}); and the runtime receives an object.
    s += "window.__corvelo.recv(";
    s += message_json;
    s += ");";
    return s;
}

}  // namespace platform::gtk
