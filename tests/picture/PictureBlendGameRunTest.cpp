// A picture shown by a script with the multiplicative blend at half opacity,
// in the running player: the opacity mixes the source with white before it
// multiplies the ground, and a transparent pixel leaves the ground alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;  // 60, 154, 60

TEST(PictureBlendGameRun, MultiplyAtHalfOpacityMixesTheSourceWithWhiteFirst) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    // Blend 3 (bits 8 to 11 of the flags), opacity 128, at (100, 100).
    plan.parallelScript = {
        Writer_MakeCommand({150, 3 << 8, 1, 0, 1, 1, 1, 128, 100, 100, 100, 0, 0, 0x646464, 0}, {"Picture/half.png"}),
        Writer_MakeCommand({180, 100000}),
    };
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    // 40 x 20: the left half grey 60, opaque; the right half transparent.
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/half.png", 40, 20,
                                   [](int x, int) { return x < 20 ? 0xFF3C3C3Cu : 0x00000000u; }));
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {}));
    ASSERT_EQ(GameRun_Play(dir, game, 10, "8"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const std::string frame = GameRun_FramePath(dir, 8);
    GameRun_KeepFrame(frame);
    const Surface s = GameRun_ReadFrame(frame);
    ASSERT_EQ(s.width, 640);

    // Factor 60 x 128 / 255 + 255 x 127 / 255 = 157.1 a channel: red and
    // blue 60 x 157.1 / 255 = 37, green 154 x 157.1 / 255 = 94.9. (A plain
    // multiply would give 14 and 36.)
    const uint32_t got = s.At(105, 105);
    const int want[3] = {37, 95, 37};
    for (int c = 0; c < 3; ++c) {
        const int channel = static_cast<int>((got >> (16 - 8 * c)) & 0xFF);
        EXPECT_LE(std::abs(channel - want[c]), 2) << "channel " << c << " of " << std::hex << got;
    }
    EXPECT_EQ(s.At(130, 105), kGrass);  // the transparent half
    EXPECT_EQ(s.At(99, 105), kGrass);
}

}  // namespace
