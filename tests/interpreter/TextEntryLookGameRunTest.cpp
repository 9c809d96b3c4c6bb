// How the keyboard text entry looks in the running player: its text size is
// the game's, times the pixel scale of a 320 x 240 game, and its smoothing
// follows system variable 42 from frame to frame (1 smoothed, 2 edged only).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "gamedata/GameData.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// The box of the drawing surface the entry at game (10, 10) takes.
constexpr int kX0 = 10, kX1 = 400, kY0 = 10, kY1 = 90;

int RowsWithInk(const Surface& s) {
    int rows = 0;
    for (int y = kY0; y <= kY1; ++y) {
        for (int x = kX0; x <= kX1; ++x) {
            if (s.At(x, y) != kBlack) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

size_t Colours(const Surface& s) {
    std::set<uint32_t> seen;
    for (int y = kY0; y <= kY1; ++y)
        for (int x = kX0; x <= kX1; ++x) seen.insert(s.At(x, y));
    return seen.size();
}

TEST(TextEntryLookGameRun, SizeFollowsThePixelScaleAndSmoothingTheScript) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_CUSTOM_SCREEN] = 1;
    plan.gameDat.values[VAL_SCREEN_WIDTH] = 320;
    plan.gameDat.values[VAL_SCREEN_HEIGHT] = 240;
    plan.textPalette = true;
    // The entry at game (10, 10) in a 12-pixel text, smoothed; after 30
    // frames another event switches it to edged without smoothing.
    plan.parallelScript = {
        Writer_MakeCommand({121, 9000040, 10, 0, 0x4}),
        Writer_MakeCommand({121, 9000041, 10, 0, 0x4}),
        Writer_MakeCommand({121, 9000008, 12, 0, 0x4}),
        Writer_MakeCommand({121, 9000042, 1, 0, 0x4}),
        Writer_MakeCommand({122, 3000001, 0x0003, 20}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kBlack));
    MapEventData ev = GameRun_Event("switcher", 2);
    ev.pages[0].commands = {Writer_MakeCommand({180, 30}), Writer_MakeCommand({121, 9000042, 2, 0, 0x4}),
                            Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
    {
        std::ofstream script(dir.Path() + "/input.txt");
        script << "@5 text \"WWWWHHHH\"\n";
    }
    ASSERT_EQ(GameRun_Play(dir, game, 50, "20,45", "VORN_INPUT=input.txt"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");

    const std::string smoothed = GameRun_FramePath(dir, 20);
    GameRun_KeepFrame(smoothed);
    const Surface s = GameRun_ReadFrame(smoothed);
    ASSERT_EQ(s.width, 640);
    // Capitals of a 24-pixel font (12 at twice the size) stand well over 14
    // rows; those of a 12-pixel font do not reach 10.
    EXPECT_GE(RowsWithInk(s), 14);
    // Smoothed: the letters' edges in many shades of the text colour.
    EXPECT_GT(Colours(s), 4u);

    // Edged, not smoothed: the text colour and the black of the edge and
    // the ground, nothing between.
    const Surface e = GameRun_ReadFrame(GameRun_FramePath(dir, 45));
    ASSERT_EQ(e.width, 640);
    EXPECT_GE(RowsWithInk(e), 14);
    EXPECT_EQ(Colours(e), 2u);
}

}  // namespace
