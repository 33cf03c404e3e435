/*
 * Runs the banner strip in a test host against a table of canned replies, a fake desktop and
 * clocks that the tests move by hand. The fixture registers the fetch function and resets the
 * hooks, variables and stored files. A test then sets up replies and hooks, creates the host and
 * advances its time until a check is due. Installs run on a thread of their own, so a pair of
 * counters keeps test and job in step, and the banner sees progress only once host time passes.
 * The last tests call the text helpers directly, without a host.
 */
#include "appdeck/src/ui/banners/banners.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/http/http.hpp"
#include "appdeck/src/notice/notice.hpp"
#include "appdeck/src/ui/banners/install_progress.hpp"
#include "appdeck/src/update_check/install.hpp"
#include "platform/runtime/clock.hpp"
#include "platform/webui/test_host.hpp"
#include "tests/support/fake_desktop.hpp"
#include "tests/support/temp_env.hpp"

namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;
using appdeck::ui::banners::Banners;
using appdeck::ui::banners::BannersProps;
using appdeck::ui::banners::install_hooks;
using appdeck::ui::banners::InstallHooks;
using appdeck::update_check::InstallProgress;
using appdeck::update_check::InstallStage;
using appdeck::update_check::UpdateInfo;
using namespace platform::webui;
using namespace std::chrono_literals;

const std::string kManifestUrl = "https://updates.test/latest.json";
// No variable set here points to this address, so it must equal the one that the notice check
// requests. With any other text fake_fetch finds no entry and no notice appears.
const std::string kOwnNotice = "https://velmora.app/downloads/corvelo/notice.json";

// Replies by exact address, shared by all tests and emptied in SetUp. The lookup happens when a
// request is made, so an entry changed between two advances of the host counts for the next check.
std::map<std::string, HttpResponse> server;

// Takes the request by value, because the coroutine still needs its url after the suspension. The
// yield makes a reply arrive on a later turn, as a real one would. An unknown address gives
// nullopt, which stands for no response at all and not for an error status.
platform::runtime::Task<std::optional<HttpResponse>> fake_fetch(HttpRequest request) {
    co_await platform::runtime::yield();
    auto it = server.find(request.url);
    if (it == server.end()) co_return std::nullopt;
    co_return it->second;
}

// Pastes the version into the JSON as it stands, so it must hold no quote, backslash or control
// character.
HttpResponse manifest(const std::string& version) {
    return HttpResponse(R"({"version": ")" + version +
                            R"(", "platforms": {"linux": {"appimage": {"url": "https://d.test/C.AppImage", "sha256": "ab"}}}})",
                        200);
}

// An install the test steps through: each stage waits until the test lets it go on.
struct SteppedJob {
    // The two counters form a handshake between threads: the test raises allowed, the job waits
    // for it and answers through reported. The other two fields are plain values, so set them
    // before the job starts.
    std::atomic<int> allowed{0};
    std::atomic<int> reported{0};
    std::expected<void, std::string> result;
    bool panic = false;

    // Sends the progress before it raises reported. A test that sees n in reported can therefore
    // rely on the stage having been handed over; the other way round it could look too early.
    void step(const InstallProgress& progress, int n, InstallStage s) {
        while (allowed.load() < n) std::this_thread::sleep_for(1ms);
        progress(s);
        reported = n;
    }
    std::expected<void, std::string> run(const InstallProgress& progress) {
        // This byte count lies just below a rounding point: 3.449999 million shows as 3.4 MB.
        step(progress, 1, InstallStage::downloading(3'449'999));
        step(progress, 2, InstallStage::checking());
        step(progress, 3, InstallStage::installing());
        while (allowed.load() < 4) std::this_thread::sleep_for(1ms);
        // Stage 4 sends no progress, it only marks the end. The counter goes up before the throw
        // or the return, so a test that sees 4 may still be ahead of the job's outcome;
        // periods_until covers that gap.
        reported = 4;
        // Comes before the return, so with panic set the value in result goes unused.
        if (panic) throw std::runtime_error("boom \"quoted\"");
        return result;
    }
};

