/*
 * Checks how a short notice is fetched, parsed, filtered for one application and dismissed. The
 * fixture registers fake_fetch as the application's HTTP hook, so find_notice gets its answers
 * from the server map and leaves each request in asked. A notice may come from the application's
 * own address or from a shared one, and the recorded addresses show which were asked and in what
 * order. Dismissed ids are kept in a file in the data folder, which the fixture removes before
 * each test.
 */
#include "appdeck/src/notice/notice.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "appdeck/src/app/app_info.hpp"
#include "appdeck/src/http/http.hpp"
#include "platform/runtime/executor.hpp"
#include "tests/support/temp_env.hpp"

namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;
using appdeck::notice::Notice;
using namespace std::chrono_literals;

const std::string kOwn = "https://velmora.app/downloads/corvelo/notice.json";
const std::string kShared = "https://velmora.app/downloads/notice.json";

// The maker's server as the hook sees it: answers by address; every request is kept.
std::map<std::string, HttpResponse> server;
// Shared with fake_fetch, which is a plain function and can carry no state of its own; SetUp must
// empty it and server before each test.
std::vector<HttpRequest> asked;

// An address missing from server gives nullopt, which stands for no answer at all, unlike a
// response with status 404. The request is recorded first, so failed fetches are seen too.
platform::runtime::Task<std::optional<HttpResponse>> fake_fetch(HttpRequest request) {
    co_await platform::runtime::yield();
    asked.push_back(request);
    auto it = server.find(request.url);
    if (it == server.end()) co_return std::nullopt;
    co_return it->second;
}

std::vector<std::string> urls() {
    std::vector<std::string> out;
    for (const auto& r : asked) out.push_back(r.url);
    return out;
}

class Notices : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry keeps its first record, so repeating this for each test changes nothing.
        appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", &fake_fetch});
        server.clear();
        asked.clear();
        unsetenv("DISABLE_UPDATE_CHECK");
        // The list is on disk and would otherwise carry ids from one test into the next.
        if (auto p = appdeck::notice::dismissed_notices_path()) std::filesystem::remove(*p);
    }
    // Runs one whole lookup to its end on an executor of its own. If the task still waited when
    // the executor went idle, the check on done() would report it.
    std::optional<Notice> find() {
        platform::runtime::VirtualExecutor ex;
        auto h = spawn(ex, appdeck::notice::find_notice());
        ex.run_until_idle();
        EXPECT_TRUE(h.done());
        return h.result();
    }
};

