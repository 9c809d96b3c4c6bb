/*
 * Implements a loopback test server. The constructor may load a certificate into a TLS context,
 * binds a listening socket to a port the system picks, and starts a thread running Run. Run polls
 * the socket every 20 ms and serves each accepted connection to its end before taking the next.
 * Serve reads the head up to the blank line and then the body Content-Length asks for, passes the
 * request to the handler, records it under the mutex and writes the raw reply, then may stay
 * silent. The destructor sets stop_, which Run and the stall loop check, and joins the thread.
 * TestCertificate makes a self-signed P-256 certificate in memory.
 */
#include "TestHttpServer.h"

#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Lowers only ASCII letters, whatever the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The memory BIO's data has no terminating NUL, so the string is built from the returned length.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}

// Subject and issuer are both the certificate itself; an extension that fails to build is skipped
// silently.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

}  // namespace

std::string TestHttpRequest::Header(const std::string& name) const {
    // The colon makes this a whole-name match: "Host" matches "host: x" but not "hostname: x".
    const std::string want = Lower(name) + ":";
    size_t pos = 0;
    while (pos < headers.size()) {
        size_t end = headers.find("\r\n", pos);
        if (end == std::string::npos) end = headers.size();
        const std::string line = headers.substr(pos, end - pos);
        if (Lower(line).rfind(want, 0) == 0) {
            std::string value = line.substr(want.size());
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
            return value;
        }
        // A last line with no CR LF sets pos past the end, which ends the loop.
        pos = end + 2;
    }
    return "";
}

TestHttpReply Test_Reply(int status, const std::string& body, bool length, const std::string& extra) {
    TestHttpReply r;
    // The reason phrase is always "X"; each line in extra must end with its own CR LF.
    r.raw = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n" + extra;
    if (length) r.raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r.raw += "\r\n" + body;
    return r;
}

TestCertificate::TestCertificate() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Version field 2 means an X.509 v3 certificate, which the extensions below need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour before now until a day after.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vorn test"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    X509_sign(cert, key, EVP_sha256());

    BIO* certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    certPem = BioText(certBio);
    BIO_free(certBio);
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    keyPem = BioText(keyBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TestCertificate::~TestCertificate() = default;

struct TestHttpServer::Tls {
    SSL_CTX* ctx = nullptr;
    ~Tls() {
        if (ctx) SSL_CTX_free(ctx);
    }
};

TestHttpServer::TestHttpServer(Handler handler, const TestCertificate* tls) : handler_(std::move(handler)) {
    if (tls) {
        tls_ = std::make_unique<Tls>();
        tls_->ctx = SSL_CTX_new(TLS_server_method());
        BIO* certBio = BIO_new_mem_buf(tls->certPem.data(), static_cast<int>(tls->certPem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        BIO_free(certBio);
        BIO* keyBio = BIO_new_mem_buf(tls->keyPem.data(), static_cast<int>(tls->keyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        BIO_free(keyBio);
        // The context takes its own references, so the parsed certificate and key are freed right
        // after.
        SSL_CTX_use_certificate(tls_->ctx, cert);
        SSL_CTX_use_PrivateKey(tls_->ctx, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick; getsockname then reads back the port it chose.
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, once listenFd_ and port_ are set, since Run reads them.
    thread_ = std::thread([this] { Run(); });
}

TestHttpServer::~TestHttpServer() {
    // Stopping waits for any connection being served, which a silent client can hold for up to the
    // 5 s receive timeout.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::string TestHttpServer::Url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TestHttpRequest> TestHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void TestHttpServer::Run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms poll timeout is what lets the loop notice stop_.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Bounds each blocking read, so a client that sends nothing cannot hold the server
        // forever.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        Serve(fd);
        ::close(fd);
    }
}

void TestHttpServer::Serve(int fd) {
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_->ctx);
        SSL_set_fd(ssl, fd);
        // A failed handshake closes the connection with nothing recorded and the handler never
        // called.
        if (SSL_accept(ssl) <= 0) {  // a client that refuses our certificate
            SSL_free(ssl);
            return;
        }
    }
    auto readSome = [&](char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : static_cast<int>(::read(fd, buf, n)); };
    auto writeAll = [&](const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            const int n = ssl ? SSL_write(ssl, s.data() + off, static_cast<int>(s.size() - off))
                              : static_cast<int>(::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL));
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    };

    std::string in;
    char buf[4096];
    size_t headEnd = std::string::npos;
    // The head is read until the blank line or 1 MiB; if the connection ends first, nothing is
    // recorded or answered.
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos && in.size() < (1u << 20)) {
        const int n = readSome(buf, sizeof buf);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
    }
    if (headEnd != std::string::npos) {
        TestHttpRequest req;
        const size_t lineEnd = in.find("\r\n");
        const std::string line = in.substr(0, lineEnd);
        const size_t sp1 = line.find(' ');
        const size_t sp2 = line.find(' ', sp1 + 1);
        req.method = line.substr(0, sp1);
        req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        // Keeps the CR LF of the last header: for "GET / HTTP/1.1\r\nA: b\r\n\r\n", lineEnd is 14
        // and headEnd 20, giving "A: b\r\n".
        req.headers = in.substr(lineEnd + 2, headEnd - lineEnd);
        // A missing or unreadable Content-Length yields 0, so no further body is read.
        const size_t want = static_cast<size_t>(std::atol(req.Header("Content-Length").c_str()));
        req.body = in.substr(headEnd + 4);
        // Bytes that arrived with the head count as body even beyond want; a claimed length of 16
        // MiB or more reads nothing further.
        while (req.body.size() < want && want < (1u << 24)) {
            const int n = readSome(buf, sizeof buf);
            if (n <= 0) break;
            req.body.append(buf, static_cast<size_t>(n));
        }
        const TestHttpReply reply = handler_(req);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the reply is written, so once a client holds the reply, Requests
            // already lists its request.
            requests_.push_back(req);
        }
        writeAll(reply.raw);
        // After the reply the connection stays open and silent for stallMs, cut short when the
        // server stops.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.stallMs);
        while (!stop_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}
