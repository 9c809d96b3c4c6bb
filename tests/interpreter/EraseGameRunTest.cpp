// An autorun map event that erases itself runs once in the running player,
// whether the erase fades or not.
#include <gtest/gtest.h>

#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kSelf = 1100000;  // the running map event's self variables

TEST(EraseGameRun, SelfErasingAutorunEventRunsOnce) {
    const int fades[] = {0, 30};
    for (int fade : fades) {
        SCOPED_TRACE("fade " + std::to_string(fade));
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
        ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
        ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));

        // Each run counts itself and shows the picture 40 pixels further right.
        MapEventData ev;
        ev.id = 0;
        ev.name = "cutscene";
        ev.x = 19;
        ev.y = 14;
        ev.pages[0].startKind = 1;  // autorun
        ev.pages[0].commands = {
            Writer_MakeCommand({121, kSelf, kSelf, 1, 0x0008}),
            Writer_MakeCommand({121, kSelf + 1, kSelf, 40, 0x2008}),
            Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, kSelf + 1, 200, 100, 0, 0, 0x646464, 0},
                               {"Picture/blue.png"}),
            Writer_MakeCommand({173, -1, fade}),
            Writer_MakeCommand({0}),
        };
        ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
        ASSERT_EQ(GameRun_Play(dir, game, 70, "60"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 60));
        ASSERT_EQ(s.width, 640);
        EXPECT_EQ(s.At(40, 200), kBlue);
        EXPECT_EQ(s.At(80, 200), kGrass);
        EXPECT_EQ(s.At(39, 200), kGrass);
    }
}

}  // namespace
