/*
 * Runs the deck's fetch against a real socket server on the loopback and checks both what was sent
 * and what came back. Each test gives a OneShotServer its raw answer, builds a request with get
 * and drives the coroutine to its end with run. The server's own thread handles a single
 * connection, so a test must call request() to wait for that thread before it looks at the bytes.
 */
#include "src/deck/fetch.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/runtime/executor.hpp"

namespace {

using appdeck::http::HttpRequest;
using appdeck::http::HttpResponse;
using namespace std::chrono_literals;

// A one-connection HTTP server on the loopback: records the request, sends the canned answer.
class OneShotServer {
public:
    explicit OneShotServer(std::string answer) : answer_(std::move(answer)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0, so the system picks a free one, and getsockname below reads which.
        // That keeps servers alive at the same time, or in parallel runs, from clashing.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, when the socket is listening and the port is known. A client that connects
        // before accept runs waits in the backlog.
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer() {
        // Wakes a thread still blocked in accept when no client ever came; without it the join
        // below would hang.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url(std::string_view path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }
    // Joining makes request_ complete and readable without a lock. The empty thread put in its
    // place gives the destructor something to join, as joining a finished handle twice throws.
    std::string request() { thread_.join(); thread_ = std::thread([] {}); return request_; }
    bool connected() const { return connected_; }

private:
    void serve() {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        connected_ = true;
        char buf[4096];
        for (;;) {
            // Reads until the head and the announced body are in, since they may arrive in
            // separate pieces. The label is 16 characters long, and stoul stops at the line end.
            // For {"a":1} want is 7, so the loop ends at head_end + 4 + 7 bytes.
            auto head_end = request_.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                auto cl = request_.find("Content-Length: ");
                std::size_t want = cl == std::string::npos ? 0 : std::stoul(request_.substr(cl + 16));
                if (request_.size() >= head_end + 4 + want) break;
            }
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            request_.append(buf, static_cast<std::size_t>(n));
        }
        write(c, answer_.data(), answer_.size());
        close(c);
    }
    std::string answer_;
    int fd_ = -1;
    int port_ = 0;
    std::string request_;
    // Atomic because tests read it while the server thread may still be running.
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

// The loopback server is reached directly, whatever proxy the machine names.
const bool no_proxy = [] {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    return true;
}();

std::optional<HttpResponse> run(HttpRequest req) {
    // Declared before the handle, so the executor outlives the task it runs.
    platform::runtime::LoopExecutor ex;
    auto h = platform::runtime::spawn(ex, corvelo::deck::fetch(std::move(req)));
    ex.run_until([&] { return h.done(); });
    return h.result();
}

HttpRequest get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    r.user_agent = "corvelo/0.1.5 (test)";
    r.timeout = 5s;
    return r;
}

TEST(Fetch, GivesStatusAndBodyWhateverTheStatus) {
    OneShotServer s("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                    "Connection: close\r\n\r\n<p>no</p>");
    auto r = run(get(s.url("/x")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->text, "<p>no</p>");
    std::string req = s.request();
    EXPECT_TRUE(req.starts_with("GET /x HTTP/1.1\r\n")) << req;
    EXPECT_NE(req.find("User-Agent: corvelo/0.1.5 (test)\r\n"), std::string::npos);
    // A request without a body must not claim a content type.
    EXPECT_EQ(req.find("Content-Type"), std::string::npos);
}

TEST(Fetch, PostsTheBodyAsJsonWithTheHeadersInOrder) {
    OneShotServer s("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    HttpRequest req = get(s.url("/p"));
    req.post = true;
    req.body = R"({"a":1})";
    // The same name twice shows that headers are kept as a list, neither merged nor overwritten.
    req.headers = {{"X-One", "1"}, {"X-One", "2"}};
    auto r = run(std::move(req));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    std::string seen = s.request();
    EXPECT_TRUE(seen.starts_with("POST /p HTTP/1.1\r\n")) << seen;
    EXPECT_NE(seen.find("X-One: 1\r\nX-One: 2\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Content-Type: application/json\r\n"), std::string::npos);
    EXPECT_TRUE(seen.ends_with("\r\n\r\n{\"a\":1}"));
}

TEST(Fetch, DecodesTheBodyToText) {
    struct Case { std::string type, body, want; };
    // The explicit length 4 keeps the zero bytes that would end a plain literal. An unknown
    // charset is read as UTF-8, an invalid byte becomes U+FFFD, and a leading UTF-8 mark beats the
    // header's charset and is dropped. "a\xff" stands apart from "b" so that the b is not read as
    // part of the hex escape.
    const std::vector<Case> cases = {
        {"text/plain; charset=utf-16le", std::string("h\0i\0", 4), "hi"},
        {"text/plain; charset=UTF-16BE", std::string("\0h\0i", 4), "hi"},
        {"text/plain; charset=no-such", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"text/plain", "a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"text/plain; charset=utf-16le", "\xef\xbb\xbfok", "ok"},  // the mark decides
    };
    for (const auto& c : cases) {
        OneShotServer s("HTTP/1.1 200 OK\r\nContent-Type: " + c.type + "\r\nContent-Length: " +
                        std::to_string(c.body.size()) + "\r\nConnection: close\r\n\r\n" + c.body);
        auto r = run(get(s.url()));
        ASSERT_TRUE(r) << c.type;
        EXPECT_EQ(r->text, c.want) << c.type;
    }
}

TEST(Fetch, NoAnswerGivesNone) {
    // A header value that would start a second header is refused before anything is sent.
    OneShotServer s("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    HttpRequest bad = get(s.url());
    bad.headers = {{"X-A", "1\r\nX-Injected: 2"}};
    EXPECT_FALSE(run(std::move(bad)));
    // An empty result alone could also come from a failed exchange; this shows that no connection
    // was made.
    EXPECT_FALSE(s.connected());
    EXPECT_FALSE(run(get("not a url")));
    EXPECT_FALSE(run(get("file:///etc/passwd")));
    // A server that closes the connection without a response.
    OneShotServer silent("");
    EXPECT_FALSE(run(get(silent.url())));
}

TEST(Fetch, SendsNothingBeforeItIsAwaited) {
    OneShotServer s("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    {
        auto op = corvelo::deck::fetch(get(s.url()));
        // Gives a request that started too early time to reach the server and be noticed. The
        // operation is then dropped without being awaited.
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(s.connected());
    }
    // The server's one answer is still unused, so a normal fetch succeeds.
    EXPECT_TRUE(run(get(s.url())));
}

}  // namespace
