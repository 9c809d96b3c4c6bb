// Two picture moves in one frame of the running player, at 60, 30 and 20
// frames a second: the second starts from where the first has the picture
// one update on, an update standing for one, two or three sixtieths.
#include <gtest/gtest.h>

#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t K = -1000000;           // keeps the value
constexpr int32_t kKeepTone = 0x1000000;  // keeps the tone
constexpr int32_t kMove = 1 | (15 << 8);  // a move that keeps the blend
constexpr int32_t kRelative = 1 << 16;

TEST(PictureMoveFrameRateGameRun, ASecondMoveStartsOneUpdateIntoTheFirst) {
    // The first move: 0 -> 120 in 60 sixtieths. The second, relative (0, 0),
    // holds the picture where it starts: 120 x (1 - (60 - F) / 60) = 2 F.
    const struct {
        int fps;
        int x;
    } cases[] = {{60, 2}, {30, 4}, {20, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(c.fps);
        plan.parallelScript = {
            Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, 0, 100, 100, 0, 0, 0x646464, 0}, {"Picture/blue.png"}),
            Writer_MakeCommand({150, kMove, 1, 60, 1, 1, K, K, 120, 100, K, K, 0, kKeepTone, 0}, {""}),
            Writer_MakeCommand({150, kMove | kRelative, 1, 1000, 1, 1, K, K, 0, 0, K, K, 0, kKeepTone, 0}, {""}),
            Writer_MakeCommand({180, 100000}),
        };
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
        ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
        ASSERT_EQ(GameRun_Play(dir, game, 12, "10"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const std::string frame = GameRun_FramePath(dir, 10);
        GameRun_KeepFrame(frame);
        const Surface s = GameRun_ReadFrame(frame);
        ASSERT_EQ(s.width, 640);
        EXPECT_EQ(s.At(c.x - 1, 105), kGrass);
        EXPECT_EQ(s.At(c.x, 105), kBlue);
        EXPECT_EQ(s.At(c.x + 19, 105), kBlue);
        EXPECT_EQ(s.At(c.x + 20, 105), kGrass);
    }
}

}  // namespace
