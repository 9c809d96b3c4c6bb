// The worker thread of the HTTP transfer: one request from the proxy choice
// to the file in place. It reports nothing itself; it leaves its outcome in
// the record (status, failure, texts) and in g_HttpStatusCode, and the main
// thread acts on them after join().
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "data/TextEncoding.h"
#include "data/WriteQuota.h"
#include "net/HttpTransfer.h"
#include "net/NetInternal.h"
#include "platform/PlatHttp.h"
#include "platform/SafeFile.h"

namespace fs = std::filesystem;

namespace {

// The end side of the request throttle: a fixed pause, then one per recent
// entry 1, 2, 4, 5 and 6 of the history.
constexpr int kEndPauseMs = 900;
constexpr int kEndPauseEntry[] = {1, 2, 4, 5, 6};
constexpr int kEndPauseEntryMs[] = {100, 100, 300, 400, 500};
// Longest slice of a pause before the stop request is looked at again.
constexpr int kPauseSliceMs = 50;

const char* const kCopyFailure =
    "[ダウンロード] ファイルがダウンロードできませんでした。以下のファイルが読み取り専用になっていないかご確認下さい。";

bool Stopped(const Game_HttpTransfer& t) { return t.stopRequested.load(std::memory_order_acquire); }

// Pauses, in slices, unless a stop is requested; false when one was.
bool Pause(const Game_HttpTransfer& t, int ms) {
    while (ms > 0 && !Stopped(t)) {
        const int step = std::min(ms, kPauseSliceMs);
        Net_CurrentClock().wait(step);
        ms -= step;
    }
    return !Stopped(t);
}

bool HasLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void Fail(Game_HttpTransfer& t, NetFailureText failure = NET_FAILURE_SILENT) {
    t.failure = failure;
    t.status.store(NET_STATUS_FAILED);
}

// Takes the body as it comes: into the temporary file of a download (never
// whole in memory), and into the receive buffer when the text is wanted.
// A body kept in memory, or one without an announced length, stops at the body
// cap; a download that goes only to its file takes the length it announces.
// An announced length that is no number, or more than the body may bring, is
// refused before a byte is taken, and a body must bring all it announced.
class Receiver : public PlatHttpSink {
public:
    // replaced: the blocks (in bytes) of the file the download will replace,
    // which its body may fill again before it costs anything.
    Receiver(Game_HttpTransfer& t, SafeFileWriter* file, int64_t replaced)
        : t_(t), file_(file), keep_(t.memoryOnly || t.resultVariable > 0), replaced_(replaced) {}
    bool overflow = false;
    bool writeFailed = false;
    bool quotaRefused = false;  // the file would pass what the game may write
    int64_t taken = 0;          // bytes counted against that so far

    bool OnResponse(int status, int64_t contentLength, bool lengthKnown) override {
        g_HttpStatusCode.store(status);
        if (status != 200) return false;
        t_.bytesReceived.store(0);
        t_.totalBytes.store(lengthKnown ? ClampToInt32(contentLength) : NET_LENGTH_UNKNOWN);
        t_.receiveBuffer.clear();
        stored_ = 0;
        limit_ = Net_BodyCap();
        announced_ = -1;
        if (lengthKnown) {
            // Streamed to disk, an announced length costs no memory: it may go
            // up to what the length field holds.
            const int64_t most = !keep_ && file_ != nullptr ? NET_ANNOUNCED_MAX : static_cast<int64_t>(limit_);
            if (contentLength < 0 || contentLength > most) {
                overflow = true;
                return false;
            }
            announced_ = contentLength;
            limit_ = std::max(limit_, static_cast<size_t>(contentLength));
        }
        // The announced length is only a hint: the buffer grows as the body
        // comes, up to the cap, whatever the server said.
        if (keep_ && lengthKnown && contentLength > 0)
            t_.receiveBuffer.reserve(static_cast<size_t>(std::min<int64_t>(contentLength, int64_t{1} << 24)));
        t_.status.store(NET_STATUS_RUNNING);
        return Pause(t_, 500);
    }

