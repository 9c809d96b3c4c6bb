// A frame that never ends by itself (a loop of slow saves with no wait) still
// hears the player: SIGTERM to a headless player, and Alt+F4 on its window on
// a virtual X display (desktop.cmake runs the LongFrameWindow cases there),
// end the game in order within moments, after the save that runs, which is
// left whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/BuildPaths.h"
#include "data/GameFiles.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GameData.h"
#include "save/SaveManager.h"
#include "shell/ServiceLinks.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr int32_t Str(int n) { return 3000000 + n; }
constexpr size_t kStringBytes = size_t{8} << 20;

// Ten strings of 8 MiB (one built by doublings, copied nine times), then
// saves into slot 1 in a loop without a wait: the frame never ends.
std::string WriteSaveLoopGame(const TempDir& dir) {
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData saver = GameRun_Event("saver", 1);
    std::vector<EventCommand>& s = saver.pages[0].commands;
    s.clear();
    s.push_back(Writer_MakeCommand({122, Str(1), 0, 0}, {"a"}));
    for (int i = 0; i < 23; ++i) s.push_back(Writer_MakeCommand({122, Str(1), 1 | (1 << 8), Str(1)}, {""}));
    for (int k = 2; k <= 10; ++k) s.push_back(Writer_MakeCommand({122, Str(k), 1, Str(1)}, {""}));
    s.push_back(Writer_MakeCommand({170}, {}, 0));
    s.push_back(Writer_MakeCommand({220, 0, 1}, {}, 1));
    s.push_back(Writer_MakeCommand({498}, {}, 0));
    s.push_back(Writer_MakeCommand({0}));
    EXPECT_TRUE(Writer_WriteGameFolder(game, plan));
    EXPECT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    EXPECT_TRUE(GameRun_WriteMap(game, plan, {saver}));
    return game;
}

std::string SlotPath(const TempDir& dir) { return dir.Path() + "/Save/SaveData01.sav"; }

// The player on `game`, from the test's folder and writing there, its output
// in dir/out.txt; headless, or in a window on the display the test runs on.
pid_t StartPlayer(const TempDir& dir, const std::string& game, bool window) {
    const std::string out = dir.Path() + "/out.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
        ::setenv("VORN_HEADLESS", window ? "0" : "1", 1);
        ::setenv("VORN_WRITE_DIR", dir.Path().c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("VORN_FRAMES");
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr)) ::_exit(126);
        ::execl(VORN_PLAYER_PATH, VORN_PLAYER_PATH, "-f", game.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits until the first save is in place and the next one replaced it: how
// long one save takes (the loop then writes a third); negative when the
// player ended first or the loop did not come.
double WaitForTheLoop(const TempDir& dir, pid_t pid) {
    const auto until = Clock::now() + std::chrono::seconds(300);
    std::error_code ec;
    fs::file_time_type first{};
    Clock::time_point firstSeen{};
    while (Clock::now() < until) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        const fs::file_time_type now = fs::last_write_time(SlotPath(dir), ec);
        if (!ec) {
            if (first == fs::file_time_type{}) {
                first = now;
                firstSeen = Clock::now();
            } else if (now != first) {
                return std::chrono::duration<double>(Clock::now() - firstSeen).count();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

struct Ending {
    int code = -1;        // the exit code; -1 when a signal ended it or it went on
    double seconds = -1;  // from the ask to the end
};

// Waits for the player to end after an ask made at `asked`; kills it after
// `bound` seconds.
Ending WaitForEnd(pid_t pid, Clock::time_point asked, double bound) {
    Ending e;
    const auto until = asked + std::chrono::milliseconds(static_cast<int64_t>(bound * 1000));
    int status = 0;
    while (Clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            e.seconds = std::chrono::duration<double>(Clock::now() - asked).count();
            e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return e;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return e;
}

// The slot loads with the player's own readers, all ten strings whole.
void ExpectSlotLoads(const TempDir& dir) {
    ASSERT_TRUE(fs::exists(SlotPath(dir)));
    for (const auto& entry : fs::directory_iterator(dir.Path() + "/Save"))
        EXPECT_EQ(entry.path().filename(), "SaveData01.sav") << "left behind";
    Shell_LinkServices();
    g_BaseDir = dir.Path() + "/";
    g_DataRoot = dir.Path() + "/game/";
    g_DataDirName = g_DataRoot;
    g_GameData.SetDefaults();
    g_GameData.Text(TXT_TITLE) = "Fixture Game";
    g_SaveManager = Game_SaveManager();
    ASSERT_TRUE(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
    const Game_SaveSnapshot& saved = g_SaveManager.snapshots[Save_BaseFolder() + "Save/SaveData01.sav"];
    for (int k = 1; k <= 10; ++k) {
        ASSERT_GT(saved.variables.strings.size(), static_cast<size_t>(k));
        EXPECT_EQ(saved.variables.strings[static_cast<size_t>(k)].size(), kStringBytes) << k;
    }
    g_SaveManager = Game_SaveManager();
}

// "Within moments": the save that runs when the ask comes is finished
// first, so the bound is two saves' time (what one takes on this machine,
// in this build, now) and a few seconds for the shutdown. A player that does
// not hear the ask never ends: it is killed at four times that.
double EndsWithin(double saveSeconds) { return 2 * saveSeconds + 5; }

TEST(LongFrameRun, SigtermEndsALoopOfSavesInOrder) {
    TempDir dir;
    const std::string game = WriteSaveLoopGame(dir);
    const pid_t pid = StartPlayer(dir, game, false);
    ASSERT_GT(pid, 0);
    const double save = WaitForTheLoop(dir, pid);
    ASSERT_GT(save, 0) << TempDir::Read(dir.Path() + "/out.txt");
    const auto asked = Clock::now();
    ::kill(pid, SIGTERM);
    const Ending e = WaitForEnd(pid, asked, 4 * EndsWithin(save));
    EXPECT_EQ(e.code, 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_GE(e.seconds, 0);
    EXPECT_LT(e.seconds, EndsWithin(save)) << "one save took " << save << " s";
    ExpectSlotLoads(dir);
}

bool OnXvfb() {
    const char* v = std::getenv("VORN_XVFB");
    return v && std::string(v) == "1";
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

TEST(LongFrameWindow, AltF4EndsALoopOfSavesInOrder) {
    if (!OnXvfb()) GTEST_SKIP() << "needs a virtual display (VORN_XVFB=1, desktop.cmake)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    TempDir dir;
    const std::string game = WriteSaveLoopGame(dir);
    const pid_t pid = StartPlayer(dir, game, true);
    ASSERT_GT(pid, 0);
    std::string window;
    for (int i = 0; i < 600 && window.empty(); ++i) {
        window = Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -1");
        while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << TempDir::Read(dir.Path() + "/out.txt");
    const double save = WaitForTheLoop(dir, pid);
    ASSERT_GT(save, 0) << TempDir::Read(dir.Path() + "/out.txt");
    Shell("xdotool windowfocus " + window + " 2>/dev/null");
    const auto asked = Clock::now();
    Shell("xdotool keydown alt+F4 2>/dev/null; sleep 0.1; xdotool keyup alt+F4 2>/dev/null");
    const Ending e = WaitForEnd(pid, asked, 4 * EndsWithin(save));
    EXPECT_EQ(e.code, 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_GE(e.seconds, 0);
    EXPECT_LT(e.seconds, EndsWithin(save)) << "one save took " << save << " s";
    ExpectSlotLoads(dir);
}

}  // namespace
