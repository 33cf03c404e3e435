/*
 * Runs the HTTP transport against a loopback server that sends prepared bytes and records the raw
 * requests it gets. A test builds a request, drives the resulting task to its end on this thread,
 * then checks the optional response and often the request text as the server saw it. An empty
 * optional stands for no answer, while an error status such as 404 still counts as one. The proxy
 * variables are shared by the whole process, so they are cleared before the tests and a test that
 * sets one has to remove it again.
 */
#include "src/http/fetch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <vector>
#include <string>
#include <thread>

#include "appdeck/src/app/app_info.hpp"
#include "platform/runtime/executor.hpp"
#include "tests/support/http_server.hpp"

namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;
using testsupport::LocalHttpServer;
using namespace std::chrono_literals;

// The loopback server is reached directly, whatever proxy the machine names.
const bool no_proxy = [] {
    // Environment names are case-sensitive, so unsetting http_proxy leaves HTTP_PROXY in place;
    // both spellings have to go.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    return true;
}();

// The handler keeps its own copy of the bytes and ignores the request, so the same reply goes out
// whatever is asked. The bytes are the raw response, status line and headers included.
LocalHttpServer::Handler answer(std::string bytes) {
    return [bytes = std::move(bytes)](const std::string&) { return std::vector<LocalHttpServer::Piece>{{bytes}}; };
}

// Turns the executor on the calling thread until the task is done, then hands out its result. The
// executor is declared before the handle, so the handle is destroyed first.
template <class T>
T run(platform::runtime::Task<T> task) {
    platform::runtime::LoopExecutor ex;
    auto h = platform::runtime::spawn(ex, std::move(task));
    ex.run_until([&] { return h.done(); });
    return h.result();
}

std::optional<HttpResponse> fetch(HttpRequest req) { return run(corvelo::http::fetch(std::move(req))); }

HttpRequest get(std::string url) { return HttpRequest(std::move(url), "corvelo/0.1.5 (test)", {}, std::nullopt, 5s); }

