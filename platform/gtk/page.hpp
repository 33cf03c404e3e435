#pragma once
// The application's page: the only document the web view ever shows.
#include <string>
#include <string_view>

namespace platform::gtk {

// The address the page is served under; every other navigation is refused.
inline constexpr std::string_view kPageUri = "app://main/";
inline constexpr std::string_view kPageScheme = "app";
// The script message handler the page runtime posts to.
inline constexpr std::string_view kMessageHandler = "corvelo";

// The page runtime script, embedded at build time.
std::string_view page_runtime_js();

// The whole page: a UTF-8 document whose head ends with `head` and whose body holds the
// mount container and the page runtime.
std::string page_html(std::string_view head);

// The script that hands one host message (a JSON object text) to the page runtime.
std::string recv_script(std::string_view message_json);

}  // namespace platform::gtk
