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
    EditWriter();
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
    static constexpr std::string_view kOpening = R"({"t":"batch","edits":[)";
    void begin();
    std::string out_;  // the batch message so far
    std::size_t count_ = 0;
};

}  // namespace platform::webui::detail
