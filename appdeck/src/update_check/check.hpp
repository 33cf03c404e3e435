#pragma once
// The background check for a newer version: 3 s after it starts, then at hourly wakes once more
// than 86,399 s of wall-clock time have passed (or the clock went back), it fetches the
// manifest and hands a new offer to the banner's values. Quiet on every failure.
#include <functional>
#include <string>

#include "appdeck/src/update_check/manifest.hpp"
#include "platform/runtime/task.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/signal.hpp"

namespace appdeck::update_check {

// The manifest's address: VELMORA_UPDATE_URL when set and valid UTF-8 (even empty), else the
// maker's "/downloads/{id}/latest/latest.json".
std::string manifest_url(std::string_view app_id);

// Runs until dropped. A check does nothing while DISABLE_UPDATE_CHECK is set or without
// AppInfo; an offer whose version text equals the last one handed over is dropped, so a banner
// the user closed stays closed. Otherwise: on_update (when given) with the version, then
// installable := can_install (can_install_in_place unless the caller names another judge), then
// offer := the offer.
platform::runtime::Task<void> update_check_task(platform::webui::Signal<std::optional<UpdateInfo>> offer,
                                                platform::webui::Signal<bool> installable,
                                                platform::webui::Callback<std::string> on_update,
                                                std::function<bool(const UpdateInfo&)> can_install = {});

}  // namespace appdeck::update_check
