/*
 * Sends a request that exists only as a call argument through a coroutine hook, and checks that
 * its address, agent, header value and body all come back in one text.
 */
#include <gtest/gtest.h>

#include <string>

#include "appdeck/src/http/http.hpp"
#include "platform/runtime/executor.hpp"

namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;
using namespace std::chrono_literals;

platform::runtime::Task<std::optional<HttpResponse>> echo(HttpRequest request) {
    // Suspends before the first read of the request, so its strings must live on in the coroutine
    // frame after the call that passed them has returned.
    co_await platform::runtime::yield();
    // Joins the fields with spaces, so a lost or damaged one changes the text; at(0) needs at
    // least one header, and a missing body would show as "-".
    co_return HttpResponse(request.url + " " + request.user_agent + " " + request.headers.at(0).second +
                               " " + request.body.value_or("-"),
                           200);
}

// Texts long enough to live on the heap, where a double free shows.
const std::string kUrl = "http://127.0.0.1:1/a/path/long/enough/to/leave/the/small/string/buffer";
const std::string kAgent = "corvelo/0.1.5 (a tag that is long enough to be allocated)";
const HttpRequest::Headers kHeaders = {{"X-Long-Header-Name", "a value long enough to be on the heap"}};

platform::runtime::Task<std::optional<HttpResponse>> ask(appdeck::http::FetchHook hook) {
    // The request is built in place as the hook's argument: the form g++ 12 miscompiled.
    std::optional<HttpResponse> r = co_await hook(
        HttpRequest{kUrl, kAgent, kHeaders,
                    std::string("{\"a body\":\"long enough to be allocated on the heap\"}"), 5s, true});
    co_return r;
}

TEST(TemporaryRequest, ReachesACoroutineHookIntact) {
    platform::runtime::VirtualExecutor ex;
    auto h = spawn(ex, ask(&echo));
    ex.run_until_idle();
    ASSERT_TRUE(h.done());
    auto r = h.result();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, kUrl + " " + kAgent + " a value long enough to be on the heap " +
                           "{\"a body\":\"long enough to be allocated on the heap\"}");
}

}  // namespace
