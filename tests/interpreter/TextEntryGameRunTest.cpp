// The keyboard text entry in the running player: drawn in the game's text
// size, and confirmed by a simulated Enter from another event.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kBlue = 0xFF2040E0u;

// Rows of the box (x0..x1, y0..y1) that hold any pixel other than the ground.
int RowsWithInk(const Surface& s, int x0, int x1, int y0, int y1) {
    int rows = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (s.At(x, y) != kBlack) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST(TextEntryGameRun, DrawnInTheTextSizeAndConfirmedBySimulatedEnter) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.textPalette = true;
    // The entry at (100, 100) in a 24-pixel text; after it closes, a picture.
    plan.parallelScript = {
        Writer_MakeCommand({121, 9000040, 100, 0, 0x4}),
        Writer_MakeCommand({121, 9000041, 100, 0, 0x4}),
        Writer_MakeCommand({121, 9000008, 24, 0, 0x4}),
        Writer_MakeCommand({122, 3000001, 0x0003, 20}),
        Writer_MakeCommand({150, 0, 1, 0, 1, 1, 1, 255, 400, 300, 100, 0, 0, 0x646464, 0}, {"Picture/blue.png"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kBlack));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    // Another event presses Enter by script after 40 frames.
    MapEventData ev = GameRun_Event("presser", 2);
    ev.pages[0].commands = {Writer_MakeCommand({180, 40}), Writer_MakeCommand({125, 0x10000000, 128}),
                            Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));
    {
        std::ofstream script(dir.Path() + "/input.txt");
        script << "@5 text \"WWWWHHHH\"\n";
    }
    ASSERT_EQ(GameRun_Play(dir, game, 60, "20,55", "VORN_INPUT=input.txt"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");

    // Capitals of a 24-pixel font stand well over 12 rows; a 10-pixel font's
    // do not reach 10.
    const std::string open = GameRun_FramePath(dir, 20);
    GameRun_KeepFrame(open);
    const Surface s = GameRun_ReadFrame(open);
    ASSERT_EQ(s.width, 640);
    EXPECT_GE(RowsWithInk(s, 100, 400, 90, 160), 14);
    EXPECT_EQ(s.At(405, 305), kBlack);
    // Confirmed: the script went on and showed the picture.
    EXPECT_EQ(GameRun_ReadFrame(GameRun_FramePath(dir, 55)).At(405, 305), kBlue);
}

}  // namespace
