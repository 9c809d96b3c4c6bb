// The touch mode of the key-input command in the running player: scripted
// fingers move pictures that a parallel event places where they touch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kVar = 1100000;  // the running map event's self variable 0

// Touch point `index`: x into variable vx, y into vy, then the picture shown
// with its top left there.
std::vector<EventCommand> FollowTouch(int32_t index, int32_t vx, int32_t vy, int32_t picture,
                                      const std::string& image) {
    return {
        Writer_MakeCommand({123, kVar + vx, 0x600 | 1, index}),
        Writer_MakeCommand({123, kVar + vy, 0x600 | 2, index}),
        Writer_MakeCommand({150, 0, picture, 0, 1, 1, 1, 255, kVar + vx, kVar + vy, 100, 0, 0, 0x646464, 0}, {image}),
    };
}

TEST(TouchGameRun, FingersPlacePicturesAndAMouseIsNoFinger) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/red.png", 20, 20, [](int, int) { return kRed; }));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));

    MapEventData ev;
    ev.id = 0;
    ev.name = "fingers";
    ev.x = 19;
    ev.y = 14;
    ev.pages[0].startKind = 2;  // parallel: every frame
    std::vector<EventCommand> commands = FollowTouch(0, 0, 1, 1, "Picture/red.png");
    for (EventCommand& c : FollowTouch(1, 2, 3, 2, "Picture/blue.png")) commands.push_back(std::move(c));
    commands.push_back(Writer_MakeCommand({0}));
    ev.pages[0].commands = commands;
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    // Two fingers; the first lifts, and the mouse presses where no finger is.
    {
        std::ofstream script(dir.Path() + "/input.txt");
        script << "@10 touch 5 down 400 300\n@11 touch -8 down 100 200\n"
                  "@25 touch 5 up\n@25 mouse 500 100\n@26 button left down\n";
    }
    ASSERT_EQ(GameRun_Play(dir, game, 40, "5,20,35", "VORN_INPUT=input.txt"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, 20));

    // No finger: both points read -1, both pictures at (-1, -1).
    Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 5));
    ASSERT_EQ(s.width, 640);
    EXPECT_EQ(s.At(0, 0), kBlue);
    EXPECT_EQ(s.At(18, 18), kBlue);
    EXPECT_EQ(s.At(19, 19), kGrass);
    // Two fingers: the red picture at the first, the blue at the second.
    s = GameRun_ReadFrame(GameRun_FramePath(dir, 20));
    EXPECT_EQ(s.At(400, 300), kRed);
    EXPECT_EQ(s.At(419, 319), kRed);
    EXPECT_EQ(s.At(399, 300), kGrass);
    EXPECT_EQ(s.At(100, 200), kBlue);
    EXPECT_EQ(s.At(5, 5), kGrass);
    // The first finger lifted: the second is point 0 now, point 1 is gone,
    // and the mouse pressed at (500, 100) is no touch point.
    s = GameRun_ReadFrame(GameRun_FramePath(dir, 35));
    EXPECT_EQ(s.At(100, 200), kRed);
    EXPECT_EQ(s.At(400, 300), kGrass);
    EXPECT_EQ(s.At(500, 100), kGrass);
    EXPECT_EQ(s.At(5, 5), kBlue);
}

}  // namespace
