#include "platform/json/escape.hpp"

#include <cstring>

#include "platform/json/scan.hpp"

namespace platform::json {

namespace {

// The escape of one special byte, and its length.
std::size_t escape_of(unsigned char c, char* out) {
    static constexpr char HEX[] = "0123456789abcdef";
    out[0] = '\\';
    switch (c) {
        case '"': out[1] = '"'; return 2;
        case '\\': out[1] = '\\'; return 2;
        case '\b': out[1] = 'b'; return 2;
        case '\t': out[1] = 't'; return 2;
        case '\n': out[1] = 'n'; return 2;
        case '\f': out[1] = 'f'; return 2;
        case '\r': out[1] = 'r'; return 2;
        default:
            out[1] = 'u';
            out[2] = '0';
            out[3] = '0';
            out[4] = HEX[c >> 4];
            out[5] = HEX[c & 15];
            return 6;
    }
}

std::size_t escape_length(unsigned char c) {
    switch (c) {
        case '"': case '\\': case '\b': case '\t': case '\n': case '\f': case '\r': return 2;
        default: return 6;
    }
}

}  // namespace

std::size_t quoted_size(std::string_view s) {
    std::size_t size = s.size() + 2;
    std::size_t i = 0;
    for (;;) {
        i += detail::find_special(s.data() + i, s.size() - i);
        if (i >= s.size()) return size;
        size += escape_length(static_cast<unsigned char>(s[i])) - 1;
        ++i;
    }
}

char* write_quoted(char* p, std::string_view s) {
    *p++ = '"';
    std::size_t i = 0;
    for (;;) {
        std::size_t run = detail::find_special(s.data() + i, s.size() - i);
        std::memcpy(p, s.data() + i, run);
        p += run;
        i += run;
        if (i >= s.size()) break;
        p += escape_of(static_cast<unsigned char>(s[i]), p);
        ++i;
    }
    *p++ = '"';
    return p;
}

void append_quoted(std::string& out, std::string_view s) {
    std::size_t at = out.size();
    std::size_t n = quoted_size(s);
    out.resize(at + n);
    write_quoted(out.data() + at, s);
}

}  // namespace platform::json
