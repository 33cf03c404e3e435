#pragma once
// Printing generic JSON values (protocol messages, tool results, hand-over files). nlohmann's
// objects keep their keys in byte order, and with these settings its strings are escaped
// exactly as append_quoted escapes them; bytes that are not UTF-8 become U+FFFD.
#include <nlohmann/json.hpp>
#include <string>

namespace platform::json {

// One line, no spaces: `{"a":1,"b":[true]}`.
std::string to_compact(const nlohmann::json& value);

// Two-space indent, line feeds, no final line end.
std::string to_pretty(const nlohmann::json& value);

// The compact form, with U+2028 and U+2029 escaped so that it is also a JavaScript literal
// (older engines end a string literal at either).
std::string to_script(const nlohmann::json& value);

}  // namespace platform::json
