/*
 * Polls for a newer version and publishes what it finds through the caller's signals.
 * update_check_task owns the timing and the memory of the last offer, and check does one fetch and
 * decides whether the result is news. That memory lives in the task's frame, so a restarted
 * program offers the same version again.
 */
#include "appdeck/src/update_check/check.hpp"

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/app/maker.hpp"
#include "appdeck/src/http/http.hpp"
#include "appdeck/src/library/apps.hpp"
#include "appdeck/src/update_check/install.hpp"
#include "platform/os/env.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/text/utf8.hpp"

namespace appdeck::update_check {
namespace {

using namespace std::chrono_literals;
using platform::runtime::Clock;

constexpr auto kFirstCheck = 3s;
constexpr auto kWake = 3600s;
// Compared with whole elapsed seconds, cut down: 23 hourly wakes give about 82800 and are skipped,
// the 24th gives at least 86400 and passes.
constexpr std::chrono::seconds::rep kDayLessOne = 86399;

struct Banner {
    platform::webui::Signal<std::optional<UpdateInfo>> offer;
    platform::webui::Signal<bool> installable;
    platform::webui::Callback<std::string> on_update;
    std::function<bool(const UpdateInfo&)> can_install;
};

// Both references point into the frame of update_check_task, which awaits this call and so
// outlives it.
platform::runtime::Task<void> check(const Banner& banner, std::optional<std::string>& last_offered) {
    if (platform::os::env_present("DISABLE_UPDATE_CHECK")) co_return;
    const app::AppInfo* info = app::app_info();
    if (!info) co_return;
    std::optional<http::HttpResponse> response = co_await http::http_get(manifest_url(info->id), "updater", 5s);
    if (!response) co_return;
    // The body of any answer is read: an error page simply is no manifest.
    std::optional<UpdateInfo> found = find_update(response->text, info->version, "linux", "x86_64",
                                                  std::string(library::kAppsPage) + info->id);
    // An empty last_offered equals no version, so the first offer found gets through.
    if (!found || found->version == last_offered) co_return;
    last_offered = found->version;
    if (banner.on_update) banner.on_update(found->version);
    // Set before the offer, so whatever reacts to the offer already finds the matching installable
    // value.
    banner.installable.set(banner.can_install ? banner.can_install(*found) : can_install_in_place(*found));
    banner.offer.set(std::move(found));
}

}  // namespace

std::string manifest_url(std::string_view app_id) {
    // The override is returned as it stands, without the application id being added to it.
    auto set = platform::os::env_var("VELMORA_UPDATE_URL");
    if (set && platform::text::is_valid_utf8(*set)) return *set;
    return std::string(app::kMakerSite) + "/downloads/" + std::string(app_id) + "/latest/latest.json";
}

platform::runtime::Task<void> update_check_task(platform::webui::Signal<std::optional<UpdateInfo>> offer,
                                                platform::webui::Signal<bool> installable,
                                                platform::webui::Callback<std::string> on_update,
                                                std::function<bool(const UpdateInfo&)> can_install) {
    const Banner banner{offer, installable, on_update, std::move(can_install)};
    co_await platform::runtime::sleep(kFirstCheck);
    std::optional<std::string> last_offered;
    co_await check(banner, last_offered);
    // Taken after the check has ended, so the time spent on the request does not count towards the
    // next wait.
    Clock::TimePoint last_check = Clock::get().now();
    for (;;) {
        co_await platform::runtime::sleep(kWake);
        Clock::TimePoint now = Clock::get().now();
        auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - last_check).count();
        // A clock set back gives a negative difference; without the first test, checks would stop
        // until the clock had caught up with last_check.
        if (now >= last_check && elapsed <= kDayLessOne) continue;
        co_await check(banner, last_offered);
        last_check = Clock::get().now();
    }
}

}  // namespace appdeck::update_check
