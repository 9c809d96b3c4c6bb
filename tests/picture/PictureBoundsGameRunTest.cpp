// The bounds of pictures in the running player: the texts of pictures count
// with the strings, the delayed commands of all pictures together have a
// bound that one picture's long queue never meets, and a show range past the
// cap says that nothing was shown.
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

EventCommand MoveDelayed(int32_t number, int32_t x, int32_t y, int32_t delay) {
    return Picture(1, number, x, y, delay, number, "");
}

// Command 150's erase over first..last: frames, delay, then the last number.
EventCommand EraseDelayed(int32_t first, int32_t last, int32_t delay) {
    return Writer_MakeCommand({150, kRange | 2, first, 0, delay, 0, last});
}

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

// Command 150's cancel of the delayed commands of first..last.
EventCommand CancelDelayed(int32_t first, int32_t last) { return Writer_MakeCommand({150, kRange | 3, first, last}); }

// A string doubled to 8 MiB, shown as a text on pictures 1..200 with a delay:
// each picture would queue its own copy, 1.6 GB from a small game. The texts
// count with the strings, so the show is refused whole with the report of the
// total; the player stays far below that. A short delayed text still shows
// when its delay has run out. Delayed commands fill all pictures' total of
// 1,000,000: the erase that passes it queues what fits and says once that
// the rest is not queued. A cancel of them makes room at once: a delayed
// show in the same frame is queued and shows.
TEST(PictureBoundsGameRun, DelayedTextsAndQueuesStayBounded) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(Writer_MakeCommand({122, kStr1, 0, 0}, {"ab"}));
    for (int i = 0; i < 22; ++i) script.push_back(Writer_MakeCommand({122, kStr1, 1 | (1 << 8), kStr1}, {""}));
    script.push_back(ShowText(1, 200, 100000, "\\s[1]"));
    // The blue picture waits 10 frames. Then 9,999 pictures each take 100
    // delayed commands (a text show and 99 erases): 999,901 wait in all. The
    // next erase over them queues 99 and refuses the other 9,900.
    script.push_back(Picture(kRange, 300, 40, 200, 10, 300, "Picture/blue.png"));
    script.push_back(ShowText(1, 9999, 100000, ""));
    for (int i = 0; i < 100; ++i) script.push_back(EraseDelayed(1, 9999, 100000));
    script.push_back(CancelDelayed(1, 299));  // the blue picture keeps its queue
    script.push_back(CancelDelayed(301, 9999));
    script.push_back(Picture(kRange, 302, 160, 200, 5, 302, "Picture/blue.png"));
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
    EXPECT_EQ(s.At(165, 205), kBlue) << "the show delayed after the cancel did not run";
    const std::string log = LogLines(dir);
    EXPECT_NE(log.find("268435456"), std::string::npos) << log;
    EXPECT_NE(log.find("1 - 200"), std::string::npos) << log;
    const std::string full = "（全体で1000000個まで）\n";
    const size_t at = log.find(full);
    EXPECT_NE(log.find(full + "1 - 9999\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(full, at + 1), std::string::npos) << "reported more than once:\n" << log;
    EXPECT_EQ(log.find("1枚に"), std::string::npos) << log;
}

// A picture trails another by 200 frames: every frame the script moves the
// blue picture one step and gives the red one the same move with a delay of
// 200, so 200 moves wait in the red picture's queue. Each runs 200 frames
// after it was queued: the red picture shows where the blue one was 200
// frames before, ends where the blue one ended, and nothing is reported.
TEST(PictureBoundsGameRun, APictureTrailsAnotherByTwoHundredFrames) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    std::vector<EventCommand>& script = plan.parallelScript;
    script.push_back(Picture(kRange, 1, 0, 100, 0, 1, "Picture/blue.png"));
    script.push_back(Picture(kRange, 2, 0, 300, 0, 2, "Picture/red.png"));
    for (int i = 1; i <= 250; ++i) {
        script.push_back(MoveDelayed(1, 2 * i, 100, 0));
        script.push_back(MoveDelayed(2, 2 * i, 300, 200));
        script.push_back(Writer_MakeCommand({180, 1}));
    }
    script.push_back(Writer_MakeCommand({180, 100000}));
    WriteGame(game, plan);
    ASSERT_EQ(GameRun_Play(dir, game, 520, "100,150,300,520"), 0) << TempDir::Read(dir.Path() + "/out.txt");

    // The left edge of the first pixel of this colour on row y, or -1.
    auto leftEdge = [](const Surface& s, int y, uint32_t colour) {
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y) == colour) return x;
        return -1;
    };
    const Surface at100 = GameRun_ReadFrame(GameRun_FramePath(dir, 100));
    const Surface at150 = GameRun_ReadFrame(GameRun_FramePath(dir, 150));
    const Surface at300 = GameRun_ReadFrame(GameRun_FramePath(dir, 300));
    const Surface at520 = GameRun_ReadFrame(GameRun_FramePath(dir, 520));
    for (const Surface* s : {&at100, &at150, &at300, &at520}) ASSERT_EQ(s->width, 640);
    // Still moving at frame 100; at 150 the red one waits where it was shown.
    const int blueAt100 = leftEdge(at100, 105, kBlue);
    EXPECT_GT(blueAt100, 100);
    EXPECT_LT(blueAt100, 480);
    EXPECT_EQ(leftEdge(at150, 305, kRed), 0);
    EXPECT_EQ(leftEdge(at300, 305, kRed), blueAt100);
    EXPECT_EQ(leftEdge(at520, 105, kBlue), 500);
    EXPECT_EQ(leftEdge(at520, 305, kRed), 500);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt")) << LogLines(dir);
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
