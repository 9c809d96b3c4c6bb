// A move given while another is under way starts from where the picture shows
// now; at 30 and 20 frames a second every update, and the new move itself,
// stands for two or three sixtieths.
#include <gtest/gtest.h>

#include "PictureDrawWorld.h"

namespace {

constexpr int32_t K = PICTURE_KEEP;
constexpr int32_t kNeutral = 0x646464;

class PictureMoveRestartTest : public PictureDrawWorld {};

TEST_F(PictureMoveRestartTest, ASecondMoveStepsByTheFrameFactor) {
    WriteImage("w.png", 4, 4, [](int, int) { return 0xFFFFFFu; });
    // A move of 120 pixels in 60 sixtieths, ten updates, then a second move:
    // frames left = 60 - 10 F - F, start = 120 - 120 x left / 60.
    const struct {
        int factor;
        double startX;
    } cases[] = {
        {1, 120.0 - 120.0 * 49 / 60},  // 22
        {2, 120.0 - 120.0 * 38 / 60},  // 44
        {3, 120.0 - 120.0 * 27 / 60},  // 66
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        g_FramesPerUpdate = c.factor;
        g_Pictures.Clear(false);
        Picture_ShowRange(1, 1, "w.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, false, false);
        ASSERT_NE(Picture_Find(1), nullptr);
        Picture_Find(1)->Move(120, 0, K, K, 15, 60, K, K, K, PICTURE_KEEP_TONE_BIT, 0, false);
        for (int i = 0; i < 10; ++i) Picture_UpdateAll();
        Game_Picture* p = Picture_Find(1);
        p->Move(0, 0, K, K, 15, 30, K, K, K, PICTURE_KEEP_TONE_BIT, 0, false);
        EXPECT_EQ(p->startX, c.startX);
        EXPECT_EQ(p->framesLeft, 30);
    }
    g_FramesPerUpdate = 1;
    EXPECT_EQ(TakeReport(), "");
}

}  // namespace
