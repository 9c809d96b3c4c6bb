// The variable operation+ asks which event stands on a tile while the first
// of two events there fades out by its own erase: the running player names
// the second one.
#include <gtest/gtest.h>

#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kCommonSelf = 1600000;  // the running common event's self variable 0

TEST(PositionEventGameRun, AnEventFadingOutIsNoLongerOnItsTile) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    // After 20 frames: the id of the event on tile (19, 14), then a picture
    // at that many pixels from the left (-1 none, 0 the fading event, 1 the
    // one behind it).
    plan.parallelScript = {
        Writer_MakeCommand({180, 20}),
        Writer_MakeCommand({124, kCommonSelf, (2 << 12) | (1 << 16), 19, 14}),
        Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, kCommonSelf, 200, 100, 0, 0, 0x646464, 0},
                           {"Picture/blue.png"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    // Event 0 erases itself over 60 frames from the first frame on; event 1
    // stands on the same tile and does nothing.
    MapEventData fading = GameRun_Event("fading", 1);
    fading.pages[0].commands = {Writer_MakeCommand({173, -1, 60}), Writer_MakeCommand({0})};
    MapEventData behind = GameRun_Event("behind", 0);
    behind.id = 1;
    behind.pages[0].commands = {Writer_MakeCommand({0})};
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {fading, behind}));

    ASSERT_EQ(GameRun_Play(dir, game, 40, "35"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const std::string frame = GameRun_FramePath(dir, 35);
    GameRun_KeepFrame(frame);
    const Surface s = GameRun_ReadFrame(frame);
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(0, 205), kGrass);
    EXPECT_EQ(s.At(1, 205), kBlue);
    EXPECT_EQ(s.At(20, 205), kBlue);
    EXPECT_EQ(s.At(21, 205), kGrass);
}

}  // namespace
