#pragma once
// The reader of one message line: a single JSON value under the rules of the shared strict
// reader (platform/json/reader.hpp), nested at most 127 levels deep; a repeated key keeps its
// last value.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace appdeck::mcp {

inline constexpr int kMaxDepth = 127;

struct ParsedLine {
    nlohmann::json value;
    // When the top-level object's "id" holds a number whose text our writer would not give
    // back byte for byte (1e3, 1.50, -0, 18446744073709551616, ...), the id's text as
    // received with the white space between its tokens removed.
    std::optional<std::string> raw_id;
};

std::optional<ParsedLine> parse_line(std::string_view line);

// True when the text holds nothing but Unicode white space (or nothing at all).
bool is_blank(std::string_view text);

// A JSON value standing for the exact text `raw`; compact_json writes it unchanged. The
// reader gives one for a number beyond the range of a double (1e400), with its text as sent.
nlohmann::json raw_json(std::string raw);
bool is_raw_json(const nlohmann::json& v);

}  // namespace appdeck::mcp