TEST_F(Notices, ReadsTheObjectAndTheArrayForm) {
    struct Case { std::string json; std::optional<Notice> want; };
    // The array form goes by position: id, apps, text, link text, address. Three to five elements
    // are taken; two or six are refused. In the object form null equals a missing key and unknown
    // keys such as "date" are ignored, but a repeated key, a wrong type or text after the value
    // rejects the whole notice. An id may have 200 bytes, not 201.
    const std::vector<Case> cases = {
        {R"({"id": "n1", "text": "Hi", "date": "2026-01-01"})", Notice("n1", std::nullopt, "Hi")},
        {R"({"id": "n1", "apps": null, "text": "Hi", "link_text": null, "url": null})", Notice("n1", std::nullopt, "Hi")},
        {R"({"id": "n1", "apps": ["a", "b"], "text": "Hi", "link_text": "Go", "url": "https://x"})",
         Notice("n1", std::vector<std::string>{"a", "b"}, "Hi", "Go", "https://x")},
        {R"(["n1", null, "Hi"])", Notice("n1", std::nullopt, "Hi")},
        {R"(["n1", ["a"], "Hi", "Go", "https://x"])", Notice("n1", std::vector<std::string>{"a"}, "Hi", "Go", "https://x")},
        {R"({"id": "n1", "id": "n2", "text": "Hi"})", std::nullopt},
        {R"({"text": "Hi"})", std::nullopt},
        {R"({"id": "n1"})", std::nullopt},
        {R"({"id": 1, "text": "Hi"})", std::nullopt},
        {R"({"id": "n1", "text": "Hi", "apps": "corvelo"})", std::nullopt},
        {R"({"id": "n1", "text": "Hi", "apps": [1]})", std::nullopt},
        {R"(["n1", null])", std::nullopt},
        {R"(["n1", null, "Hi", null, null, 6])", std::nullopt},
        {R"({"id": "n1", "text": "Hi"} {})", std::nullopt},
        {"<html>not found</html>", std::nullopt},
        {R"({"id": ")" + std::string(200, 'i') + R"(", "text": "Hi"})", Notice(std::string(200, 'i'), std::nullopt, "Hi")},
        {R"({"id": ")" + std::string(201, 'i') + R"(", "text": "Hi"})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(appdeck::notice::read_notice(c.json), c.want) << c.json;
}

TEST_F(Notices, KeepOnlyWhatIsMeantForThisApplication) {
    using Apps = std::optional<std::vector<std::string>>;
    struct Case { Apps apps; std::vector<std::string> dismissed; bool shown; };
    // No apps list means every application, an empty one means none. Ids are compared exactly, so
    // "Corvelo" does not match "corvelo", and having dismissed "N1" does not hide "n1".
    const std::vector<Case> cases = {
        {std::nullopt, {}, true},
        {Apps{{"sheenly", "corvelo"}}, {}, true},
        {Apps{std::vector<std::string>{}}, {}, false},
        {Apps{{"sheenly"}}, {}, false},
        {Apps{{"Corvelo"}}, {}, false},
        {std::nullopt, {"other", "n1"}, false},
        {std::nullopt, {"N1"}, true},
    };
    for (const auto& c : cases) {
        auto r = appdeck::notice::notice_for_app(Notice("n1", c.apps, "x"), "corvelo", "Corvelo", c.dismissed);
        EXPECT_EQ(r.has_value(), c.shown);
    }
    // The display name itself contains "{app}" to show that inserted text is not searched again; a
    // replacement that started over would find its own output without end. Other case and an
    // unclosed brace are left alone.
    auto r = appdeck::notice::notice_for_app(Notice("n1", std::nullopt, "{app} 2 is here. Thanks for using {app}! {APP} {app"),
                                             "corvelo", "Corvelo {app}", {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "Corvelo {app} 2 is here. Thanks for using Corvelo {app}! {APP} {app");
}

TEST_F(Notices, TheSharedNoticeComesOnlyWhenTheOwnOneGivesNone) {
    const std::string shared = R"({"id": "s1", "text": "Shared for {app}"})";
    struct Case { std::optional<HttpResponse> own; std::optional<std::string> want_id; bool asks_shared; };
    // What decides is whether the own address gave a readable notice, not whether that notice is
    // shown. A 404, no answer, bad JSON and a repeated key all lead on to the shared address; a
    // valid notice for another application ends the search with nothing.
    const std::vector<Case> cases = {
        {HttpResponse("<html>404</html>", 404), "s1", true},
        {std::nullopt, "s1", true},
        {HttpResponse("not json", 200), "s1", true},
        {HttpResponse(R"({"id": "a", "id": "b", "text": "x"})", 200), "s1", true},
        {HttpResponse(R"({"id": "own", "text": "Own"})", 200), "own", false},
        {HttpResponse(R"({"id": "own", "apps": ["sheenly"], "text": "Own"})", 200), std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Called by hand, since the framework runs it once per test and not once per case;
        // otherwise answers and requests would pile up.
        SetUp();
        if (c.own) server[kOwn] = *c.own;
        server[kShared] = HttpResponse(shared, 200);
        auto n = find();
        EXPECT_EQ(n ? std::optional<std::string>(n->id) : std::nullopt, c.want_id);
        std::vector<std::string> want_urls = {kOwn};
        if (c.asks_shared) want_urls.push_back(kShared);
        EXPECT_EQ(urls(), want_urls);
        if (n && n->id == "s1") {
            EXPECT_EQ(n->text, "Shared for Corvelo");
        }
    }
    // After the loop asked holds the requests of the last case, so asked[0] is the one to the own
    // address. The agent text is made from the registered id and version.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].user_agent, "corvelo/0.1.5 (notice)");
    EXPECT_EQ(asked[0].timeout, 5s);
    EXPECT_FALSE(asked[0].post);
}

TEST_F(Notices, ADismissedOwnNoticeHidesAndTheSharedOneIsNotAsked) {
    server[kOwn] = HttpResponse(R"({"id": "own", "text": "Own"})", 200);
    server[kShared] = HttpResponse(R"({"id": "s1", "text": "Shared"})", 200);
    // The own notice is found and then hidden, which must not count as finding none: otherwise
    // each dismissal would bring up the shared notice instead.
    appdeck::notice::dismiss_notice("own");
    EXPECT_FALSE(find());
    EXPECT_EQ(urls(), std::vector<std::string>{kOwn});
}

TEST_F(Notices, TheSwitchStopsEveryRequest) {
    server[kOwn] = HttpResponse(R"({"id": "own", "text": "Own"})", 200);
    // Set to empty text on purpose: that the variable exists is enough, its value does not matter.
    setenv("DISABLE_UPDATE_CHECK", "", 1);
    EXPECT_FALSE(find());
    EXPECT_TRUE(asked.empty());
    unsetenv("DISABLE_UPDATE_CHECK");
}

TEST_F(Notices, TheDismissedListGrowsInOneCompactArray) {
    auto path = *appdeck::notice::dismissed_notices_path();
    EXPECT_EQ(path, testsupport::process_root() / "home/.local/share/velmora/dismissed-notices.json");
    EXPECT_TRUE(appdeck::notice::load_dismissed_notices().empty());
    appdeck::notice::dismiss_notice("n1");
    appdeck::notice::dismiss_notice("say \"hi\"\n");
    // Ids are added at the end in the order of dismissal, without spaces, and quotes and line
    // breaks are escaped, so that the next load gives back the same text.
    EXPECT_EQ(testsupport::read_file(path), R"(["n1","say \"hi\"\n"])");
    EXPECT_EQ(appdeck::notice::load_dismissed_notices(), (std::vector<std::string>{"n1", "say \"hi\"\n"}));

    // Dismissing again writes nothing: same bytes, same time stamp.
    struct stat before{}, after{};
    // Moves the time an hour back, so that a rewrite with equal bytes would show even on a file
    // system with coarse time stamps.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - 1h);
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    appdeck::notice::dismiss_notice("n1");
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    // An id too long to keep is not kept; one at the limit is.
    appdeck::notice::dismiss_notice(std::string(appdeck::notice::kMaxNoticeIdBytes + 1, 'x'));
    // Follows the refused id on purpose: it shows that the refusal left the list intact and that
    // the limit itself is still allowed.
    appdeck::notice::dismiss_notice(std::string(appdeck::notice::kMaxNoticeIdBytes, 'y'));
    EXPECT_EQ(appdeck::notice::load_dismissed_notices(),
              (std::vector<std::string>{"n1", "say \"hi\"\n", std::string(appdeck::notice::kMaxNoticeIdBytes, 'y')}));
}

TEST_F(Notices, AnUnreadableListCountsAsEmptyAndIsReplaced) {
    auto path = *appdeck::notice::dismissed_notices_path();
    // One bad entry spoils the whole list: in ["n1", 2] the valid "n1" is lost as well. The others
    // are an object, a byte that is not UTF-8, an empty file and text after the array.
    for (std::string bad : {R"({"n1": true})", R"(["n1", 2])", "[\"n\xff\"]", "", "[\"n1\"] x"}) {
        testsupport::write_file(path, bad);
        EXPECT_TRUE(appdeck::notice::load_dismissed_notices().empty()) << bad;
    }
    // The file still holds ["n1"] x from the last round. Nothing is rescued from it, so the new
    // list has only "n2".
    appdeck::notice::dismiss_notice("n2");
    EXPECT_EQ(testsupport::read_file(path), R"(["n2"])");
}

TEST_F(Notices, WithoutADataFolderNothingIsKept) {
    // Copied into strings because the pointers from getenv need not stay valid after unsetenv.
    // Both variables must be set here, as a string cannot be built from null.
    std::string home = std::getenv("HOME"), data = std::getenv("XDG_DATA_HOME");
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(appdeck::notice::dismissed_notices_path());
    // Has nowhere to write and must return quietly instead of failing.
    appdeck::notice::dismiss_notice("n1");
    EXPECT_TRUE(appdeck::notice::load_dismissed_notices().empty());
    // The environment belongs to the whole process, so later tests depend on getting both values
    // back.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // With the path known again, this shows that the dismissal above did not reach the usual file
    // by another way.
    EXPECT_FALSE(std::filesystem::exists(*appdeck::notice::dismissed_notices_path()));
}

}  // namespace