TEST(Fetch, GivesStatusAndBodyWhateverTheStatus) {
    LocalHttpServer s(answer(LocalHttpServer::response(404, "<p>no</p>", "text/html")));
    auto r = fetch(get(s.url("/x")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->text, "<p>no</p>");
    std::string req = s.requests().at(0);
    EXPECT_TRUE(req.starts_with("GET /x HTTP/1.1\r\n")) << req;
    EXPECT_NE(req.find("User-Agent: corvelo/0.1.5 (test)\r\n"), std::string::npos);
    // A request without a body must not claim a content type.
    EXPECT_EQ(req.find("Content-Type"), std::string::npos);
}

TEST(Fetch, PostsTheBodyAsJsonWithTheHeadersInOrder) {
    LocalHttpServer s(answer(LocalHttpServer::response(200, "ok")));
    HttpRequest req = get(s.url("/p"));
    req.post = true;
    req.body = R"({"a":1})";
    // X-One is given twice on purpose: a transport that kept its headers in a map would lose one
    // of them or change their order. The header with an empty value has to be sent too.
    req.headers = {{"X-One", "1"}, {"X-One", "2"}, {"X-Empty", ""}};
    auto r = fetch(std::move(req));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    std::string seen = s.requests().at(0);
    EXPECT_TRUE(seen.starts_with("POST /p HTTP/1.1\r\n")) << seen;
    EXPECT_NE(seen.find("X-One: 1\r\nX-One: 2\r\nX-Empty:"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Content-Type: application/json\r\n"), std::string::npos);
    // The blank line closes the headers, so this also proves that nothing follows the body.
    EXPECT_TRUE(seen.ends_with("\r\n\r\n{\"a\":1}"));
}

TEST(Fetch, DecodesTheBodyByItsCharset) {
    struct Case { std::string type, body, want; };
    // The UTF-16 bodies state their length because a plain literal would end at its first NUL:
    // four bytes make two code units, h and é. "a\xff" is split from "b" because the hex escape
    // would otherwise swallow the b. An unknown or absent charset reads as UTF-8, where the stray
    // ff becomes U+FFFD, ef bf bd. In the last case the type has no slash, so its charset is
    // ignored; as UTF-16LE, "ok" would be the one character U+6B6F.
    const std::vector<Case> cases = {
        {"text/plain; charset=utf-16le", std::string("h\0\xe9\0", 4), "h\xc3\xa9"},
        {"text/plain; charset=\"UTF-16LE\"", std::string("h\0i\0", 4), "hi"},
        {"text/plain; charset=windows-1252", "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
        {"text/plain; charset=iso-8859-1", "\x80", "\xe2\x82\xac"},  // read as windows-1252
        {"text/plain; charset=no-such", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"text/plain", "a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"text/plain; charset=utf-16le", "\xef\xbb\xbfok", "ok"},  // the mark decides
        {"text/plain; charset=utf-8", "\xef\xbb\xbf{}", "{}"},
        {"no media type; charset=utf-16le", "ok", "ok"},
    };
    for (const auto& c : cases) {
        LocalHttpServer s(answer(LocalHttpServer::response(200, c.body, c.type)));
        auto r = fetch(get(s.url()));
        ASSERT_TRUE(r) << c.type;
        EXPECT_EQ(r->text, c.want) << c.type;
    }
}

TEST(Fetch, ABodyPastOneMebibyteIsNoAnswer) {
    const std::size_t limit = corvelo::http::kMaxBodyBytes;
    auto chunked = [](std::size_t n) {
        // No stated length, so the limit must hold while the body arrives.
        std::string bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // Chunk sizes are hexadecimal: a full piece of 65536 bytes is announced as 10000, and the
        // last piece holds whatever remains.
        for (std::size_t sent = 0; sent < n;) {
            std::size_t piece = std::min<std::size_t>(n - sent, 65536);
            bytes += fmt::format("{:x}\r\n", piece) + std::string(piece, 'a') + "\r\n";
            sent += piece;
        }
        // The chunk of size zero ends the body; without it the response would count as cut short.
        return bytes + "0\r\n\r\n";
    };
    struct Case { const char* what; std::string response; std::optional<std::size_t> length; };
    // The edge is tested from both sides, with and without a stated length. 3000000000 does not
    // fit a signed 32-bit integer, so a length parsed into one could slip under the limit.
    const std::vector<Case> cases = {
        {"exactly the limit", LocalHttpServer::response(200, std::string(limit, 'a')), limit},
        {"one byte more", LocalHttpServer::response(200, std::string(limit + 1, 'a')), std::nullopt},
        {"a stated length far beyond", "HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\nConnection: close\r\n\r\nab",
         std::nullopt},
        {"chunked, the limit", chunked(limit), limit},
        {"chunked, beyond", chunked(limit + 70000), std::nullopt},
    };
    for (const auto& c : cases) {
        LocalHttpServer s(answer(c.response));
        auto r = fetch(get(s.url("/big")));
        EXPECT_EQ(r ? std::optional<std::size_t>(r->text.size()) : std::nullopt, c.length) << c.what;
    }
}

TEST(Fetch, ABodySlowerThanTheTimeOutGivesNone) {
    LocalHttpServer s([](const std::string&) {
        return std::vector<LocalHttpServer::Piece>{
            {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nab"}, {"cd", 1500ms}};
    });
    HttpRequest req = get(s.url());
    // The headers and half the body arrive at once, so the time-out must cover the reading of the
    // body and not just the wait for a first byte.
    req.timeout = 400ms;
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch(std::move(req)));
    // The rest of the body comes after 1500 ms, so ending before 1400 ms shows that the fetch did
    // not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1400ms);
}

TEST(Fetch, FollowsRedirectsOnlyToHttpAndHttps) {
    LocalHttpServer target(answer(LocalHttpServer::response(200, "landed")));
    struct Case { std::string location; bool answered; };
    const std::vector<Case> cases = {
        {target.url("/there"), true},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/hostname", false},
    };
    for (const auto& c : cases) {
        LocalHttpServer s(answer("HTTP/1.1 302 Found\r\nLocation: " + c.location +
                                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        auto r = fetch(get(s.url("/here")));
        EXPECT_EQ(r.has_value(), c.answered) << c.location;
        if (r) { EXPECT_EQ(r->text, "landed"); }
    }
}

TEST(Fetch, NoAnswerGivesNone) {
    // A header value that would start a second header is refused before anything is sent.
    LocalHttpServer s(answer(LocalHttpServer::response(200, "")));
    HttpRequest bad = get(s.url());
    bad.headers = {{"X-A", "1\r\nX-Injected: 2"}};
    EXPECT_FALSE(fetch(std::move(bad)));
    HttpRequest bad_name = get(s.url());
    // A space is not allowed in a header name.
    bad_name.headers = {{"X A", "1"}};
    EXPECT_FALSE(fetch(std::move(bad_name)));
    EXPECT_TRUE(s.requests().empty());
    EXPECT_FALSE(fetch(get("not a url")));
    EXPECT_FALSE(fetch(get("file:///etc/passwd")));
    // A server that closes the connection without a response.
    LocalHttpServer silent(answer(""));
    EXPECT_FALSE(fetch(get(silent.url())));
}

TEST(Fetch, SendsNothingBeforeItIsAwaited) {
    LocalHttpServer s(answer(LocalHttpServer::response(200, "")));
    // The task stays in a variable to the end of the test, so a request sent at its creation would
    // show up as /never in the server's list.
    auto never_awaited = corvelo::http::fetch(get(s.url("/never")));
    // A request that is awaited while the first is still held: it is the only one the server saw.
    EXPECT_TRUE(fetch(get(s.url("/awaited"))));
    const auto seen = s.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].starts_with("GET /awaited HTTP/1.1\r\n")) << seen[0];
}

TEST(Fetch, GoesThroughTheProxyTheSystemNames) {
    LocalHttpServer proxy(answer(LocalHttpServer::response(200, "via proxy")));
    setenv("http_proxy", proxy.url().c_str(), 1);
    // Names under .invalid never resolve, so an answer can only have come through the proxy.
    auto r = fetch(get("http://corvelo.invalid/x"));
    // Removed before the assertion, which leaves the test on failure and would let the variable
    // reach later tests.
    unsetenv("http_proxy");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "via proxy");
    EXPECT_TRUE(proxy.requests().at(0).starts_with("GET http://corvelo.invalid/x HTTP/1.1\r\n"));
}

// The shared layer's calls, carried by this transport.
TEST(Fetch, CarriesTheSharedLayersRequests) {
    appdeck::app::set_app_info({"corvelo", "Corvelo", "0.1.5", &corvelo::http::fetch});
    struct Case { int status; std::optional<std::string> text; };
    // Text is given for the 2xx range only, so 299 and 300 mark its upper edge. A 204 gives empty
    // text, which is not the same as none.
    const std::vector<Case> cases = {
        {200, "body"}, {299, "body"}, {204, ""}, {300, std::nullopt}, {404, std::nullopt},
    };
    for (const auto& c : cases) {
        LocalHttpServer s(answer(LocalHttpServer::response(c.status, c.status == 204 ? "" : "body")));
        EXPECT_EQ(run(appdeck::http::http_get_text(s.url("/notice.json"), "notice", 5s)), c.text) << c.status;
        EXPECT_NE(s.requests().at(0).find("User-Agent: corvelo/0.1.5 (notice)\r\n"), std::string::npos);
    }
    LocalHttpServer html(answer(LocalHttpServer::response(404, "<html>gone</html>", "text/html")));
    // Unlike the text call above, this one hands over the 404 with its body.
    auto r = run(appdeck::http::http_get(html.url(), "updater", 5s));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->text, "<html>gone</html>");
}

}  // namespace