// Each test starts as version 0.1.5 with 0.2.0 on offer, no notice on the server and default
// install hooks. Whatever differs must be set before the host reaches the moment of the check.
class BannersTest : public ::testing::Test {
protected:
    void SetUp() override {
        appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", &fake_fetch});
        server.clear();
        server[kManifestUrl] = manifest("0.2.0");
        setenv("VELMORA_UPDATE_URL", kManifestUrl.c_str(), 1);
        // Both variables could be inherited from the shell that starts the tests and would then
        // steer the code under test.
        unsetenv("DISABLE_UPDATE_CHECK");
        unsetenv("APPIMAGE");
        testsupport::FakeDesktop::get();
        install_hooks() = InstallHooks{};
        // A finished install ends the process through this hook. Recording the code keeps the test
        // program running and lets a test check it. The lambda holds this, so TearDown has to
        // replace it before the fixture goes away.
        install_hooks().exit = [this](int code) { exits.push_back(code); };
        std::error_code ec;
        // Files kept by an earlier test, such as a list of dismissed notices, would change what
        // the next one sees. The error code overload reports a failure without throwing.
        std::filesystem::remove_all(testsupport::process_root() / "home/.local/share/velmora", ec);
    }
    void TearDown() override {
        // The hooks may still refer to the fixture and to locals of the finished test, so they go
        // first. The clock is global too and may be days ahead.
        install_hooks() = InstallHooks{};
        platform::runtime::Clock::get().reset();
    }
    // A day passes on the wall clock and on the executor's.
    static void a_day_later(TestHost& host) {
        // The wall clock moves first, so that work woken by the advance already reads the new
        // date.
        platform::runtime::Clock::get().set(platform::runtime::Clock::get().now() + 86400s);
        host.advance(86400s);
    }

    // The hook keeps a reference to the job, so the job must live until its run has ended. A
    // second call replaces the hook, and the next click then runs the new job.
    void installable_with(SteppedJob& job) {
        install_hooks().can_install = [](const UpdateInfo&) { return true; };
        install_hooks().install = [&job](const UpdateInfo&, const InstallProgress& p) { return job.run(p); };
    }
    // Lets the job report its next stage, then lets the banner's copy period pass.
    void next_stage(TestHost& host, SteppedJob& job, int n) {
        // Go up by one from 1. Allowing 3 straight away would let the job run through stages 1 and
        // 2 without a copy in between, and the banner would not show them.
        job.allowed = n;
        while (job.reported.load() < n) std::this_thread::sleep_for(1ms);
        host.advance(200ms);
    }
    // Copy periods pass until `done`: the job's end reaches its handle a moment after its last
    // step, on the job's own thread.
    static void periods_until(TestHost& host, const std::function<bool()>& done) {
        // Mixes both kinds of time: a real millisecond for the job's thread, then 200 ms of host
        // time for the banner. It gives up after 2000 rounds, which is at least two real seconds
        // and 400 seconds for the host.
        for (int i = 0; i < 2000 && !done(); ++i) {
            std::this_thread::sleep_for(1ms);
            host.advance(200ms);
        }
        // A fatal failure leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(done());
    }
    // The texts of the update banner's buttons.
    static std::vector<std::string> buttons(TestHost& host) {
        std::vector<std::string> out;
        for (DomNode* banner : host.find_all(".deck-banner")) {
            // A notice has the class deck-banner as well, so its buttons have to be left out here.
            // The result keeps document order and holds direct children only.
            if (banner->has_class("deck-notice")) continue;
            for (DomNode* child : banner->children) {
                if (child->tag == "button") out.push_back(child->text());
            }
        }
        return out;
    }

    // Codes passed to the exit hook, in order. Empty means that no install has got as far as
    // ending the process.
    std::vector<int> exits;
};

