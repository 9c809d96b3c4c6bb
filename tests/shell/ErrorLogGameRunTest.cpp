// The error log in the running player: a report carrying a name of megabytes
// is logged cut to its start, while the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/FileHelpers.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr int32_t kStr1 = 3000001;

std::vector<std::string> Lines(std::string log) {
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < log.size()) {
        size_t end = log.find('\n', from);
        if (end == std::string::npos) end = log.size();
        lines.push_back(log.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

}  // namespace

// A save into a slot named "../a" a million times over (4 MiB), three times: each is refused with
// a report whose name line is logged cut to its start, and the game goes on.
// (That the log stops at its bound is the log's own test: a run starts it
// afresh, and a game run would need thousands of reports to reach it.)
TEST(ErrorLogGameRun, LongLinesAreLoggedCutAndTheGameGoesOn) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(Writer_MakeCommand({122, kStr1, 0, 0}, {"../a"}));
    for (int i = 0; i < 20; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    for (int i = 0; i < 3; ++i) script.push_back(Writer_MakeCommand({220, 0, kStr1}));
    script.push_back(GameRun_ShowPicture(1, 100, 100, "Picture/red.png"));
    script.push_back(Writer_MakeCommand({180, 100000}));
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/red.png", 20, 20, [](int, int) { return kRed; }));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    dir.Write("input.txt", "@10 key Z down\n@13 key Z up\n@20 key Z down\n@23 key Z up\n@30 key Z down\n@33 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 60, "60", "VORN_INPUT=input.txt"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    const std::vector<std::string> lines = Lines(TempDir::Read(dir.Path() + "/Game_ErrorLog.txt"));
    std::string name;
    while (name.size() < ERROR_LOG_LINE_BYTES) name += "../a";
    const std::string cut = name.substr(0, ERROR_LOG_LINE_BYTES - 3) + "...";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), cut), 3);
    for (const std::string& line : lines) EXPECT_LE(line.size(), ERROR_LOG_LINE_BYTES) << line;

    const Surface frame = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
    ASSERT_EQ(frame.width, 640);
    EXPECT_EQ(frame.At(110, 110), kRed) << "the game did not go on";
}
