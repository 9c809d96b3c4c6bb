// The bounds of pictures in the running player: the texts of pictures count
// with the strings, a picture's queue of delayed commands has a bound, and a
// show range past the cap says that nothing was shown.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr int32_t kStr1 = 3000001;
constexpr int32_t kRange = 0x1000000;  // the flag of a range: the last number in argument 15

// Command 150: flags, first number, frames, columns, rows, pattern, opacity,
// x, y, zoom, angle, name variable, tone, delay, last number.
EventCommand Picture(int32_t flags, int32_t first, int32_t x, int32_t y, int32_t delay, int32_t last,
                     const std::string& text) {
    return Writer_MakeCommand({150, flags, first, 0, 1, 1, 1, 255, x, y, 100, 0, 0, 0x646464, delay, last}, {text});
}

EventCommand ShowText(int32_t first, int32_t last, int32_t delay, const std::string& text) {
    return Picture(kRange | (2 << 4), first, 0, 0, delay, last, text);
}

EventCommand MoveDelayed(int32_t number, int32_t delay) { return Picture(1, number, 0, 0, delay, number, ""); }

// The most memory any child process this test waited for held at once.
int64_t ChildPeakBytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return int64_t{usage.ru_maxrss} * 1024;
}

// The error log with its lines ending in LF alone.
std::string LogLines(const TempDir& dir) {
    std::string log = TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    return log;
}

void WriteGame(const std::string& game, GameFolderPlan& plan) {
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/red.png", 20, 20, [](int, int) { return kRed; }));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
}

// A string doubled to 8 MiB, shown as a text on pictures 1..200 with a delay:
// each picture would queue its own copy, 1.6 GB from a small game. The texts
// count with the strings, so the show is refused whole with the report of the
// total; the player stays far below that. A short delayed text still shows
// when its delay has run out, and a delayed move past a picture's bound of
// 64 is not queued, said once.
TEST(PictureBoundsGameRun, DelayedTextsAndQueuesStayBounded) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(Writer_MakeCommand({122, kStr1, 0, 0}, {"ab"}));
    for (int i = 0; i < 22; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    script.push_back(ShowText(1, 200, 100000, "\\s[1]"));
    // The blue picture waits 10 frames; 65 moves queued after it: the last
    // one finds its queue full.
    script.push_back(Picture(kRange, 300, 40, 200, 10, 300, "Picture/blue.png"));
    for (int i = 0; i < 64; ++i) script.push_back(MoveDelayed(300, 100000));
    script.push_back(Picture(kRange, 301, 100, 200, 0, 301, "Picture/red.png"));
    script.push_back(Writer_MakeCommand({180, 100000}));
    WriteGame(game, plan);
    // Each report holds the game until it is confirmed.
    dir.Write("input.txt", "@5 key Z down\n@8 key Z up\n@15 key Z down\n@18 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 60, "60", "VORN_INPUT=input.txt"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    EXPECT_LT(ChildPeakBytes(), int64_t{900} << 20);
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(105, 205), kRed) << "the script did not reach its end";
    EXPECT_EQ(s.At(45, 205), kBlue) << "the delayed show did not run";
    const std::string log = LogLines(dir);
    EXPECT_NE(log.find("268435456"), std::string::npos) << log;
    EXPECT_NE(log.find("1 - 200"), std::string::npos) << log;
    EXPECT_NE(log.find("（1枚に64個、全体で1000000個まで）\n300 - 300\n"), std::string::npos) << log;
}

// A show range of more than 100,000 numbers is warned about as every range
// of 10,000 or more, and then said to have shown nothing; nothing shows.
TEST(PictureBoundsGameRun, RangePastTheCapSaysNothingWasShown) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(Picture(kRange, 0, 40, 200, 0, 100000, "Picture/blue.png"));
    script.push_back(Picture(kRange, 200000, 100, 200, 0, 200000, "Picture/red.png"));
    script.push_back(Writer_MakeCommand({180, 100000}));
    WriteGame(game, plan);
    dir.Write("input.txt", "@5 key Z down\n@8 key Z up\n@15 key Z down\n@18 key Z up\n");
    ASSERT_EQ(GameRun_Play(dir, game, 40, "40", "VORN_INPUT=input.txt"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 40));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(105, 205), kRed) << "the script did not reach its end";
    EXPECT_NE(s.At(45, 205), kBlue) << "a refused range was shown";
    const std::string log = LogLines(dir);
    // The log is in the game's interface language, Japanese here.
    const size_t warned = log.find("10000枚以上のピクチャを同時表示しようとしています！");
    const size_t refused = log.find("100000枚を超える範囲は表示できません。ピクチャは表示されませんでした\n0 - 100000\n");
    EXPECT_NE(warned, std::string::npos) << log;
    EXPECT_NE(refused, std::string::npos) << log;
    EXPECT_LT(warned, refused) << log;
}

}  // namespace
