#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "data/TempDir.h"
#include "writer/GameFolderWriter.h"

namespace fs = std::filesystem;

namespace {
// Runs the player headless on a game made by our writer with the input
// script; the transcript.
std::string RunPlayer(const TempDir& dir, const std::string& script, const std::string& extraArgs) {
    const std::string game = dir.Path() + "/game/";
    EXPECT_TRUE(Writer_WriteGameFolder(game, Writer_DefaultGameFolder(60)));
    fs::create_directories(dir.Path() + "/write");
    dir.Write("input.txt", script);
    const std::string command = "cd '" + dir.Path() + "' && VORN_HEADLESS=1 VORN_FRAMES=200 LANG=C " +
                                "SDL_AUDIODRIVER=dummy VORN_INPUT='" + dir.Path() + "/input.txt' VORN_WRITE_DIR='" +
                                dir.Path() + "/write' VORN_TRANSCRIPT='" + dir.Path() + "/transcript.txt' " +
                                "timeout 120 '" + std::string(VORN_PLAYER_PATH) + "' -f '" + game + "' " + extraArgs +
                                " > '" + dir.Path() + "/out.txt' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << TempDir::Read(dir.Path() + "/out.txt");
    return TempDir::Read(dir.Path() + "/transcript.txt");
}

std::vector<std::string> LinesStarting(const std::string& transcript, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < transcript.size()) {
        size_t end = transcript.find('\n', at);
        if (end == std::string::npos) end = transcript.size();
        if (transcript.compare(at, prefix.size(), prefix) == 0) lines.push_back(transcript.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}
}  // namespace

// F12 returns to the title, Scroll Lock takes a screenshot into the write
// folder and Enter dismisses its notice; the run then ends at the scripted quit.
TEST(SystemKeysRun, SoftResetAndScreenShotInAHeadlessRun) {
    TempDir dir;
    const std::string transcript = RunPlayer(dir,
                                             "@5 key F12 down\n@6 key F12 up\n@20 key ScrollLock down\n"
                                             "@21 key ScrollLock up\n@30 key Return down\n@31 key Return up\n@40 quit\n",
                                             "");
    int shots = 0;
    for (const auto& e : fs::directory_iterator(dir.Path() + "/write"))
        if (e.path().filename().string().rfind("ScreenShot_", 0) == 0) ++shots;
    EXPECT_EQ(shots, 1) << transcript;
    // Title processing shows its progress steps 2..4 in the title bar: once
    // at start, once more after the soft reset.
    const std::vector<std::string> titles = LinesStarting(transcript, "title ");
    ASSERT_GE(titles.size(), 3u) << transcript;
    EXPECT_EQ(std::count(titles.begin(), titles.end(), titles[2]), 2) << transcript;
    // The screenshot's title, and the title from before it once the notice is gone.
    size_t shot = titles.size();
    for (size_t i = 1; i + 1 < titles.size(); ++i)
        if (titles[i].find("スクリーンショット") != std::string::npos) shot = i;
    ASSERT_LT(shot, titles.size()) << transcript;
    EXPECT_EQ(titles[shot + 1], titles[shot - 1]) << transcript;
}

// In test play F11 alone reloads the game data under its notice; the run goes
// on to the scripted quit without a complaint.
TEST(SystemKeysRun, TestPlayF11ReloadsTheGameData) {
    TempDir dir;
    const std::string transcript = RunPlayer(dir, "@5 key F11 down\n@6 key F11 up\n@20 quit\n", "Test_Of_Main");
    // The notice shows over the game for a moment, then the game's own frame is back.
    std::vector<std::string> hashes;
    for (const std::string& line : LinesStarting(transcript, "frame ")) hashes.push_back(line.substr(line.rfind(' ')));
    ASSERT_EQ(hashes.size(), 20u) << transcript;
    EXPECT_NE(std::count(hashes.begin(), hashes.end(), hashes[0]), 20) << transcript;
    EXPECT_EQ(hashes.back(), hashes[0]) << transcript;
    EXPECT_TRUE(LinesStarting(transcript, "messagebox").empty()) << transcript;
}

// Keys pressed and let go within one frame, as a quick tap on a slow frame
// is: F11 switches to the borderless full-screen window and back, Scroll
// Lock takes a screenshot and Return dismisses its notice, each tap once.
TEST(SystemKeysRun, KeysTappedWithinOneFrameTakeEffectOnce) {
    TempDir dir;
    auto tap = [](int frame, const char* key) {
        const std::string at = "@" + std::to_string(frame) + " key " + key;
        return at + " down\n" + at + " up\n";
    };
    const std::string transcript = RunPlayer(dir,
                                             tap(10, "F11") + tap(20, "F11") + tap(30, "ScrollLock") +
                                                 tap(40, "Return") + tap(50, "ScrollLock") + tap(60, "Return") +
                                                 "@80 quit\n",
                                             "");
    std::vector<std::string> styles;
    for (const std::string& line : LinesStarting(transcript, "mode "))
        styles.push_back(line.substr(line.rfind(' ') + 1));
    // Full screen here is the window without its frame (style 2), then the framed window (7) again.
    EXPECT_EQ(styles, (std::vector<std::string>{"2", "7"})) << transcript;
    int notices = 0;
    for (const std::string& title : LinesStarting(transcript, "title "))
        if (title.find("スクリーンショット") != std::string::npos) ++notices;
    EXPECT_EQ(notices, 2) << transcript;
    // Each notice was dismissed: the run reached its quit with the game's own title back.
    const std::vector<std::string> titles = LinesStarting(transcript, "title ");
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back().find("スクリーンショット"), std::string::npos) << transcript;
}