    bool OnData(const char* bytes, size_t count) override {
        if (count > limit_ - stored_) {
            overflow = true;
            return false;
        }
        if (keep_) t_.receiveBuffer.insert(t_.receiveBuffer.end(), bytes, bytes + count);
        // What a download writes counts against what the game may write as
        // it comes, past what the file it replaces holds; settled once placed.
        if (file_) {
            const int64_t want = static_cast<int64_t>(stored_ + count) - replaced_;
            if (want > taken) {
                if (!WriteQuota_Take(want - taken)) {
                    quotaRefused = true;
                    return false;
                }
                taken = want;
            }
        }
        if (file_ && file_->Write(bytes, count) != SAFE_OK) {
            writeFailed = true;
            return false;
        }
        stored_ += count;
        Progress();
        return !Stopped(t_);
    }

    bool ShouldStop() override { return Stopped(t_); }

    size_t Stored() const { return stored_; }

    // Whether the body brought every byte its response announced.
    bool Whole() const { return announced_ < 0 || stored_ == static_cast<size_t>(announced_); }

    // The figures after a read: received, elapsed, speed and, with a known
    // length, the time left.
    void Progress() {
        const int32_t received = static_cast<int32_t>(std::min<size_t>(stored_, INT32_MAX));
        t_.bytesReceived.store(received, std::memory_order_relaxed);
        const uint32_t ms = static_cast<uint32_t>(Net_CurrentClock().now()) - static_cast<uint32_t>(t_.startTime);
        const int32_t elapsed = static_cast<int32_t>(ms / 1000);
        t_.elapsedSeconds.store(elapsed, std::memory_order_relaxed);
        const int32_t speed = received / std::max(elapsed, 1);
        t_.bytesPerSecond.store(speed, std::memory_order_relaxed);
        const int32_t total = t_.totalBytes.load(std::memory_order_relaxed);
        if (total != NET_LENGTH_UNKNOWN)
            t_.remainingSeconds.store(ClampToInt32((int64_t{total} - received) / std::max(speed, 1)),
                                      std::memory_order_relaxed);
    }

private:
    Game_HttpTransfer& t_;
    SafeFileWriter* file_;  // null for a request kept in memory only
    bool keep_;            // the body is wanted as text (or is all there is)
    int64_t replaced_;     // blocks (in bytes) of the file at the target
    size_t stored_ = 0;    // body bytes taken
    size_t limit_ = Net_BodyCap();  // the most body bytes this response may bring
    int64_t announced_ = -1;        // the announced length; -1 for none
};

// Creates the temporary file, trying numbered names when the plain one cannot
// be made. A name that is a link or a folder is never written through.
bool CreateTempFile(Game_HttpTransfer& t) {
    const std::string plain = t.tempPath;
    std::string name;
    for (int attempt = 0; attempt < NET_TEMP_ATTEMPTS; ++attempt) {
        if (Stopped(t)) return false;
        name = attempt == 0 ? plain : plain + std::to_string(attempt);
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(name, ec);
        if (fs::exists(st) && !fs::is_regular_file(st)) continue;
        if (name.compare(0, t.baseFolder.size(), t.baseFolder) != 0) break;
        const std::string base = t.baseFolder.empty() ? std::string(".") : t.baseFolder;
        if (SafeFile_Write(base, name.substr(t.baseFolder.size()), "", 0) != SAFE_OK) continue;
        if (attempt > 0) t.tempPath = name;
        t.tempCreated = true;
        return true;
    }
    t.errorText2 = name;
    Fail(t, NET_FAILURE_TEMP_FILE);
    return false;
}

// The blocks a file of `size` bytes takes (data/WriteQuota.h).
int64_t FileBlocks(uint64_t size) { return WriteQuota_Cost("", "file", size); }

// The blocks of the file at the target, 0 when there is none.
int64_t TargetBlocks(const std::string& target, const std::string& base) {
    if (target.size() <= base.size() || target.compare(0, base.size(), base) != 0) return 0;
    SafeFileInfo info;
    if (SafeFile_Stat(base, target.substr(base.size()), &info) != SAFE_OK || !info.isFile) return 0;
    return FileBlocks(info.size);
}

enum class Placed { Yes, No, PastQuota };

// Puts the temporary file of `size` bytes at the target: only inside the
// write folder and never through a link on the way (platform/SafeFile.h),
// never over a folder or a read-only file. What the body counted (*taken) is
// settled first to what the file adds: its blocks, less those of a file it
// replaces (its folders were counted as they were made); past what the game
// may write, nothing is placed.
Placed PlaceFile(const std::string& temp, const std::string& target, const std::string& base, uint64_t size,
                 int64_t* taken) {
    if (temp.size() <= base.size() || temp.compare(0, base.size(), base) != 0 || target.size() <= base.size() ||
        target.compare(0, base.size(), base) != 0)
        return Placed::No;
    const std::string targetName = target.substr(base.size());
    SafeFileInfo info;
    const SafeFileError at = SafeFile_Stat(base, targetName, &info);
    if (at != SAFE_OK && at != SAFE_NOT_FOUND) return Placed::No;
    if (at == SAFE_OK) {
        if (!info.isFile) return Placed::No;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(target, ec);
        if (!ec && (st.permissions() & fs::perms::owner_write) == fs::perms::none) return Placed::No;
    }
    const int64_t cost = FileBlocks(size) - (at == SAFE_OK ? FileBlocks(info.size) : 0);
    if (!WriteQuota_Take(cost - *taken)) return Placed::PastQuota;
    *taken = cost;
    return SafeFile_Rename(base, temp.substr(base.size()), targetName) == SAFE_OK ? Placed::Yes : Placed::No;
}

PlatHttpRequest BuildRequest(const Game_HttpTransfer& t, bool* proxyOk) {
    PlatHttpRequest req;
    req.url = t.url;
    req.userAgent = "Vorn RPG EDITOR";
    req.connectTimeoutSeconds = Net_ConnectTimeout();
    req.lowSpeedSeconds = Net_LowSpeedTime();
    *proxyOk = !HasLineBreakOrNul(t.proxy) && !HasLineBreakOrNul(t.proxyPort);
    if (t.proxy.empty()) {
        req.proxyMode = PLAT_PROXY_SYSTEM;
    } else if (t.proxy == "NO") {
        req.proxyMode = PLAT_PROXY_DIRECT;
    } else {
        req.proxyMode = PLAT_PROXY_NAMED;
        req.proxy = t.proxy + ":" + t.proxyPort;
    }
    if (t.isPost) {
        req.post = true;
        Net_SplitPostBody(t.postBody, &req.contentType, &req.body);
        // The body goes out up to its first zero byte.
        req.body = req.body.substr(0, req.body.find('\0'));
    }
    return req;
}

}  // namespace

