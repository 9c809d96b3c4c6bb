#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class Game_Interpreter;

// The one HTTP transfer that event scripts may run at a time. The HTTP command
// starts it on the main thread (Net_StartRequest); a worker thread does the
// network work (Net_Worker); the frame loop polls it every frame and a soft
// reset, a script or shutdown can abort it (Net_PollRequest, Net_AbortRequest).
//
// The worker and the main thread share the record. While a worker runs they
// share only the atomics below (progress figures, the stop request, the
// finished flag, the last status code); every other field is written by the
// start before the thread exists, or read by the main thread after join().

inline constexpr int32_t NET_STATUS_RUNNING = 0;
inline constexpr int32_t NET_STATUS_DONE = 1;
inline constexpr int32_t NET_STATUS_FAILED = -1;
// The total shown while a response announces no length; also the most body
// bytes a transfer keeps in memory, or takes without an announced length.
inline constexpr int32_t NET_LENGTH_UNKNOWN = 100000000;
inline constexpr size_t NET_BODY_CAP = 100000000;
// A download that goes only to its file takes the length it announces, up to
// what the 32-bit length field holds.
inline constexpr int64_t NET_ANNOUNCED_MAX = INT32_MAX;
inline constexpr int NET_REQUEST_HISTORY = 7;
// Longest file name a URL may give.
inline constexpr size_t NET_FILE_NAME_MAX = 255;
// Attempts at a free temporary name (the plain one, then 1, 2, ...).
inline constexpr int NET_TEMP_ATTEMPTS = 100;

// What the worker's failure report says; turned into text on the main thread,
// since the catalogue is not shared between threads.
enum NetFailureText {
    NET_FAILURE_SILENT,          // the script learns of it from the status cell
    NET_FAILURE_TEMP_FILE,       // no temporary file could be made or written
    NET_FAILURE_INTERRUPTED,     // the body grew past what a transfer may keep
    NET_FAILURE_COPY,            // the target could not be written
    NET_FAILURE_QUOTA,           // the game would write more than it may (data/WriteQuota.h)
};

class Game_HttpTransfer {
public:
    // Main thread: a request is accepted and not finished yet.
    bool busy = false;
    // Request fields, written by the start before the worker runs.
    bool isPost = false;
    std::string fileName;
    bool memoryOnly = false;
    int32_t startTime = 0;
    int32_t resultVariable = 0;
    std::string targetPath;
    std::string url;
    std::string baseFolder;
    // The calling interpreter waits for the transfer. The interpreter itself is
    // found through Interp_TransferWaiter, which follows it when it is copied or
    // moved and forgets it when it goes away.
    bool waiting = false;
    int32_t requestTimes[NET_REQUEST_HISTORY] = {-100, -100, -100, -100, -100, -100, -100};
    std::string tempPath;  // the worker may append an attempt number
    // The file the body goes to: targetPath, with fileName when it names a
    // folder, spelled as the disk has it (resolved on the main thread).
    std::string targetFile;
    std::string postBody;
    bool convertText = false;
    bool isLoopback = false;
    // Copies taken on the main thread, so the worker reads no global that
    // scripts or title processing may change under it.
    std::string textLocale;
    std::string proxy;
    std::string proxyPort;

    // Shared with the worker while it runs.
    std::atomic<int32_t> status{NET_STATUS_FAILED};
    std::atomic<int32_t> bytesReceived{0};
    std::atomic<int32_t> totalBytes{0};
    std::atomic<int32_t> bytesPerSecond{0};
    std::atomic<int32_t> elapsedSeconds{0};
    std::atomic<int32_t> remainingSeconds{0};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> finished{false};
    // g_PlaySeconds as the main thread last saw it (the worker's end pause).
    std::atomic<int32_t> playSeconds{0};

    // Worker fields, read by the main thread after join().
    std::vector<char> receiveBuffer;
    bool tempCreated = false;  // the file at tempPath is ours to remove
    NetFailureText failure = NET_FAILURE_SILENT;
    std::string errorText1, errorText2, errorText3;
    std::string resultText;

    std::thread thread;

    Game_HttpTransfer() = default;
    Game_HttpTransfer(const Game_HttpTransfer&) = delete;
    Game_HttpTransfer& operator=(const Game_HttpTransfer&) = delete;
    // Shutdown has aborted any transfer; a worker still left is stopped and
    // joined, since a joinable thread may not be destroyed.
    ~Game_HttpTransfer();

    // Starts a request; false only while a transfer is still running (nothing
    // changes then). A refused request is reported and cleaned up here, and
    // gives true like a started one.
    // A waiter is held (its waitTransfer 1) until the transfer ends.
    bool Net_StartRequest(const std::string& address, const std::string& localPath, bool memoryOnlyFlag,
                          int32_t resultCode, Game_Interpreter* waiter, bool post, const std::string& body,
                          bool convert);
    // Reports the lines when any is not empty, then ends the transfer as a
    // failed one: buffer, temporary file, status -1, busy cleared, waiter released.
    void Net_ReportError(const std::string& line1, const std::string& line2, const std::string& line3);
    void FreeBuffer();
};

extern Game_HttpTransfer g_HttpTransfer;

// System variables 43..48: bytes received, total (-1 unknown), bytes a second,
// seconds connected, seconds left, status (-1 failed, 0 running, 1 done).
// Main thread only; the poll copies them from the record every frame.
extern int g_HttpStatusCells[6];
// The HTTP status code of the latest request (-1 from the session's start
// until an answer); the poll hands it to system variable 51.
extern std::atomic<int32_t> g_HttpStatusCode;

// The record's initial values, before start-up (and between tests).
void Net_InitState();
// Every frame: copies the progress and finishes an ended transfer.
void Net_PollRequest();
// Stops a running transfer; safe at any time and more than once.
void Net_AbortRequest();
bool Net_IsBusy();

// The worker's body; the thread runs it on g_HttpTransfer.
void Net_Worker(Game_HttpTransfer& t);

// Whether a URL is one of the loopback forms that skip the request throttle
// ("http://localhost:", "https://localhost:", "http://localhost/",
// "https://localhost/", byte for byte).
bool Net_IsLoopbackUrl(const std::string& url);
// The file name a URL gives; empty when it gives none or one that may not be
// used as a file name ("." and "..", a '\', a NUL, over NET_FILE_NAME_MAX bytes).
std::string Net_FileNameFromUrl(const std::string& url);
// The content type and body a POST sends: a type between "<<CONTENT>>" and
// "<<CONTENT_END>>" replaces the default, and everything up to the end marker
// leaves the body. A type holding CR, LF or NUL is refused for the default.
void Net_SplitPostBody(const std::string& postBody, std::string* contentType, std::string* body);

// The clock and pauses of the transfer; tests put a fake in. Both functions
// must be callable from any thread. Null restores the kit's clock.
struct Net_Clock {
    int (*now)() = nullptr;
    void (*wait)(int ms) = nullptr;
};
void Net_SetClock(const Net_Clock* clock);
// The most body bytes a transfer keeps (NET_BODY_CAP unless a test lowers it).
void Net_SetBodyCap(size_t bytes);
// The platform's time-outs, in seconds (60 and 60 unless a test shortens them).
void Net_SetTimeouts(int connectSeconds, int lowSpeedSeconds);
