/*
 * Runs one HTTP or HTTPS request with libcurl on the calling thread and feeds a PlatHttpSink.
 * Plat_HttpPerform checks the URL, sets up a fresh easy handle and points the header, body and
 * progress callbacks at one Exchange on its stack. OnHeader tracks each response's length, coding
 * and redirect, and reports only the final response to OnResponse. OnBody passes bytes to OnData,
 * and OnProgress polls ShouldStop. The outcome comes from curl's code together with the Exchange
 * flags.
 */
#include "platform/PlatHttp.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace {

// Guards g_CaFile and g_CaFileSet, which Plat_HttpSetCaFile and the first Plat_HttpCaFile may
// touch from different threads.
std::mutex g_CaMutex;
std::string g_CaFile;
bool g_CaFileSet = false;

std::once_flag g_InitOnce;

// The state of one request that the callbacks share.
struct Exchange {
    PlatHttpSink* sink = nullptr;
    CURL* curl = nullptr;
    // -1 until a Content-Length header parses, and reset on every status line.
    int64_t contentLength = -1;
    // Set by any Content-Length header, even one with an unusable value, so the sink can get
    // lengthKnown true with a length of -1.
    bool lengthKnown = false;
    bool chunked = false;  // a transfer coding ends the body, not the length
    bool sawLocation = false;
    bool responded = false;  // the final headers went to the sink
    bool sinkEnded = false;
    // Stays -1 until the blank line after a response's headers, or until curl_easy_perform returns
    // with a code.
    int status = -1;
};

// Folds only ASCII A-Z in text, so prefix must already be lower case: "Content-Length:" then
// matches "content-length:".
bool StartsWithNoCase(const char* text, size_t size, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (size < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The leading decimal number of a Content-Length value: blanks, an optional
// sign, digits. -1 when it has no digits, is negative or does not fit in 64
// bits: such a length tells nothing about the body, and curl itself lets a
// length it cannot hold pass as none.
int64_t AnnouncedLength(const char* text, size_t size) {
    size_t i = 0;
    while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == size || text[i] < '0' || text[i] > '9') return -1;
    int64_t value = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before each step so value*10+digit never passes INT64_MAX; "9223372036854775808"
        // gives -1.
        if (value > (INT64_MAX - digit) / 10) return -1;
        value = value * 10 + digit;
    }
    // "-0" gives 0, "-5" gives -1, and " 42x" gives 42.
    return negative && value != 0 ? -1 : value;
}

// Whether curl goes on to another response after this one: an interim answer
// (1xx), or a redirect it follows.
bool AnotherResponseFollows(int status, bool sawLocation) {
    if (status >= 100 && status < 200) return true;
    // A redirect status without a Location header is not followed by curl, so it counts as the
    // final response.
    return sawLocation && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
}

// curl calls this once per header line, including the status line and the closing blank line, for
// every response on the way, interim answers and redirects included.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Exchange& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    // A status line starts a new response, so what the previous one announced must not carry over.
    if (StartsWithNoCase(data, n, "http/")) {
        ex.contentLength = -1;
        ex.lengthKnown = false;
        ex.chunked = false;
        ex.sawLocation = false;
    } else if (StartsWithNoCase(data, n, "content-length:")) {
        const size_t skip = std::strlen("content-length:");
        ex.contentLength = AnnouncedLength(data + skip, n - skip);
        ex.lengthKnown = true;
    } else if (StartsWithNoCase(data, n, "transfer-encoding:")) {
        // Any Transfer-Encoding value counts, so a Content-Length beside it is reported as
        // unknown.
        ex.chunked = true;
    } else if (StartsWithNoCase(data, n, "location:")) {
        ex.sawLocation = true;
    } else if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n')) {
        long code = 0;
        curl_easy_getinfo(ex.curl, CURLINFO_RESPONSE_CODE, &code);
        ex.status = static_cast<int>(code);
        if (!AnotherResponseFollows(ex.status, ex.sawLocation)) {
            ex.responded = true;
            const bool lengthKnown = ex.lengthKnown && !ex.chunked;
            // With no usable length the sink gets -1 and lengthKnown false.
            if (!ex.sink->OnResponse(ex.status, lengthKnown ? ex.contentLength : -1, lengthKnown)) {
                ex.sinkEnded = true;
                // A count other than n makes curl abort the transfer, and sinkEnded makes the
                // outcome FAILED.
                return 0;
            }
        }
    }
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Exchange& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    if (!ex.sink->OnData(data, n)) {
        ex.sinkEnded = true;
        return 0;  // anything short of n ends the transfer
    }
    return n;
}