TEST_F(BannersTest, AnOfferShowsItsVersionAndADownloadThatOpensThePage) {
    std::vector<std::string> updates, events;
    // The props are the host's own banners, a callback for a newly offered version and one for a
    // click on the update link.
    TestHost host(component(Banners, BannersProps{std::nullopt, [&](std::string v) { updates.push_back(v); },
                                                  [&](std::string v) { events.push_back(v); }}));
    EXPECT_EQ(host.count(".deck-banners"), 1u);
    EXPECT_EQ(host.count(".deck-banner"), 0u);
    // Compares the rule character by character, so a mere change of spacing in the style sheet
    // fails here.
    EXPECT_NE(host.get("style").text().find(".deck-banner + .deck-banner { border-top: 1px solid rgba(255, 255, 255, 0.25); }"),
              std::string::npos);
    // Three seconds are enough for the update check but not for the notice, which takes four.
    host.advance(3s);
    EXPECT_EQ(host.text(".deck-banner .deck-banner-text"), "Corvelo 0.2.0 is available (you have 0.1.5).");
    EXPECT_EQ(host.text(".deck-banner strong"), "0.2.0");
    EXPECT_EQ(host.attr(".deck-banner", "role"), "status");
    EXPECT_EQ(updates, std::vector<std::string>{"0.2.0"});
    EXPECT_EQ(buttons(host), (std::vector<std::string>{"Download", "\u00D7"}));
    // Only the install form of the button has a title. The hooks are at their defaults here, so
    // the link is a plain Download.
    EXPECT_EQ(host.attr(".deck-banner-link", "title"), std::nullopt);
    EXPECT_EQ(host.attr(".deck-banner-close", "title"), "Hide until the next launch");
    EXPECT_EQ(host.attr(".deck-banner-close", "aria-label"), "Hide the update notice");

    auto& desk = testsupport::FakeDesktop::get();
    desk.clear();
    host.click(".deck-banner-link");
    // The address comes from the manifest; the query part is added by the code under test.
    EXPECT_EQ(desk.recorded("web"), std::vector<std::string>{"https://d.test/C.AppImage?src=updater"});
    EXPECT_EQ(events, std::vector<std::string>{"0.2.0"});
    EXPECT_EQ(host.text(".deck-banner-text"), "Corvelo 0.2.0 is available (you have 0.1.5).");

    host.click(".deck-banner-close");
    EXPECT_EQ(host.count(".deck-banner"), 0u);
    a_day_later(host);  // the same version again: the banner stays closed
    EXPECT_EQ(host.count(".deck-banner"), 0u);
    server[kManifestUrl] = manifest("0.2.1");
    a_day_later(host);
    EXPECT_EQ(host.text(".deck-banner-text"), "Corvelo 0.2.1 is available (you have 0.1.5).");
    // Two entries after three checks: the repeated 0.2.0 did not run the callback again.
    EXPECT_EQ(updates, (std::vector<std::string>{"0.2.0", "0.2.1"}));
}

// Follows one install from the click to the exit. After each stage is let go, next_stage gives the
// banner a copy period, so every text can be checked while the job stands still.
TEST_F(BannersTest, AnInstallShowsEachStageWithoutButtonsAndEndsTheProcess) {
    SteppedJob job;
    installable_with(job);
    std::vector<std::string> events;
    TestHost host(component(Banners, BannersProps{std::nullopt, {}, [&](std::string v) { events.push_back(v); }}));
    host.advance(3s);
    EXPECT_EQ(buttons(host), (std::vector<std::string>{"Install & restart", "\u00D7"}));
    EXPECT_EQ(host.attr(".deck-banner-link", "title"),
              "Download 0.2.0, check it, install it in place of this version and restart Corvelo");

    host.click(".deck-banner-link");
    EXPECT_EQ(events, std::vector<std::string>{"0.2.0"});
    // No stage is allowed yet, so this text comes from the click itself and not from the job: zero
    // bytes and no buttons.
    EXPECT_EQ(host.text(".deck-banner-text"), "Downloading Corvelo 0.2.0\u2026 0.0 MB");
    EXPECT_TRUE(buttons(host).empty());
    next_stage(host, job, 1);
    EXPECT_EQ(host.text(".deck-banner-text"), "Downloading Corvelo 0.2.0\u2026 3.4 MB");
    next_stage(host, job, 2);
    EXPECT_EQ(host.text(".deck-banner-text"), "Checking the download of Corvelo 0.2.0\u2026");
    EXPECT_TRUE(buttons(host).empty());
    next_stage(host, job, 3);
    EXPECT_EQ(host.text(".deck-banner-text"), "Installing Corvelo 0.2.0: it restarts in a moment.");
    EXPECT_TRUE(buttons(host).empty());
    // The installing stage alone must not end the process; that waits for the job's result.
    EXPECT_TRUE(exits.empty());
    next_stage(host, job, 4);
    // The job's result was left at its default, a success, so the exit code is 0. The wait is
    // needed because stage 4 is reported before the job has returned.
    periods_until(host, [&] { return !exits.empty(); });
    EXPECT_EQ(exits, std::vector<int>{0});
}

