/*
 * Runs the update check task on virtual time against a fake server. start() spawns the task,
 * pass() moves the time and lets it run, and the tests then look at the requests seen, the offer
 * signal and the versions handed to the callback. The first check comes after three seconds. Later
 * wakes check again only when a day of wall clock time has gone by or the clock was set back.
 */
#include "appdeck/src/update_check/check.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/http/http.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/runtime/executor.hpp"

namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;
using appdeck::update_check::UpdateInfo;
using platform::runtime::Clock;
using namespace std::chrono_literals;

// The maker's server: one answer for every address, and the requests it saw.
std::optional<HttpResponse> answer;
// Its size is the number of checks that reached the server. SetUp empties it because it outlives a
// single test.
std::vector<HttpRequest> asked;

platform::runtime::Task<std::optional<HttpResponse>> fake_fetch(HttpRequest request) {
    // Suspends once before answering, so the task is also tested across a wait for the reply.
    co_await platform::runtime::yield();
    asked.push_back(request);
    co_return answer;
}

// Only the version varies. The url has no query, so the "?src=updater" in the offer is added by
// the check.
HttpResponse manifest(const std::string& version) {
    return HttpResponse(R"({"version": ")" + version +
                            R"(", "platforms": {"linux": {"appimage": {"url": "https://d.example/C.AppImage", "sha256": "ab"}}}})",
                        200);
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", &fake_fetch});
        answer = manifest("0.2.0");
        asked.clear();
        // A value set in the shell that runs the tests must not switch the checks off.
        unsetenv("DISABLE_UPDATE_CHECK");
        setenv("VELMORA_UPDATE_URL", "http://127.0.0.1:9/latest.json", 1);
        // A fixed start keeps the results independent of the real date.
        Clock::get().set(Clock::TimePoint(std::chrono::sys_days(std::chrono::year{2026} / 3 / 2)));
    }
    void TearDown() override {
        unsetenv("VELMORA_UPDATE_URL");
        unsetenv("DISABLE_UPDATE_CHECK");
        Clock::get().reset();
    }
    void start() {
        task = spawn(ex, appdeck::update_check::update_check_task(
                             offer, installable, [this](std::string v) { updates.push_back(std::move(v)); }));
        // Brings the task to its first sleep, so its timer exists before pass() moves the time.
        ex.run_until_idle();
    }
    // Both clocks move on together, as they do when the computer stays awake.
    void pass(std::chrono::seconds d) {
        // The wall clock moves first, so a task woken by the executor already sees the new time
        // when it works out how long ago it checked.
        Clock::get().advance(d);
        ex.advance(d);
        ex.run_until_idle();
    }

    platform::runtime::VirtualExecutor ex;
    platform::webui::Signal<std::optional<UpdateInfo>> offer;
    platform::webui::Signal<bool> installable{true};
    std::vector<std::string> updates;
    platform::runtime::TaskHandle<void> task;
};

TEST_F(UpdateCheck, ChecksThreeSecondsAfterTheStartAtTheAddressGiven) {
    start();
    pass(2s);
    EXPECT_TRUE(asked.empty());
    pass(1s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, "http://127.0.0.1:9/latest.json");
    EXPECT_EQ(asked[0].user_agent, "corvelo/0.1.5 (updater)");
    EXPECT_EQ(asked[0].timeout, 5s);
    ASSERT_TRUE(offer.peek());
    EXPECT_EQ(*offer.peek(), UpdateInfo("0.2.0", "", "https://d.example/C.AppImage?src=updater", "ab"));
    // The fixture starts this signal as true, so false shows that the task wrote it.
    EXPECT_FALSE(installable.peek());  // not running as an AppImage
    EXPECT_EQ(updates, std::vector<std::string>{"0.2.0"});
}

TEST_F(UpdateCheck, TheDefaultAddressIsTheMakersManifest) {
    unsetenv("VELMORA_UPDATE_URL");
    EXPECT_EQ(appdeck::update_check::manifest_url("corvelo"), "https://velmora.app/downloads/corvelo/latest/latest.json");
    // An empty value is still a value and is used as it stands. The byte 0xff below cannot occur
    // in UTF-8, and that value is treated as if the variable were unset.
    setenv("VELMORA_UPDATE_URL", "", 1);
    EXPECT_EQ(appdeck::update_check::manifest_url("corvelo"), "");
    setenv("VELMORA_UPDATE_URL", "http://x/\xff", 1);
    EXPECT_EQ(appdeck::update_check::manifest_url("corvelo"), "https://velmora.app/downloads/corvelo/latest/latest.json");
}

