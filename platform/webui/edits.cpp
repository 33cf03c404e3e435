/*
 * Builds a batch of DOM edits as JSON text in a single buffer. The buffer holds the message
 * opening from the start, each edit method appends one array that begins with its operation name,
 * and take_batch closes the message and resets the buffer. Edits appear in the order of the calls.
 */
#include "platform/webui/edits.hpp"

#include <iterator>

#include <fmt/format.h>

#include "platform/json/escape.hpp"

namespace platform::webui::detail {

// Tests the count before raising it, so the first edit gets no comma. Each edit must call this
// exactly once, before writing anything else: rm(7) as a second edit appends ,["rm",7].
void EditWriter::begin() {
    if (count_++) out_ += ',';
}
void EditWriter::el(std::uint64_t id, const std::string& tag, const std::string& ns) {
    begin();
    // Without a namespace the array has three items; with one, the operation name changes and the
    // namespace follows as a fourth.
    if (ns.empty()) {
        fmt::format_to(std::back_inserter(out_), "[\"el\",{},", id);
        platform::json::append_script_quoted(out_, tag);
    } else {
        fmt::format_to(std::back_inserter(out_), "[\"ns\",{},", id);
        platform::json::append_script_quoted(out_, tag);
        out_ += ',';
        platform::json::append_script_quoted(out_, ns);
    }
    out_ += ']';
}
void EditWriter::tx(std::uint64_t id, const std::string& text) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"tx\",{},", id);
    platform::json::append_script_quoted(out_, text);
    out_ += ']';
}
void EditWriter::st(std::uint64_t id, const std::string& text) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"st\",{},", id);
    platform::json::append_script_quoted(out_, text);
    out_ += ']';
}
void EditWriter::at(std::uint64_t id, const std::string& name, const std::string& value) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"at\",{},", id);
    platform::json::append_script_quoted(out_, name);
    out_ += ',';
    platform::json::append_script_quoted(out_, value);
    out_ += ']';
}
void EditWriter::ra(std::uint64_t id, const std::string& name) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"ra\",{},", id);
    platform::json::append_script_quoted(out_, name);
    out_ += ']';
}
void EditWriter::pr(std::uint64_t id, const std::string& name, const PropValue& v) {
    begin();
    fmt::format_to(std::back_inserter(out_), "[\"pr\",{},", id);
    platform::json::append_script_quoted(out_, name);
    out_ += ',';
    // A bool goes out as a bare JSON literal, not as text. std::get throws for anything but a
    // string, so a further kind of PropValue would need its own branch here.
    if (auto* b = std::get_if<bool>(&v)) out_ += *b ? "true" : "false";
    else platform::json::append_script_quoted(out_, std::get<std::string>(v));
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

EditWriter::EditWriter() : out_(kOpening) {}

std::string EditWriter::take_batch(std::uint64_t seq) {
    // The edits are written after the opening from the start, so the message is the buffer
    // itself, never a copy of it (the first batch of a large tree runs to megabytes).
    fmt::format_to(std::back_inserter(out_), "],\"seq\":{}}}", seq);
    std::string msg = std::move(out_);
    // A moved-from string has unspecified content, so the opening is assigned afresh. The count
    // must return to zero with it, or the next batch would start with a comma.
    out_.assign(kOpening);
    count_ = 0;
    return msg;
}

}  // namespace platform::webui::detail
