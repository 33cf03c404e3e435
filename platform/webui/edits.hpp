#pragma once
// The edit batch writer: the DOM edits of one batch as JSON text, written as the tree is
// mounted and patched, and the batch message around them (see PROTOCOL.md).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/webui/node.hpp"

namespace platform::webui::detail {

class EditWriter {
public:
    void el(std::uint64_t id, const std::string& tag, const std::string& ns);  // "ns" when ns is set
    void tx(std::uint64_t id, const std::string& text);
    void st(std::uint64_t id, const std::string& text);
    void at(std::uint64_t id, const std::string& name, const std::string& value);
    void ra(std::uint64_t id, const std::string& name);
    void pr(std::uint64_t id, const std::string& name, const PropValue& v);
    void in(std::uint64_t parent, std::uint64_t id, std::uint64_t before);
    void rm(std::uint64_t id);

    // Edits written since the last batch.
    std::size_t count() const { return count_; }
    // The batch message of those edits, naming `seq` as the last page event seen; starts over.
    std::string take_batch(std::uint64_t seq);

private:
    void begin();
    std::string out_;
    std::size_t count_ = 0;
};

// Appends `s` as a JSON string the page can take as it is: invalid UTF-8 becomes U+FFFD, and
// U+2028 and U+2029 are escaped.
void append_json_string(std::string& out, std::string_view s);

}  // namespace platform::webui::detail
