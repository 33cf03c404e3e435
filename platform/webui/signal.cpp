#include "platform/webui/signal.hpp"

#include <algorithm>

namespace platform::webui::detail {

Observer*& current_observer() {
    thread_local Observer* current = nullptr;
    return current;
}

void SignalCore::track() {
    Observer* o = current_observer();
    if (!o) return;
    // Several reads in one run subscribe once. The address alone is not enough: a new observer
    // can be made where a destroyed one was.
    if (!subs_.empty() && subs_.back().raw == o && subs_.back().epoch == o->epoch && !subs_.back().obs.expired())
        return;
    if (subs_.size() >= compact_at_) compact();
    subs_.push_back(Sub{o->weak_from_this(), o, o->epoch});
}

void SignalCore::compact() {
    std::erase_if(subs_, [](const Sub& s) {
        auto o = s.obs.lock();
        return !o || !o->alive || o->epoch != s.epoch;
    });
    compact_at_ = std::max<std::size_t>(8, subs_.size() * 2);
}

void SignalCore::notify() {
    // Subscribers re-subscribe when they run again, so the list starts over.
    auto subs = std::move(subs_);
    subs_.clear();
    compact_at_ = 8;
    for (auto& s : subs) {
        auto o = s.obs.lock();
        if (o && o->alive && o->epoch == s.epoch) o->mark_dirty();
    }
}

}  // namespace platform::webui::detail
