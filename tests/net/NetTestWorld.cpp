/*
 * Provides the fixture for the network transfer tests: a fake clock whose waits return at once but
 * advance its time and log each pause with whether it ran on the main thread, a sink that gathers
 * error report text into groups of lines, and a fresh game state. SetUp installs the clock, the
 * sink and the globals. TearDown settles any transfer and restores the working directory and proxy
 * settings. The pause log is shared between threads and guarded by one mutex.
 */
#include "NetTestWorld.h"

#include <array>
#include <chrono>
#include <filesystem>

#include "catalog/MessageCatalog.h"
#include "interpreter/GameVariables.h"
#include "picture/GameScreen.h"
#include "platform/PlatHttp.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace {

std::mutex g_PauseMutex;
std::vector<std::pair<bool, int>> g_Pauses;  // (on the main thread, ms)
// Fake time starts at 5000 and moves only through FakeWait, so timeouts pass without real
// sleeping.
std::atomic<int> g_FakeNow{5000};
std::thread::id g_MainThread;

int FakeNow() { return g_FakeNow.load(); }
// Takes the mutex because the worker thread pauses too; the thread flag lets MainPauses and
// WorkerPauses split the totals.
void FakeWait(int ms) {
    std::lock_guard<std::mutex> lock(g_PauseMutex);
    g_Pauses.emplace_back(std::this_thread::get_id() == g_MainThread, ms);
    g_FakeNow += ms;
}
const Net_Clock kFakeClock{FakeNow, FakeWait};

std::vector<std::vector<std::string>>* g_Reports = nullptr;
// Starts at 3 so the very first line opens a new report.
int g_LineInReport = 3;
void RecordLine(int, int y, const std::string& text) {
    if (!g_Reports) return;
    // A line at y 200, or a fourth line, opens a new report: lines at y 200, 220, 240 and 260 give
    // one report of three lines and then one of a single line.
    if (y == 200 || g_LineInReport >= 3) {
        g_Reports->emplace_back();
        g_LineInReport = 0;
    }
    g_Reports->back().push_back(text);
    ++g_LineInReport;
}
ErrReportEnv MakeEnv() {
    ErrReportEnv env;
    env.drawText = RecordLine;
    return env;
}
const ErrReportEnv g_Env = MakeEnv();

int SumPauses(bool main) {
    std::lock_guard<std::mutex> lock(g_PauseMutex);
    int sum = 0;
    for (const auto& [onMain, ms] : g_Pauses)
        if (onMain == main) sum += ms;
    return sum;
}

}  // namespace

void NetWorld::SetUp() {
    savedCwd_ = std::filesystem::current_path().string();
    // The previous directory is saved first so TearDown can return to it.
    std::filesystem::current_path(dir.Path());  // the error log lands here
    // Must be set before the clock is installed, or FakeWait would misfile early pauses.
    g_MainThread = std::this_thread::get_id();
    ClearPauses();
    Net_SetClock(&kFakeClock);
    Net_SetTimeouts(60, 60);
    Net_InitState();
    g_BaseDir = Base();
    g_TestPlay = 0;
    g_EnglishUi = 0;
    g_Screen.playSeconds = 1000;
    // Both proxy values are saved here and put back in TearDown.
    savedProxy_ = g_Proxy;
    savedPort_ = g_ProxyPort;
    g_Proxy = "NO";
    g_ProxyPort = "";
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(20);
    g_Variables = Game_Variables(2, sizes);
    g_Reports = &reports;
    // Reset so that each test's first report line starts a report of its own.
    g_LineInReport = 3;
    Err_SetEnv(&g_Env);
    Plat_HttpSetCaFile("");
}

void NetWorld::TearDown() {
    // Any running transfer is aborted and polled once before the state is reset and the fake clock
    // removed.
    Net_AbortRequest();
    Net_PollRequest();
    Net_InitState();
    Net_SetClock(nullptr);
    Net_SetTimeouts(60, 60);
    Net_SetBodyCap(NET_BODY_CAP);
    Err_SetEnv(nullptr);
    g_Reports = nullptr;
    g_Proxy = savedProxy_;
    g_ProxyPort = savedPort_;
    Plat_HttpSetCaFile("");
    std::filesystem::current_path(savedCwd_);
}

// Sleeps really, in 5 ms steps, so the default 15000 gives at most 3000 polls; returns false if
// the transfer is still busy then.
bool NetWorld::PollUntilIdle(int maxMs) {
    for (int waited = 0; waited < maxMs; waited += 5) {
        Net_PollRequest();
        if (!Net_IsBusy()) {
            Net_PollRequest();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string NetWorld::StrVar(int n) const { return g_Variables.ReadString(StrCode(n)); }

int NetWorld::MainPauses() const { return SumPauses(true); }
int NetWorld::WorkerPauses() const { return SumPauses(false); }

void NetWorld::ClearPauses() {
    std::lock_guard<std::mutex> lock(g_PauseMutex);
    g_Pauses.clear();
}
