#include "net/HttpTransfer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalog/MessageCatalog.h"
#include "data/GameFiles.h"
#include "data/PathResolve.h"
#include "data/TextEncoding.h"
#include "data/WriteQuota.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "net/NetInternal.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/KitTime.h"
#include "platform/PlatHttp.h"
#include "platform/PlatThread.h"
#include "platform/SafeFile.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace fs = std::filesystem;

Game_HttpTransfer g_HttpTransfer;
int g_HttpStatusCells[6] = {0, 0, 0, 0, 0, 0};
std::atomic<int32_t> g_HttpStatusCode{0};

namespace {

int KitNow() { return KitTime_GetMilliseconds(); }
void KitWait(int ms) { KitTime_Wait(ms); }
const Net_Clock kKitClock{KitNow, KitWait};
std::atomic<const Net_Clock*> g_Clock{&kKitClock};
std::atomic<int> g_ConnectTimeout{60};
std::atomic<int> g_LowSpeedTime{60};
std::atomic<size_t> g_BodyCap{NET_BODY_CAP};

// The start side of the request throttle: entries 1, 2, 4, 5 and 6 of the
// history, when recent, pause the start.
constexpr int kStartPauseEntry[] = {1, 2, 4, 5, 6};
constexpr int kStartPauseMs[] = {200, 200, 1000, 1000, 1000};

std::string CollapseSlashes(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// How many folders of the folder path below base are missing.
uint64_t MissingFolders(const std::string& base, const std::string& path) {
    uint64_t missing = 0;
    for (size_t end = 0; end != std::string::npos;) {
        end = path.find('/', end + 1);
        SafeFileInfo info;
        if (SafeFile_Stat(base, path.substr(0, end), &info) == SAFE_NOT_FOUND) ++missing;
    }
    return missing;
}

// Creates each folder of the local path below the write folder (a part
// ended by '/' or '\'; the last part names the file). Folders that exist in
// another case are reused, and none is made through a link. Each folder made
// takes a block of what the game may write; false, with nothing made, when
// they would pass it.
bool CreateFolders(const std::string& localPath, const std::string& base) {
    std::string work = localPath;
    for (char& c : work)
        if (c == '\\') c = '/';
    const size_t last = work.find_last_of('/');
    if (last == std::string::npos) return true;
    work.resize(last);
    const size_t first = work.find_first_not_of('/');
    if (first == std::string::npos) return true;
    const std::string path = CollapseSlashes(work.substr(first));
    const int64_t cost = static_cast<int64_t>(MissingFolders(base, path) * WRITE_QUOTA_BLOCK);
    if (!WriteQuota_Take(cost)) return false;
    SafeFile_MakeFolders(base, path);
    // What was not made (a folder there in another case, a failure) is given back.
    WriteQuota_Give(static_cast<int64_t>(MissingFolders(base, path) * WRITE_QUOTA_BLOCK));
    return true;
}

void ReleaseWaiter(Game_HttpTransfer& t) {
    if (!t.waiting) return;
    t.waiting = false;
    if (Game_Interpreter* waiter = Interp_TransferWaiter()) {
        waiter->waitTransfer = 0;
        Interp_SetTransferWaiter(nullptr);
    }
}

void RemoveTempFile(Game_HttpTransfer& t) {
    if (t.memoryOnly || !t.tempCreated) return;
    std::error_code ec;
    fs::remove(t.tempPath, ec);
    t.tempCreated = false;
}

// The worker's failure as the three lines of its report, in the interface
// language.
void FailureLines(const Game_HttpTransfer& t, std::string* l1, std::string* l2, std::string* l3) {
    switch (t.failure) {
    case NET_FAILURE_SILENT: break;
    case NET_FAILURE_TEMP_FILE:
        *l1 = Msg_Translate("ネット接続エラー：一時ファイルが作成できませんでした");
        *l2 = t.errorText2;
        *l3 = Msg_Translate("アクセス制限などの設定をご確認ください");
        return;
    case NET_FAILURE_INTERRUPTED:
        *l1 = Fmt_Format(Msg_Translate("ファイル %s のダウンロードが途中中断されてしまいました"), t.fileName.c_str());
        *l2 = t.url;
        return;
    case NET_FAILURE_COPY: break;
    case NET_FAILURE_QUOTA:
        *l1 = WriteQuota_RefusedText();
        *l2 = t.errorText2;
        return;
    }
    *l1 = t.errorText1;
    *l2 = t.errorText2;
    *l3 = t.errorText3;
}

void CopyCells(const Game_HttpTransfer& t) {
    const int32_t total = t.totalBytes.load(std::memory_order_relaxed);
    g_HttpStatusCells[0] = t.bytesReceived.load(std::memory_order_relaxed);
    g_HttpStatusCells[1] = total == NET_LENGTH_UNKNOWN ? -1 : total;
    g_HttpStatusCells[2] = t.bytesPerSecond.load(std::memory_order_relaxed);
    g_HttpStatusCells[3] = t.elapsedSeconds.load(std::memory_order_relaxed);
    g_HttpStatusCells[4] = t.remainingSeconds.load(std::memory_order_relaxed);
    g_HttpStatusCells[5] = t.status.load(std::memory_order_relaxed);
    g_System.lastHttpStatus = g_HttpStatusCode.load(std::memory_order_relaxed);
}

}  // namespace

const Net_Clock& Net_CurrentClock() { return *g_Clock.load(); }
int Net_ConnectTimeout() { return g_ConnectTimeout.load(); }
int Net_LowSpeedTime() { return g_LowSpeedTime.load(); }

size_t Net_BodyCap() { return g_BodyCap.load(); }
void Net_SetBodyCap(size_t bytes) { g_BodyCap.store(std::min(bytes, NET_BODY_CAP)); }

void Net_SetClock(const Net_Clock* clock) { g_Clock.store(clock ? clock : &kKitClock); }

void Net_SetTimeouts(int connectSeconds, int lowSpeedSeconds) {
    g_ConnectTimeout.store(connectSeconds);
    g_LowSpeedTime.store(lowSpeedSeconds);
}

bool Net_IsLoopbackUrl(const std::string& url) {
    for (const char* prefix : {"http://localhost:", "https://localhost:", "http://localhost/", "https://localhost/"})
        if (url.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string Net_FileNameFromUrl(const std::string& url) {
    const std::string head = url.substr(0, url.find('?'));
    if (head.size() <= 1) return "index.htm";
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    if (slash + 1 == head.size()) return "index.htm";
    std::string name = head.substr(slash + 1);
    // The name is joined to folders of the program folder: it must name one
    // file there and nothing else.
    if (name == "." || name == ".." || name.size() > NET_FILE_NAME_MAX ||
        name.find_first_of(std::string("\\\0", 2)) != std::string::npos)
        return "";
    return name;
}

void Net_SplitPostBody(const std::string& postBody, std::string* contentType, std::string* body) {
    *contentType = "application/x-www-form-urlencoded";
    *body = postBody;
    const size_t open = postBody.find("<<CONTENT>>");
    if (open == std::string::npos) return;
    const size_t typeStart = open + 11;
    const size_t close = postBody.find("<<CONTENT_END>>", typeStart);
    if (close == std::string::npos) return;
    const std::string type = postBody.substr(typeStart, close - typeStart);
    *body = postBody.substr(close + 15);
    // A line break in the type would start a header of the script's choosing.
    if (type.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) *contentType = type;
}

Game_HttpTransfer::~Game_HttpTransfer() {
    if (thread.joinable()) {
        stopRequested.store(true);
        thread.join();
    }
}

void Game_HttpTransfer::FreeBuffer() { std::vector<char>().swap(receiveBuffer); }

bool Game_HttpTransfer::Net_StartRequest(const std::string& address, const std::string& localPath,
                                         bool memoryOnlyFlag, int32_t resultCode, Game_Interpreter* waiter, bool post,
                                         const std::string& body, bool convert) {
    if (busy) return false;
    busy = true;
    if (waiter) {
        waiter->waitTransfer = 1;
        Interp_SetTransferWaiter(waiter);
        waiting = true;
    }
    memoryOnly = memoryOnlyFlag;
    url = address;
    isPost = post;
    postBody = body;
    convertText = convert;
    isLoopback = Net_IsLoopbackUrl(url);
    tempCreated = false;

    if (localPath.find(':') != std::string::npos || localPath.find("..") != std::string::npos ||
        localPath.find('\0') != std::string::npos) {
        if (g_TestPlay)
            Net_ReportError(
                Msg_Translate("[ダウンロード] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                Msg_Translate("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                Interp_DescribeLocation());
        else
            Net_ReportError("", "", "");
        return true;
    }
    fileName = Net_FileNameFromUrl(url);
    if (fileName.empty()) {
        Net_ReportError(Msg_Translate("URLにファイル名が指定されていません"), Fmt_Format("URL : %s", url.c_str()), "");
        return true;
    }

    baseFolder = GameFiles_WriteFolder();
    // Without a write folder a download has nowhere to go; a path built on
    // the empty folder would land in the current one.
    if (baseFolder.empty() && !memoryOnly) {
        Net_ReportError(Fmt_Format(Msg_Translate("ファイル %s のダウンロードに失敗しました"), fileName.c_str()), url, "");
        return true;
    }
    // Reported as a download past the quota is (the folders are its first write).
    if (!CreateFolders(localPath, baseFolder) && !memoryOnly) {
        Net_ReportError(WriteQuota_RefusedText(), CollapseSlashes(baseFolder + localPath), "");
        return true;
    }
    targetPath = CollapseSlashes(baseFolder + localPath);
    targetFile = Path_ResolveCase(EndsWithSeparator(targetPath) ? targetPath + "/" + fileName : targetPath);
    resultVariable = resultCode;
    startTime = Net_CurrentClock().now();
    bytesPerSecond.store(0);

    const int32_t now = g_Screen.playSeconds;
    if (!isLoopback) {
        for (int i = NET_REQUEST_HISTORY - 1; i > 0; --i) requestTimes[i] = requestTimes[i - 1];
        requestTimes[0] = now;
        for (size_t k = 0; k < std::size(kStartPauseEntry); ++k) {
            // 64 bits: a play time near the int limit must not wrap the test.
            if (int64_t{requestTimes[kStartPauseEntry[k]]} >= int64_t{g_Screen.playSeconds} - 30)
                Net_CurrentClock().wait(kStartPauseMs[k]);
        }
    }
    tempPath = baseFolder + fileName + "_tmp";

    status.store(NET_STATUS_RUNNING);
    errorText1.clear();
    errorText2.clear();
    errorText3.clear();
    resultText.clear();
    failure = NET_FAILURE_SILENT;
    stopRequested.store(false);
    finished.store(false);
    playSeconds.store(g_Screen.playSeconds);
    textLocale = Text_DataLocale();
    proxy = g_Proxy;
    proxyPort = g_ProxyPort;
    Plat_HttpInit();
    // No thread for the worker (the machine gives none): the request ends
    // here as a failed one, its waiter let go; the network is never asked
    // on the main thread, which would hold the game's frames.
    if (!Plat_StartThread(thread, [this] { Net_Worker(*this); }))
        Net_ReportError(Fmt_Format(Msg_Translate("ファイル %s のダウンロードに失敗しました"), fileName.c_str()), url,
                        "");
    return true;
}

void Game_HttpTransfer::Net_ReportError(const std::string& line1, const std::string& line2,
                                        const std::string& line3) {
    if (!line1.empty() || !line2.empty() || !line3.empty()) Err_Report(true, line1, line2, line3);
    FreeBuffer();
    RemoveTempFile(*this);
    status.store(NET_STATUS_FAILED);
    bytesReceived.store(-1);
    totalBytes.store(-1);
    busy = false;
    ReleaseWaiter(*this);
}

void Net_InitState() {
    Game_HttpTransfer& t = g_HttpTransfer;
    if (t.thread.joinable()) {
        t.stopRequested.store(true);
        t.thread.join();
    }
    t.busy = t.isPost = t.memoryOnly = t.waiting = t.convertText = t.isLoopback = t.tempCreated = false;
    t.fileName.clear();
    t.startTime = t.resultVariable = 0;
    t.targetPath.clear();
    t.targetFile.clear();
    t.url.clear();
    t.baseFolder.clear();
    for (int32_t& e : t.requestTimes) e = -100;
    t.tempPath.clear();
    t.postBody.clear();
    t.status.store(NET_STATUS_FAILED);
    t.bytesReceived.store(0);
    t.totalBytes.store(0);
    t.bytesPerSecond.store(0);
    t.elapsedSeconds.store(0);
    t.remainingSeconds.store(0);
    t.stopRequested.store(false);
    t.finished.store(false);
    t.FreeBuffer();
    t.failure = NET_FAILURE_SILENT;
    t.errorText1.clear();
    t.errorText2.clear();
    t.errorText3.clear();
    t.resultText.clear();
    for (int& c : g_HttpStatusCells) c = 0;
    g_HttpStatusCode.store(0);
}

void Net_PollRequest() {
    Game_HttpTransfer& t = g_HttpTransfer;
    t.playSeconds.store(g_Screen.playSeconds, std::memory_order_relaxed);
    CopyCells(t);
    if (!t.busy) return;
    if (!t.finished.load(std::memory_order_acquire)) return;
    if (t.thread.joinable()) t.thread.join();
    if (t.status.load() == NET_STATUS_DONE) {
        if (t.resultVariable > 0) g_Variables.WriteString(t.resultVariable, nullptr, t.resultText);
        t.busy = false;
        ReleaseWaiter(t);
    } else {
        std::string l1, l2, l3;
        FailureLines(t, &l1, &l2, &l3);
        t.Net_ReportError(l1, l2, l3);
    }
}

void Net_AbortRequest() {
    Game_HttpTransfer& t = g_HttpTransfer;
    if (!t.thread.joinable()) return;
    if (t.finished.load(std::memory_order_acquire)) {
        // Ended on its own: the next poll reports it or stores its text. The
        // thread is joined now, so shutdown never leaves one behind.
        t.thread.join();
        return;
    }
    t.stopRequested.store(true);
    Net_CurrentClock().wait(200);
    t.thread.join();
    t.FreeBuffer();
    RemoveTempFile(t);
    t.totalBytes.store(-1);
    t.bytesReceived.store(-1);
    t.status.store(NET_STATUS_FAILED);
    t.busy = false;
    ReleaseWaiter(t);
    Net_CurrentClock().wait(200);
    g_HttpStatusCells[5] = -1;
}

bool Net_IsBusy() { return g_HttpTransfer.busy; }
