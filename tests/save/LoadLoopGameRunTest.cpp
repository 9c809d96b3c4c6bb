// A game whose autorun event saves and loads without a guard, so every load
// starts it again: the player still draws a frame after each load, and the
// system keys and closing the window keep working.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace fs = std::filesystem;

TEST(LoadLoopGameRun, EveryLoadIsFollowedByADrawnFrame) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu));
    MapEventData ev = GameRun_Event("again", 1);  // autorun
    ev.pages[0].commands = {
        Writer_MakeCommand({220, 0, 1}),  // save slot 1
        Writer_MakeCommand({220, 1, 1}),  // and load it: the autorun starts over
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
    // A screenshot (a system key) at frame 10, its notice dismissed, then the
    // window is closed at frame 30.
    const std::string script = dir.Write("input.txt",
                                         "@10 key ScrollLock down\n@11 key ScrollLock up\n"
                                         "@14 key Return down\n@15 key Return up\n@30 quit\n");
    ASSERT_EQ(GameRun_Play(dir, game, 100000, "25", "VORN_INPUT='" + script + "'"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_TRUE(fs::exists(GameRun_FramePath(dir, 25))) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_TRUE(fs::exists(dir.Path() + "/Save/SaveData01.sav"));
    int shots = 0;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        shots += e.path().filename().string().rfind("ScreenShot_", 0) == 0;
    EXPECT_EQ(shots, 1);
}