TEST_F(UpdateCheck, ChecksAgainOnlyAfterADayOfWallClockTime) {
    start();
    pass(3s);
    ASSERT_EQ(asked.size(), 1u);
    // 23 steps of 3600 s make 82,800 s since the check.
    for (int hour = 1; hour <= 23; ++hour) pass(3600s);
    EXPECT_EQ(asked.size(), 1u);  // 82,800 s
    // The wall clock jumps (the computer slept): 86,399 s since the check is not yet a day.
    Clock::get().advance(86399s - 82800s - 3600s);
    // The line above moved the wall clock by -1 s, to 82,799, so this step ends at 86,399 s.
    pass(3600s);
    EXPECT_EQ(asked.size(), 1u);
    // 86,399 + 1 - 3,600 = 82,800 s, so the next step lands on exactly 86,400. A full day is
    // already enough for a check.
    Clock::get().advance(1s - 3600s);
    pass(3600s);  // 86,400 s
    EXPECT_EQ(asked.size(), 2u);
    pass(3600s);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(UpdateCheck, AClockSetBackChecksAtTheNextWake) {
    start();
    pass(3s);
    // -7,200 + 3,600 leaves the clock 3,600 s before the last check. A negative span counts as
    // due, and the new check becomes the base for the next day.
    Clock::get().advance(-2 * 3600s);
    pass(3600s);  // the wall clock reads an hour earlier than at the check
    EXPECT_EQ(asked.size(), 2u);
    pass(3600s);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(UpdateCheck, TheSwitchStopsEveryCheckButNotTheWakes) {
    // Even "0" stops the checks: it is enough that the variable is set.
    setenv("DISABLE_UPDATE_CHECK", "0", 1);
    start();
    pass(3s);
    for (int day = 0; day < 3; ++day) pass(86400s);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(offer.peek());
    EXPECT_EQ(ex.pending_timers(), 1u);  // still asleep until the next wake
    // A check that the switch stopped still counts as the day's check.
    unsetenv("DISABLE_UPDATE_CHECK");
    pass(3600s);
    EXPECT_TRUE(asked.empty());
    // 3,600 + 86,400 s after the last stopped check, so a day has passed and the request goes out.
    pass(86400s);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(UpdateCheck, TheSameVersionTextIsHandedOverOnce) {
    start();
    pass(3s);
    offer.set(std::nullopt);  // the user closed the banner
    pass(86400s);
    EXPECT_EQ(asked.size(), 2u);
    // The second check did ask, but "0.2.0" had been handed over before, so the closed banner
    // stays closed.
    EXPECT_FALSE(offer.peek());
    EXPECT_EQ(updates.size(), 1u);
    answer = manifest("v0.2.0");  // the same version in another form counts as new
    pass(86400s);
    ASSERT_TRUE(offer.peek());
    EXPECT_EQ(offer.peek()->version, "v0.2.0");
    answer = manifest("0.3.0");
    pass(86400s);
    EXPECT_EQ(offer.peek()->version, "0.3.0");
    EXPECT_EQ(updates, (std::vector<std::string>{"0.2.0", "v0.2.0", "0.3.0"}));
}

TEST_F(UpdateCheck, NoAnswerOrAnErrorPageLeavesTheBannerAlone) {
    // Three answers that offer nothing: no response at all, an error page with status 404, and a
    // manifest naming the version already running.
    for (std::optional<HttpResponse> a : {std::optional<HttpResponse>(), std::optional<HttpResponse>(HttpResponse("<html>404</html>", 404)),
                                          std::optional<HttpResponse>(manifest("0.1.5"))}) {
        asked.clear();
        answer = a;
        offer.set(std::nullopt);
        start();
        pass(3s);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_FALSE(offer.peek());
        // The list is not emptied between rounds, so the last round vouches for all three.
        EXPECT_TRUE(updates.empty());
        // Each round spawns its own task into this handle, so the old one is given up first.
        task.reset();
    }
}

}  // namespace
