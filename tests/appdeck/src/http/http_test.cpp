/*
 * Runs the HTTP helpers against a fake fetch hook, so the tests need no network. The hook records
 * each request in seen and replies with answer, while the fixture registers it and runs each task
 * to its end on a virtual executor. A test sets answer, makes its call, then checks the result and
 * the recorded request. Both variables are globals because the hook is a free function, so SetUp
 * resets them before each test.
 */
#include "appdeck/src/http/http.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/executor.hpp"

namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;
using namespace std::chrono_literals;

// The hook's view of the world: what it was handed and what it answers.
std::vector<HttpRequest> seen;
std::optional<HttpResponse> answer;

platform::runtime::Task<std::optional<HttpResponse>> fake_fetch(HttpRequest request) {
    // Suspends once before replying, so the helper under test has to wait for the hook and be
    // resumed.
    co_await platform::runtime::yield();
    seen.push_back(std::move(request));
    co_return answer;
}

class Http : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry keeps its first record, so repeating this call for each test changes
        // nothing. The expected user agents are built from this id and version.
        appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", &fake_fetch});
        seen.clear();
        answer.reset();
    }
    template <class T>
    T run(platform::runtime::Task<T> task) {
        auto h = platform::runtime::spawn(ex, std::move(task));
        ex.run_until_idle();
        EXPECT_TRUE(h.done());
        return h.result();
    }
    platform::runtime::VirtualExecutor ex;
};

TEST_F(Http, SendHandsTheHookOneRequestWithTheAppsUserAgent) {
    answer = HttpResponse("fine", 201);
    // The repeated X-Id header checks that duplicates are kept, in order, rather than merged.
    auto r = run(appdeck::http::http_send("https://example.test/a", "updater", 5s, {{"X-Id", "7"}, {"X-Id", "8"}},
                                          R"({"a":1})", true));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "fine");
    EXPECT_EQ(r->status, 201);
    ASSERT_EQ(seen.size(), 1u);
    const HttpRequest& q = seen[0];
    EXPECT_EQ(q.url, "https://example.test/a");
    EXPECT_EQ(q.user_agent, "corvelo/0.1.5 (updater)");
    EXPECT_EQ(q.headers, (HttpRequest::Headers{{"X-Id", "7"}, {"X-Id", "8"}}));
    EXPECT_EQ(q.body, R"({"a":1})");
    EXPECT_EQ(q.timeout, 5s);
    EXPECT_TRUE(q.post);
}

TEST_F(Http, GetSendsNoBodyAndKeepsEveryStatus) {
    answer = HttpResponse("<p>gone</p>", 404);
    auto r = run(appdeck::http::http_get("https://example.test/n", "notice", 5s));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->text, "<p>gone</p>");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].user_agent, "corvelo/0.1.5 (notice)");
    EXPECT_TRUE(seen[0].headers.empty());
    EXPECT_FALSE(seen[0].body);
    EXPECT_FALSE(seen[0].post);
}

TEST_F(Http, GetTextGivesTheBodyOnlyForSuccess) {
    struct Case { std::uint16_t status; std::optional<std::string> want; };
    // 199 and 300 sit just outside the success range of 200 to 299. The 204 case shows that an
    // empty body is still a result, distinct from none.
    const std::vector<Case> cases = {
        {200, "body"}, {299, "body"}, {204, ""}, {199, std::nullopt}, {300, std::nullopt}, {404, std::nullopt},
        {500, std::nullopt},
    };
    for (const auto& c : cases) {
        answer = HttpResponse(c.status == 204 ? "" : "body", c.status);
        EXPECT_EQ(run(appdeck::http::http_get_text("https://example.test/", "notice", 5s)), c.want) << c.status;
    }
    // With no answer set, the hook itself returns none, and the helper must pass that on.
    answer.reset();
    EXPECT_EQ(run(appdeck::http::http_get_text("https://example.test/", "notice", 5s)), std::nullopt);
}

}  // namespace