// A nonzero return aborts the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    Exchange& ex = *static_cast<Exchange*>(user);
    return ex.sink->ShouldStop() ? 1 : 0;
}

}  // namespace

bool Plat_HttpIsUrl(const std::string& url) {
    // curl's own parser decides, so text it cannot parse, or text without a scheme, gives false.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    if (curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) return false;
    const bool ok = std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
    curl_free(scheme);
    return ok;
}

void Plat_HttpInit() {
    // call_once runs curl_global_init a single time, whichever thread arrives first.
    std::call_once(g_InitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Plat_HttpSetCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_CaMutex);
    g_CaFile = path;
    g_CaFileSet = true;
}

std::string Plat_HttpCaFile() {
    std::lock_guard<std::mutex> lock(g_CaMutex);
    // VORN_CA_FILE is read only on the first call when no path was set, and an unset variable
    // leaves the path empty.
    if (!g_CaFileSet) {
        const char* env = std::getenv("VORN_CA_FILE");
        g_CaFile = env ? env : "";
        g_CaFileSet = true;
    }
    return g_CaFile;
}

PlatHttpResult Plat_HttpPerform(const PlatHttpRequest& request, PlatHttpSink& sink) {
    PlatHttpResult result;
    Plat_HttpInit();
    // A text that is no URL, or names another scheme, never reaches the network.
    if (!Plat_HttpIsUrl(request.url)) {
        result.outcome = PLAT_HTTP_BAD_URL;
        return result;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // Without a handle the result keeps its defaults, FAILED with status -1.
    if (!curl) return result;
    CURL* h = curl.get();
    Exchange ex;
    ex.sink = &sink;
    ex.curl = h;

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals for time-outs on this worker thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Limits the first request and, through the next line, every redirect to http and https, so a
    // Location to another scheme fails.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    // With limit 1, a transfer that stays below one byte a second for lowSpeedSeconds is aborted.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedSeconds));
    // Certificates and host names are always checked.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caFile = Plat_HttpCaFile();
    // An empty path leaves curl's default certificate settings untouched.
    if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
    // Neither side keeps a cache.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);

    switch (request.proxyMode) {
    case PLAT_PROXY_SYSTEM: break;  // curl reads the environment's settings
    // An empty proxy string makes curl ignore the environment's proxy variables as well.
    case PLAT_PROXY_DIRECT: curl_easy_setopt(h, CURLOPT_PROXY, ""); break;
    case PLAT_PROXY_NAMED:
        curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");  // no host bypasses it
        break;
    }
    // Keeps the headers of a proxy's CONNECT answer out of OnHeader, where their status line would
    // otherwise reset the Exchange.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    // curl_slist_append gives the list's head, or null on failure; only a non-null head replaces
    // the owned pointer, so a failed append drops that one header and keeps the rest.
    auto addHeader = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    addHeader("Accept: */*");
    addHeader("Cache-Control: no-cache");
    addHeader("Pragma: no-cache");
    if (request.post) {
        addHeader("Content-Type: " + request.contentType);
        addHeader("Expect:");  // no "100 continue" round trip
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // The pointer must stay valid until curl_easy_perform returns, which the request held by
        // reference for the whole call ensures; the explicit size lets an empty body or one with
        // zero bytes go as it is.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    // Must be 0, or curl never calls OnProgress and ShouldStop is never asked.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);

    const CURLcode rc = curl_easy_perform(h);
    // When the headers never reached their blank line, the last code curl saw fills in the status
    // if there was one.
    if (ex.status < 0) {
        long code = 0;
        if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code > 0) ex.status = static_cast<int>(code);
    }
    result.status = ex.status;
    // curl can still refuse a URL that passed Plat_HttpIsUrl, and that is reported as BAD_URL
    // rather than FAILED.
    if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) {
        result.outcome = PLAT_HTTP_BAD_URL;
        return result;
    }
    // DONE needs curl's success, a final response handed to the sink and no refusal by the sink; a
    // body cut off after a 200 gives FAILED with status 200.
    result.outcome = rc == CURLE_OK && ex.responded && !ex.sinkEnded ? PLAT_HTTP_DONE : PLAT_HTTP_FAILED;
    return result;
}
