/*
 * Serves one connection at a time on a background thread: serve() accepts, reads a request, stores
 * it, passes it to the handler and writes the returned pieces before closing. The constructor has
 * the socket listening before it starts the thread, so url() is usable at once. The request list
 * is shared between threads under mutex_. A slow handler or a delayed piece holds up the next
 * client.
 */
#include "tests/support/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <stdexcept>

namespace testsupport {

namespace {

// One connection's reads and writes, in the clear or through TLS.
struct Connection {
    int fd;
    SSL* ssl = nullptr;
    ssize_t read(char* buf, std::size_t n) {
        if (!ssl) return ::read(fd, buf, n);
        int r = SSL_read(ssl, buf, static_cast<int>(n));
        return r > 0 ? r : -1;
    }
    bool write(const std::string& bytes) {
        if (bytes.empty()) return true;
        // MSG_NOSIGNAL turns a client that hung up early into a failed write instead of a SIGPIPE
        // that would end the test process.
        if (!ssl) return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0;
        return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    }
};

}  // namespace

LocalHttpServer::LocalHttpServer(Handler handler, std::optional<Tls> tls) : handler_(std::move(handler)) {
    if (tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls->cert_file.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, tls->key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
            throw std::runtime_error("test server: the certificate does not load");
        }
        tls_ = ctx;
    }
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the kernel picks a free one, which getsockname()
    // reads back for url().
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) {
        throw std::runtime_error("test server: no socket");
    }
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    // Makes a blocked accept() fail, which is how serve() ends. The TLS context is freed after the
    // join because the thread may still be using it.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string LocalHttpServer::url(std::string_view path) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LocalHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string LocalHttpServer::response(int status, std::string_view body, std::string_view content_type) {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    if (!content_type.empty()) r += "Content-Type: " + std::string(content_type) + "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    r += body;
    return r;
}

void LocalHttpServer::serve() {
    for (;;) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        Connection conn{c};
        if (tls_) {
            conn.ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
            SSL_set_fd(conn.ssl, c);
            if (SSL_accept(conn.ssl) != 1) {
                SSL_free(conn.ssl);
                close(c);
                continue;
            }
        }
        std::string request;
        char buf[4096];
        for (;;) {
            auto head_end = request.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                auto cl = request.find("Content-Length: ");
                // A match past the head belongs to the body and counts as no length; 16 is the
                // length of the searched text. If the head ends at 34 and announces 5 bytes,
                // reading stops at 34 + 4 + 5 = 43.
                std::size_t want = cl == std::string::npos || cl > head_end ? 0 : std::stoul(request.substr(cl + 16));
                if (request.size() >= head_end + 4 + want) break;
            }
            pollfd p{c, POLLIN, 0};
            // Bytes already decrypted inside the SSL object do not show up in poll(), which could
            // then wait five seconds for data already here.
            if (!(conn.ssl && SSL_pending(conn.ssl) > 0) && poll(&p, 1, 5000) <= 0) break;
            ssize_t n = conn.read(buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            // Stored before the handler runs, so a client that has its answer finds its request in
            // requests().
            requests_.push_back(request);
        }
        for (const Piece& piece : handler_(request)) {
            if (piece.delay_before.count() > 0) std::this_thread::sleep_for(piece.delay_before);
            if (!conn.write(piece.bytes)) break;
        }
        if (conn.ssl) {
            SSL_shutdown(conn.ssl);
            SSL_free(conn.ssl);
        }
        close(c);
    }
}

}  // namespace testsupport
