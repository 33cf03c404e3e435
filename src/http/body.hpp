#pragma once
// A response body as text, decoded the way a browser decodes it.
#include <optional>
#include <string>
#include <string_view>

namespace corvelo::http {

// The "charset" parameter of a Content-Type value: none when the value holds anything but
// printable ASCII and tabs, does not parse as a media type, or has no such parameter. Of two
// charset parameters the first counts; a quoted value is unquoted.
std::optional<std::string> charset_of(std::string_view content_type);

// The body decoded to UTF-8 by the charset its Content-Type names (none: no header). A missing
// or unknown label reads as UTF-8; a byte-order mark overrides the label; malformed bytes become
// U+FFFD. Never fails.
std::string decode_body(std::string_view bytes, std::optional<std::string_view> content_type);

}  // namespace corvelo::http