// A job can fail by returning an error or by throwing. Both have to end in a text on the banner
// with the buttons back and without an exit.
TEST_F(BannersTest, AFailedInstallShowsItsTextAndTheButtonsAgain) {
    struct Case { std::string name; bool panic; std::string want; };
    const std::vector<Case> cases = {
        {"a failed download", false, "Couldn't install Corvelo 0.2.0: the download failed."},
        {"a panic", true, "task "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedJob job;
        // The error has no full stop; the banner adds it. When the job throws, this value is never
        // returned.
        job.result = std::unexpected("the download failed");
        job.panic = c.panic;
        installable_with(job);
        TestHost host(component(Banners, BannersProps{}));
        host.advance(3s);
        host.click(".deck-banner-link");
        for (int n = 1; n <= 4; ++n) next_stage(host, job, n);
        periods_until(host, [&] { return !buttons(host).empty(); });
        std::string shown = host.text(".deck-banner-text");
        if (c.panic) {
            // The task's number depends on what ran before, so only the text on both sides of it
            // is compared. Quotes inside the message come out with a backslash.
            EXPECT_TRUE(shown.starts_with("Couldn't install Corvelo 0.2.0: task ")) << shown;
            EXPECT_TRUE(shown.ends_with(" panicked with message \"boom \\\"quoted\\\"\".")) << shown;
        } else {
            EXPECT_EQ(shown, c.want);
        }
        EXPECT_EQ(buttons(host), (std::vector<std::string>{"Install & restart", "\u00D7"}));
        EXPECT_TRUE(exits.empty());

        // Trying again takes the failure away at once.
        SteppedJob again;
        // Must replace the hook before the click, or the failed job would run a second time.
        installable_with(again);
        host.click(".deck-banner-link");
        EXPECT_EQ(host.text(".deck-banner-text"), "Downloading Corvelo 0.2.0\u2026 0.0 MB");
        // Nothing looks at the stages this time, so the job may run through them freely. Its
        // default result is a success, which is why the wait is for an exit.
        for (int n = 1; n <= 4; ++n) again.allowed = n;
        periods_until(host, [&] { return !exits.empty(); });
        // The next case expects an empty list after its own failure.
        exits.clear();
    }
}

TEST_F(BannersTest, AnInstallThatCannotRunFailsAtTheNextCopy) {
    std::atomic<bool> done{false};
    install_hooks().can_install = [](const UpdateInfo&) { return true; };
    // Runs the real install_update in place of a SteppedJob. SetUp has unset APPIMAGE, and that is
    // what makes it refuse.
    install_hooks().install = [&](const UpdateInfo& offer, const InstallProgress& p) {
        auto r = appdeck::update_check::install_update(offer, p);  // not an AppImage: refused at once
        done = true;
        return r;
    };
    TestHost host(component(Banners, BannersProps{}));
    host.advance(3s);
    host.click(".deck-banner-link");
    while (!done) std::this_thread::sleep_for(1ms);
    // The flag is set before the hook returns, so the error may still be on its way to the banner.
    periods_until(host, [&] { return !buttons(host).empty(); });
    EXPECT_EQ(host.text(".deck-banner-text"), "Couldn't install Corvelo 0.2.0: this copy can't update itself.");
    EXPECT_EQ(buttons(host), (std::vector<std::string>{"Install & restart", "\u00D7"}));
}

TEST_F(BannersTest, AnUpdateThatDidNotTakeEffectIsReportedWhenOfferedAgain) {
    // The record names a version that an earlier run set out to install. It has to exist before
    // the host is created, because the first render already reads and removes it, as the next
    // check shows.
    testsupport::write_file(*appdeck::update_check::update_record_path(), "0.2.0\n");
    TestHost host(component(Banners, BannersProps{}));
    EXPECT_FALSE(std::filesystem::exists(*appdeck::update_check::update_record_path()));
    EXPECT_EQ(host.count(".deck-banner"), 0u);
    host.advance(3s);
    // The recorded version is offered again while 0.1.5 is still running, which is how the code
    // can tell that the update had no effect.
    EXPECT_EQ(host.text(".deck-banner-text"), "Couldn't install Corvelo 0.2.0: the update didn't finish after the app quit.");
    EXPECT_EQ(buttons(host), (std::vector<std::string>{"Download", "\u00D7"}));
    // Hidden after a failure, the error stays for a later offer in the same run.
    host.click(".deck-banner-close");
    server[kManifestUrl] = manifest("0.3.0");
    a_day_later(host);
    // The sentence is put together with the version on offer now, 0.3.0, although the record named
    // 0.2.0. Only the reason is kept.
    EXPECT_EQ(host.text(".deck-banner-text"), "Couldn't install Corvelo 0.3.0: the update didn't finish after the app quit.");
}

// The cases cover the link's rules: an address without a text gives "Open", a given text replaces
// that, and a text without an address gives no link.
TEST_F(BannersTest, TheNoticeShowsAfterFourSecondsWithItsLinkAndIsDismissedForGood) {
    struct Case { std::string json; std::optional<std::string> link; };
    const std::vector<Case> cases = {
        {R"({"id": "n1", "text": "Hello from {app} <b>", "url": "https://velmora.test/news"})", "Open"},
        {R"({"id": "n2", "text": "Hello", "link_text": "Read", "url": "https://velmora.test/news"})", "Read"},
        {R"({"id": "n3", "text": "Hello", "link_text": "Read"})", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case needs an id of its own, since the one before was dismissed and would stay
        // hidden.
        server[kOwnNotice] = HttpResponse(c.json, 200);
        // Without a manifest no update banner appears, so the strip below holds exactly the notice
        // and the host's banner.
        server.erase(kManifestUrl);
        TestHost host(component(Banners, BannersProps{div({cls("host-banner")}, text("host")), {}, {}}));
        host.advance(3s);
        EXPECT_EQ(host.count(".deck-notice"), 0u);
        host.advance(1s);
        ASSERT_EQ(host.count(".deck-banner.deck-notice"), 1u) << c.json;
        EXPECT_EQ(host.attr(".deck-notice", "role"), "status");
        if (c.json.find("<b>") != std::string::npos) {
            // The app's name replaces {app}, while the tag stays visible as plain characters and
            // does not become an element.
            EXPECT_EQ(host.text(".deck-notice .deck-banner-text"), "Hello from Corvelo <b>");
        }
        if (c.link) {
            EXPECT_EQ(host.text(".deck-notice .deck-banner-link"), *c.link);
            auto& desk = testsupport::FakeDesktop::get();
            desk.clear();
            host.click(".deck-notice .deck-banner-link");
            EXPECT_EQ(desk.recorded("web"), std::vector<std::string>{"https://velmora.test/news"});
            // Opening the link does not dismiss the message; only the close button does.
            EXPECT_EQ(host.count(".deck-notice"), 1u);
        } else {
            EXPECT_EQ(host.count(".deck-notice .deck-banner-link"), 0u);
        }
        // The host's banners come after the notice.
        auto strip = host.get(".deck-banners").children;
        ASSERT_EQ(strip.size(), 2u);
        EXPECT_TRUE(strip[0]->has_class("deck-notice"));
        EXPECT_TRUE(strip[1]->has_class("host-banner"));

        EXPECT_EQ(host.attr(".deck-notice .deck-banner-close", "title"), "Don't show this message again");
        EXPECT_EQ(host.attr(".deck-notice .deck-banner-close", "aria-label"), "Dismiss the message");
        host.click(".deck-notice .deck-banner-close");
        EXPECT_EQ(host.count(".deck-notice"), 0u);
    }
    EXPECT_EQ(appdeck::notice::load_dismissed_notices(), (std::vector<std::string>{"n1", "n2", "n3"}));
    // The server still sends n3, so what keeps it away from a new host is the stored list.
    TestHost later(component(Banners, BannersProps{}));
    later.advance(5s);
    EXPECT_EQ(later.count(".deck-notice"), 0u);
}

TEST_F(BannersTest, ANoticeLinkThatIsNoWebAddressDoesNothing) {
    // The raw string needs the delimiter j because the address ends in a parenthesis followed by a
    // quote, which would close a plain one.
    server[kOwnNotice] = HttpResponse(R"j({"id": "n9", "text": "Hi", "url": "javascript:alert(1)"})j", 200);
    TestHost host(component(Banners, BannersProps{}));
    host.advance(4s);
    ASSERT_EQ(host.text(".deck-notice .deck-banner-link"), "Open");
    auto& desk = testsupport::FakeDesktop::get();
    desk.clear();
    host.click(".deck-notice .deck-banner-link");
    EXPECT_EQ(host.count(".deck-notice"), 1u);
    // The update banner's Download, clicked afterwards, is the only address that opened.
    DomNode* download = nullptr;
    // Both banners use the same link class, so the text has to tell them apart.
    for (DomNode* link : host.find_all(".deck-banner-link"))
        if (link->text() == "Download") download = link;
    ASSERT_NE(download, nullptr);
    host.click(*download);
    EXPECT_EQ(desk.recorded("web"), std::vector<std::string>{"https://d.test/C.AppImage?src=updater"});
}

// The limits count characters, not bytes. The direction mark takes three bytes in UTF-8 but counts
// as one, so the notice shows it plus 499 letters and the link shows it plus 39 characters of its
// text. The added ellipsis is not part of the limit.
TEST_F(BannersTest, ServerTextsShowCutAndIsolatedWhileTheOfferKeepsThemWhole) {
    const std::string rlo = "\u202E";  // turns every following character around
    const std::string long_version = "0.2.0-" + std::string(25000, 'x');
    const std::string long_notice = rlo + std::string(600, 'n');
    server[kManifestUrl] = manifest(long_version);
    server[kOwnNotice] = HttpResponse(R"({"id": "n7", "text": ")" + long_notice + R"(", "link_text": ")" + rlo +
                                          "Read all about it, every single word of it" + R"(", "url": "https://velmora.test/n"})",
                                      200);
    std::vector<std::string> updates;
    TestHost host(component(Banners, BannersProps{std::nullopt, [&](std::string v) { updates.push_back(v); }, {}}));
    host.advance(4s);
    // What is shown: 40 characters of the version, 500 of the notice, 40 of the link, each in a bdi.
    EXPECT_EQ(host.text(".deck-banner strong > bdi"), long_version.substr(0, 40) + "\u2026");
    EXPECT_EQ(host.text(".deck-notice .deck-banner-text > bdi"), rlo + std::string(499, 'n') + "\u2026");
    EXPECT_EQ(host.text(".deck-notice .deck-banner-link > bdi"),
              rlo + std::string("Read all about it, every single word of") + "\u2026");
    EXPECT_EQ(host.text(".deck-banner-text"), "Corvelo " + long_version.substr(0, 40) + "\u2026 is available (you have 0.1.5).");
    // What is kept and compared: the whole version.
    EXPECT_EQ(updates, std::vector<std::string>{long_version});
}

TEST_F(BannersTest, AnInstallTitleIsolatesAVersionBeyondAscii) {
    install_hooks().can_install = [](const UpdateInfo&) { return true; };
    server[kManifestUrl] = manifest("0.2.0-\u05D0\u202E");
    TestHost host(component(Banners, BannersProps{}));
    host.advance(3s);
    // An attribute can't hold a bdi element, so the isolating characters U+2068 and U+2069 enclose
    // the version. The plain ASCII version in the install test gets none. The escape takes exactly
    // four digits, so the 0 after 2068 already belongs to 0.2.0.
    EXPECT_EQ(host.attr(".deck-banner-link", "title"),
              "Download \u20680.2.0-\u05D0\u202E\u2069, check it, install it in place of this version and restart Corvelo");
}

// The mark appears only if something was cut: 40 letters at a limit of 40 stay as they are, 41
// become 40 and the mark. With a limit of 0, an empty text stays empty and any other leaves just
// the mark.
TEST(ShownCut, CutsWholeCharactersAndMarksTheCut) {
    struct Case { std::string text; std::size_t limit; std::string shown; };
    const std::vector<Case> cases = {
        {"0.2.0", 40, "0.2.0"},
        {std::string(40, 'a'), 40, std::string(40, 'a')},
        {std::string(41, 'a'), 40, std::string(40, 'a') + "\u2026"},
        {"\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9\u2026"},            // two-byte characters stay whole
        {"\U0001F600\U0001F600", 1, "\U0001F600\u2026"},            // so do four-byte ones
        {"", 0, ""},
        {"a", 0, "\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(appdeck::ui::banners::shown_cut(c.text, c.limit), c.shown) << c.text;
}

// Divides by 1,000,000 and not by 1,048,576: with the latter, 3'449'999 would give 3.3. Rounding
// can reach the next whole number, as 999'999 shows, and large sizes stay in MB.
TEST(Megabytes, AreMillionsOfBytesToOneDecimal) {
    struct Case { std::uint64_t bytes; std::string want; };
    const std::vector<Case> cases = {
        {0, "0.0 MB"}, {3'449'999, "3.4 MB"}, {3'450'001, "3.5 MB"}, {999'999, "1.0 MB"}, {12'345'678'901, "12345.7 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(appdeck::ui::banners::megabytes(c.bytes), c.want) << c.bytes;
}

// The flag chooses between cancelled and panicked. A line break in the message is written as an
// escape, which keeps the text on one line, and an empty message drops the whole "with message"
// part.
TEST(JobFailureText, NamesTheJob) {
    EXPECT_EQ(appdeck::ui::banners::job_failure_text(7, false, "bad\nthing"), "task 7 panicked with message \"bad\\nthing\"");
    EXPECT_EQ(appdeck::ui::banners::job_failure_text(7, false, ""), "task 7 panicked");
    EXPECT_EQ(appdeck::ui::banners::job_failure_text(7, true, ""), "task 7 was cancelled");
}

}  // namespace
