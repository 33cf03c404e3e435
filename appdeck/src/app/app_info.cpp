#include "appdeck/src/app/app_info.hpp"

#include <atomic>

namespace appdeck::app {
namespace {

std::atomic<const AppInfo*> slot{nullptr};

}  // namespace

void set_app_info(const AppInfo& info) {
    if (slot.load(std::memory_order_acquire)) return;
    // The record lives to the end of the process.
    auto* fresh = new AppInfo(info);
    const AppInfo* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete fresh;
}

const AppInfo* app_info() { return slot.load(std::memory_order_acquire); }

}  // namespace appdeck::app
