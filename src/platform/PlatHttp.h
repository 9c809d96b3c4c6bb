#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One HTTP or HTTPS request, run to its end on the calling thread (the
// transfer's worker). Only http and https are spoken, redirects included;
// HTTPS always checks the server's certificate and host name, against the
// system's store and the extra CA file when one is set.

enum PlatHttpProxyMode {
    PLAT_PROXY_SYSTEM,  // the environment's proxy settings (http_proxy and friends)
    PLAT_PROXY_DIRECT,  // no proxy at all
    PLAT_PROXY_NAMED,   // PlatHttpRequest::proxy, "host:port", for every host
};

struct PlatHttpRequest {
    std::string url;
    bool post = false;
    std::string contentType;  // POST only; sent as the Content-Type header
    std::string body;         // POST only
    PlatHttpProxyMode proxyMode = PLAT_PROXY_SYSTEM;
    std::string proxy;
    std::string userAgent;
    // A connection not made within this time fails; so does a transfer that
    // moves less than one byte a second for lowSpeedSeconds.
    int connectTimeoutSeconds = 60;
    int lowSpeedSeconds = 60;
};

// What a running request hands back, always on the thread that called
// Plat_HttpPerform.
class PlatHttpSink {
public:
    virtual ~PlatHttpSink() = default;
    // The final response's headers are in (redirects and interim answers are
    // passed over). lengthKnown: the response has a Content-Length header and
    // no transfer coding; contentLength is then the header's leading decimal
    // number (after blanks and a sign), or -1 when that is no number, is
    // negative or does not fit in 64 bits. False ends the request.
    virtual bool OnResponse(int status, int64_t contentLength, bool lengthKnown) = 0;
    // A piece of the body. False ends the request.
    virtual bool OnData(const char* bytes, size_t count) = 0;
    // Asked often while the request runs, and about once a second while it
    // waits on the network. True ends the request.
    virtual bool ShouldStop() = 0;
};

enum PlatHttpOutcome {
    PLAT_HTTP_DONE,     // the whole body arrived
    PLAT_HTTP_BAD_URL,  // not a URL, or a scheme other than http and https
    PLAT_HTTP_FAILED,   // the network, the server, a time-out, or the sink ended it
};

struct PlatHttpResult {
    PlatHttpOutcome outcome = PLAT_HTTP_FAILED;
    int status = -1;  // the final status code; -1 when no answer came
};

// Whether the text is a URL of the http or https scheme.
bool Plat_HttpIsUrl(const std::string& url);

PlatHttpResult Plat_HttpPerform(const PlatHttpRequest& request, PlatHttpSink& sink);

// Prepares the HTTP library; call on the main thread before the first worker
// starts. Safe to call again.
void Plat_HttpInit();

// An extra file of trusted certificates (PEM), used beside the system's. The
// variable VORN_CA_FILE sets it at start; an empty path uses the system's only.
void Plat_HttpSetCaFile(const std::string& path);
std::string Plat_HttpCaFile();
