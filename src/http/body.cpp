/*
 * Turns the raw bytes of a response into UTF-8 text. decode_body asks charset_of for the label in
 * the Content-Type value, maps the label to an encoding, and leaves the decoding to the platform's
 * text library. A failure at either of the first two steps falls through to UTF-8, so a bad header
 * does not cost the body.
 */
#include "src/http/body.hpp"

#include <algorithm>

#include "platform/text/encoding.hpp"

namespace corvelo::http {
namespace {

bool http_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters of a token in an HTTP header.
bool token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) { return !s.empty() && std::ranges::all_of(s, token_char); }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Folds ASCII letters only, so the result does not depend on the process locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && http_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// Reads the value as a media type the way browsers do: type "/" subtype, then parameters
// separated by ";", each a token name, "=" and a token or a quoted string.
std::optional<std::string> charset_of(std::string_view value) {
    if (!std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); })) {
        return std::nullopt;
    }
    while (!value.empty() && http_space(value.front())) value.remove_prefix(1);
    value = trim_end(value);
    std::size_t slash = value.find('/');
    if (slash == std::string_view::npos || !is_token(value.substr(0, slash))) return std::nullopt;
    std::size_t pos = slash + 1;
    // With no semicolon find gives npos, and min turns that into the end of the value.
    std::size_t semi = std::min(value.find(';', pos), value.size());
    if (!is_token(trim_end(value.substr(pos, semi - pos)))) return std::nullopt;
    pos = semi;

    std::optional<std::string> charset;
    // At the top of each round pos stands on a semicolon; every branch below leaves it on the next
    // one or at the end.
    while (pos < value.size()) {
        ++pos;  // the ";"
        while (pos < value.size() && http_space(value[pos])) ++pos;
        std::size_t name_end = pos;
        while (name_end < value.size() && value[name_end] != ';' && value[name_end] != '=') ++name_end;
        // The name is not trimmed at its end, so "charset =x" yields "charset " and does not
        // match.
        std::string name = lower(value.substr(pos, name_end - pos));
        pos = name_end;
        if (pos < value.size() && value[pos] == ';') continue;
        if (pos >= value.size()) break;
        ++pos;  // the "="
        std::string param;
        if (pos < value.size() && value[pos] == '"') {
            ++pos;
            while (pos < value.size() && value[pos] != '"') {
                // A backslash makes the next character literal, so \" does not close the string. A
                // backslash at the very end is kept as itself.
                if (value[pos] == '\\' && pos + 1 < value.size()) ++pos;
                param += value[pos++];
            }
            while (pos < value.size() && value[pos] != ';') ++pos;
        } else {
            std::size_t end = std::min(value.find(';', pos), value.size());
            param = std::string(trim_end(value.substr(pos, end - pos)));
            pos = end;
            // An empty unquoted value is skipped, so `charset=;charset=utf-8` yields utf-8. A
            // quoted empty value is not skipped and counts as the first charset.
            if (param.empty()) continue;
        }
        if (name == "charset" && !charset) charset = std::move(param);
    }
    return charset;
}

std::string decode_body(std::string_view bytes, std::optional<std::string_view> content_type) {
    std::optional<std::string> label = content_type ? charset_of(*content_type) : std::nullopt;
    auto encoding = label ? platform::text::web_encoding_for_label(*label) : std::nullopt;
    return platform::text::decode_web_text(bytes, encoding.value_or("UTF-8"));
}

}  // namespace corvelo::http
