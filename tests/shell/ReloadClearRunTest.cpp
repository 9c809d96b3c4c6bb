// The test-play reload (F11) in the running player: its notice is followed by
// a cleared screen before the game shows again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/GameRun.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;

bool AllOneColour(const Surface& s, uint32_t colour) {
    if (s.width == 0) return false;
    for (uint32_t p : s.pixels)
        if (p != colour) return false;
    return true;
}

TEST(ReloadClearRun, TheNoticeIsFollowedByAClearedScreen) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    {
        std::ofstream script(dir.Path() + "/input.txt");
        script << "@5 key F11 down\n@6 key F11 up\n";
    }
    ASSERT_EQ(GameRun_Play(dir, game, 20, "1-20", "VORN_INPUT=input.txt", "Test_Of_Main"), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    // Grass, then the notice (not grass), then one black frame, then grass.
    int notice = -1, cleared = -1;
    for (int f = 1; f <= 20; ++f) {
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, f));
        ASSERT_EQ(s.width, 640) << f;
        if (notice < 0 && s.At(320, 240) != kGrass && !AllOneColour(s, 0xFF000000u)) notice = f;
        if (notice > 0 && cleared < 0 && AllOneColour(s, 0xFF000000u)) cleared = f;
    }
    ASSERT_GT(notice, 0);
    EXPECT_GT(cleared, notice);
    EXPECT_LE(cleared, notice + 2);
    EXPECT_EQ(GameRun_ReadFrame(GameRun_FramePath(dir, 20)).At(320, 240), kGrass);
}

}  // namespace
