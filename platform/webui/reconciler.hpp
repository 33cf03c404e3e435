#pragma once
// The reconciler: mounts descriptions, renders components, and patches the mounted tree to a
// newer description (in place, or by a keyed diff of children), writing the DOM edits that
// take the page along.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/webui/edits.hpp"
#include "platform/webui/mounted.hpp"
#include "platform/webui/session.hpp"

namespace platform::webui::detail {

class Reconciler {
public:
    Reconciler(Session& session, EditWriter& edits, Session::Timings& timings)
        : session_(session), edits_(edits), timings_(timings) {}
    ~Reconciler() { unmount_all(); }
    Reconciler(const Reconciler&) = delete;
    Reconciler& operator=(const Reconciler&) = delete;

    // Mounts `root` in the container (page node id 0).
    void mount_root(const Node& root);
    // Renders a dirty instance again and patches its subtree where it stands.
    void render_again(Instance& inst);
    // Writes the edits that build the whole mounted tree again, with the same node ids.
    void replay();
    // The mounted element with page node id `id`, or null (removed, or never an element).
    Mounted* element(std::uint64_t id) const { return id < elements_.size() ? elements_[id] : nullptr; }
    // Removes everything: instances go, their tasks are destroyed, their effects stop.
    void unmount_all();

private:
    std::unique_ptr<Mounted> mount(const Node& n, Instance* owner, Mounted* parent);
    void patch(Mounted& m, const Node& n, std::uint64_t parent_dom, std::uint64_t anchor);
    void patch_children(Mounted& m, const std::vector<Node>& news, std::uint64_t parent_dom, std::uint64_t anchor);
    void patch_element(Mounted& m, const NodeData& d);
    void render_component(Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor, bool first);
    Node call_render(Mounted& m);
    void unmount(Mounted& m);
    void insert_dom(Mounted& m, std::uint64_t parent_dom, std::uint64_t anchor);
    void remove_dom(Mounted& m);
    void replay(Mounted& m);
    std::uint64_t parent_dom_of(const Mounted& m) const;
    std::uint64_t dom_after(const Mounted& m) const;

    Session& session_;
    EditWriter& edits_;
    Session::Timings& timings_;
    std::unique_ptr<Mounted> root_;   // the mount container, node id 0
    std::vector<Mounted*> elements_;  // by node id, elements only
    std::uint64_t next_id_ = 1;
};

}  // namespace platform::webui::detail
