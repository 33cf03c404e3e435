#pragma once
// An HTTP (or, given a certificate, HTTPS) server on 127.0.0.1 for tests: every connection is
// answered by a handler that sees the whole request (head and body) and returns the bytes to
// send, in timed pieces.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

class LocalHttpServer {
public:
    struct Piece {
        std::string bytes;
        std::chrono::milliseconds delay_before{0};
    };
    using Handler = std::function<std::vector<Piece>(const std::string& request)>;
    struct Tls {
        std::string cert_file;  // PEM, the server's certificate
        std::string key_file;   // PEM, its private key
    };

    explicit LocalHttpServer(Handler handler, std::optional<Tls> tls = std::nullopt);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string url(std::string_view path = "/") const;
    // Every request received so far, in order.
    std::vector<std::string> requests() const;

    // A whole response with a Content-Length and "Connection: close".
    static std::string response(int status, std::string_view body, std::string_view content_type = "");

private:
    void serve();
    Handler handler_;
    void* tls_ = nullptr;  // the SSL_CTX when serving HTTPS
    int fd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace testsupport
