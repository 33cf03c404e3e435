/*
 * Prints JSON values as compact, indented or script-ready text, the last being the compact text
 * with two characters replaced in a second pass.
 */
#include "platform/json/print.hpp"

namespace platform::json {

std::string to_compact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string to_pretty(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string to_script(const nlohmann::json& value) {
    const std::string s = to_compact(value);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Each separator is three bytes long: i += 2 and the loop's own step pass them.
        if (s.compare(i, 3, "\xE2\x80\xA8") == 0) {
            out += "\\u2028";
            i += 2;
        } else if (s.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += "\\u2029";
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace platform::json
