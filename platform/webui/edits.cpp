#include "platform/webui/edits.hpp"

#include <iterator>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace platform::webui::detail {

void append_json_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 15];
                    } else {
                        out += char(c);
                    }
            }
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence passes through; anything else becomes U+FFFD, byte by byte.
        const auto seq = platform::text::decode_utf8(s, i);
        const std::size_t len = seq.length;
        if (!seq.valid) {
            out += platform::text::REPLACEMENT_CHARACTER;
            ++i;
            continue;
        }
        if (len == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
            out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
        } else {
            out.append(s.data() + i, len);
        }
        i += len;
    }
    out += '"';
}

void EditWriter::begin() {
    if (count_++) out_ += ',';
}
void EditWriter::el(std::uint64_t id, const std::string& tag, const std::string& ns) {
    begin();
    if (ns.empty()) {
        fmt::format_to(std::back_inserter(out_), "[\"el\",{},", id);
        append_json_string(out_, tag);
    } else {
        fmt::format_to(std::back_inserter(out_), "[\"ns\",{},", id);
        append_json_string(out_, tag);
        out_ += ',';
        append_json_string(out_, ns);
    }
    out_ += ']';
}
void EditWriter::tx(std::uint64_t id, const std::string& text) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"tx\",{},", id);
    append_json_string(out_, text);
    out_ += ']';
}
void EditWriter::st(std::uint64_t id, const std::string& text) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"st\",{},", id);
    append_json_string(out_, text);
    out_ += ']';
}
void EditWriter::at(std::uint64_t id, const std::string& name, const std::string& value) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"at\",{},", id);
    append_json_string(out_, name);
    out_ += ',';
    append_json_string(out_, value);
    out_ += ']';
}
void EditWriter::ra(std::uint64_t id, const std::string& name) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"ra\",{},", id);
    append_json_string(out_, name);
    out_ += ']';
}
void EditWriter::pr(std::uint64_t id, const std::string& name, const PropValue& v) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"pr\",{},", id);
    append_json_string(out_, name);
    out_ += ',';
    if (auto* b = std::get_if<bool>(&v)) out_ += *b ? "true" : "false";
    else append_json_string(out_, std::get<std::string>(v));
    out_ += ']';
}
void EditWriter::in(std::uint64_t parent, std::uint64_t id, std::uint64_t before) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"in\",{},{},{}]", parent, id, before);
}
void EditWriter::rm(std::uint64_t id) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"rm\",{}]", id);
}

std::string EditWriter::take_batch(std::uint64_t seq) {
    std::string msg;
    msg.reserve(out_.size() + 48);
    fmt::format_to(std::back_inserter(msg), "{{\"t\":\"batch\",\"seq\":{},\"edits\":[", seq);
    msg += out_;
    msg += "]}";
    out_.clear();
    count_ = 0;
    return msg;
}

}  // namespace platform::webui::detail
