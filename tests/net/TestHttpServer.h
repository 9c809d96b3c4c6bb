#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP server for the transfer tests: it listens on 127.0.0.1 only, on
// a port the system picks, and answers one connection at a time from a
// handler. With a certificate it speaks HTTPS.

struct TestHttpRequest {
    std::string method;
    std::string target;   // as sent: a path, or a whole URL through a proxy
    std::string headers;  // the header lines, CR LF kept
    std::string body;
    // The value of a header (first match, name in any case); "" when absent.
    std::string Header(const std::string& name) const;
};

struct TestHttpReply {
    std::string raw;   // the bytes sent back, status line and all
    int stallMs = 0;   // then the connection stays open, silent, this long
};

// A status line with a body; with length false no Content-Length is sent and
// the end of the connection ends the body.
TestHttpReply Test_Reply(int status, const std::string& body, bool length = true, const std::string& extra = "");

// A self-signed certificate for 127.0.0.1, made in memory, and the PEM file
// of it that a client may trust.
struct TestCertificate {
    TestCertificate();
    ~TestCertificate();
    std::string certPem;
    std::string keyPem;
};

class TestHttpServer {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;
    explicit TestHttpServer(Handler handler, const TestCertificate* tls = nullptr);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (https with a certificate).
    std::string Url(const std::string& path) const;
    std::vector<TestHttpRequest> Requests() const;

private:
    void Run();
    void Serve(int fd);

    Handler handler_;
    struct Tls;
    std::unique_ptr<Tls> tls_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<TestHttpRequest> requests_;
    std::thread thread_;
};