void Net_Worker(Game_HttpTransfer& t) {
    struct Finished {
        Game_HttpTransfer& t;
        ~Finished() { t.finished.store(true, std::memory_order_release); }
    } finished{t};

    bool proxyOk = true;
    const PlatHttpRequest request = BuildRequest(t, &proxyOk);
    if (!t.memoryOnly && !CreateTempFile(t)) return;
    if (!proxyOk || !Plat_HttpIsUrl(t.url)) {
        Fail(t);
        return;
    }
    // A download's body goes to the temporary file as it comes, through the
    // safe writer: a fresh name beside it while the body arrives, renamed
    // over it once the body is whole (never through a link, never blocking).
    SafeFileWriter file;
    if (!t.memoryOnly) {
        const std::string name = t.tempPath.substr(std::min(t.baseFolder.size(), t.tempPath.size()));
        if (t.tempPath.compare(0, t.baseFolder.size(), t.baseFolder) != 0 ||
            file.Open(t.baseFolder.empty() ? std::string(".") : t.baseFolder, name) != SAFE_OK) {
            t.errorText2 = t.tempPath;
            Fail(t, NET_FAILURE_TEMP_FILE);
            return;
        }
    }

    g_HttpStatusCode.store(-1);
    Receiver receiver(t, t.memoryOnly ? nullptr : &file, t.memoryOnly ? 0 : TargetBlocks(t.targetFile, t.baseFolder));
    // A file that is not placed gives back what it counted.
    struct Refund {
        const Receiver& receiver;
        bool kept = false;
        ~Refund() {
            if (!kept) WriteQuota_Give(receiver.taken);
        }
    } refund{receiver};
    const PlatHttpResult result = Plat_HttpPerform(request, receiver);
    if (Stopped(t)) return;
    if (result.status > 0) g_HttpStatusCode.store(result.status);
    if (receiver.quotaRefused) {
        t.errorText2 = t.targetPath.empty() ? t.fileName : t.targetPath;
        Fail(t, NET_FAILURE_QUOTA);
        return;
    }
    if (receiver.writeFailed) {
        t.errorText2 = t.tempPath;
        Fail(t, NET_FAILURE_TEMP_FILE);
        return;
    }
    if (result.outcome != PLAT_HTTP_DONE || result.status != 200) {
        Fail(t, receiver.overflow ? NET_FAILURE_INTERRUPTED : NET_FAILURE_SILENT);
        return;
    }
    // A body that ends short of its announced length is cut off, whatever the
    // network library made of the length.
    if (!receiver.Whole()) {
        Fail(t);
        return;
    }
    receiver.Progress();  // the figures of the closing empty read

    if (!t.isLoopback) {
        if (!Pause(t, kEndPauseMs)) return;
        for (size_t k = 0; k < std::size(kEndPauseEntry); ++k) {
            const int64_t now = t.playSeconds.load(std::memory_order_relaxed);
            if (int64_t{t.requestTimes[kEndPauseEntry[k]]} >= now - 30 && !Pause(t, kEndPauseEntryMs[k])) return;
        }
    }

    if (t.resultVariable > 0) {
        const std::string_view body(t.receiveBuffer.data(), t.receiveBuffer.size());
        std::string text(body.substr(0, body.find('\0')));
        t.resultText = t.convertText ? Text_CodePageToUtf8(text, t.textLocale.c_str()) : std::move(text);
    }
    if (t.memoryOnly) {
        t.FreeBuffer();
        t.status.store(NET_STATUS_DONE);
        return;
    }
    if (Stopped(t)) return;
    if (file.Commit() != SAFE_OK) {
        t.errorText2 = t.tempPath;
        Fail(t, NET_FAILURE_TEMP_FILE);
        return;
    }
    t.FreeBuffer();
    const Placed placed = PlaceFile(t.tempPath, t.targetFile, t.baseFolder, receiver.Stored(), &receiver.taken);
    std::error_code ec;
    fs::remove(t.tempPath, ec);
    t.tempCreated = false;
    if (placed == Placed::PastQuota) {
        t.errorText2 = t.targetPath.empty() ? t.fileName : t.targetPath;
        Fail(t, NET_FAILURE_QUOTA);
        return;
    }
    if (placed == Placed::No) {
        t.errorText1 = kCopyFailure;
        const bool folder = !t.targetPath.empty() && (t.targetPath.back() == '/' || t.targetPath.back() == '\\');
        t.errorText2 = folder ? t.targetPath + "/" + t.fileName : t.targetPath;
        Fail(t, NET_FAILURE_COPY);
        return;
    }
    refund.kept = true;
    t.status.store(NET_STATUS_DONE);
}
