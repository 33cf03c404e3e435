#pragma once
// The mounted tree: what the page holds for each node of the last descriptions, and the
// component instances with their hooks.

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/webui/hooks.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/signal.hpp"

namespace platform::webui {

class Session;

namespace detail {

struct Instance;

// The mounted form of a node: what the page holds, plus the component instances.
struct Mounted {
    NodeKind kind = NodeKind::Empty;
    bool has_key = false;
    bool dirty = false;              // a component's instance.dirty, kept here to spare a memory load
    std::string key;
    const void* type = nullptr;      // a component's type
    std::shared_ptr<NodeData> data;  // the description last applied (text, tag, attributes)
    Mounted* parent = nullptr;
    Instance* owner = nullptr;       // the instance whose render produced this node
    std::uint32_t index = 0;         // position among the parent's children
    std::uint64_t id = 0;            // page node id of a text or element
    // Properties as the page holds them: the values sent, and values reported by input events.
    std::vector<std::pair<std::string, PropValue>> props;
    std::vector<std::unique_ptr<Mounted>> children;  // a component has exactly one
    std::shared_ptr<ComponentDef> comp;              // a component's type and current props
    std::shared_ptr<Instance> inst;
};

// A component instance: its hooks, the contexts it provides, and its place in the tree.
struct Instance : Observer {
    Session* session = nullptr;
    Instance* parent = nullptr;
    std::size_t depth = 0;
    Mounted* node = nullptr;
    bool dirty = false;
    std::vector<std::unique_ptr<HookBase>> hooks;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> contexts;

    void mark_dirty() override;
};

}  // namespace detail
}  // namespace platform::webui
