// Each picture blend mode drawn once, half-opaque, from an image whose right
// half is fully transparent: the modes differ in how they take the opacity,
// and a transparent pixel leaves the screen as it was in every one of them.
#include <gtest/gtest.h>

#include <string>

#include "PictureDrawWorld.h"

namespace {

constexpr int32_t kNeutral = 0x646464;

class PictureBlendModeTest : public PictureDrawWorld {};

TEST_F(PictureBlendModeTest, EachModeTakesTheOpacityItsOwnWay) {
    // 8 x 8: the left half grey 60, opaque; the right half transparent.
    Surface image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) image.Set(x, y, x < 4 ? 0xFF3C3C3Cu : 0x00000000u);
    ASSERT_TRUE(Plat_WritePng(image, (root_ / "half.png").string()));

    // Source 60 at opacity 128 onto a screen of 200, worked by hand:
    const struct {
        int32_t blend;
        uint32_t want;
    } cases[] = {
        {0, 0x828282},  // alpha: (60 x 128 + 200 x 127) / 255 = 129.7
        {1, 0xE6E6E6},  // additive: 200 + 60 x 128 / 255 = 230.1
        {2, 0xAAAAAA},  // subtractive: 200 - 30.1 = 169.9
        // multiplicative respecting the opacity: the source is first mixed
        // with white by it, 60 x 128 / 255 + 255 x 127 / 255 = 157.1, then
        // 200 x 157.1 / 255 = 123.2 (a plain multiply would give 47).
        {3, 0x7B7B7B},
        {4, 0xC5C5C5},  // inverted source 195, alpha: (195 x 128 + 200 x 127) / 255 = 197.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blend);
        g_Pictures.Clear(false);
        Picture_ShowRange(1, 1, "half.png", 1, 1, 0, 0, 1, 128, c.blend, 0, 100, 100, 0, 0, kNeutral, 0, false,
                          false);
        ASSERT_NE(Picture_Find(1), nullptr);
        Picture_Find(1)->nearestSampling = 1;
        KitDraw_SetBlendMode(0, 255);
        KitDraw_Box(0, 0, 64, 64, KitDraw_MakeColor(200, 200, 200), 1);
        Picture_Find(1)->Draw(1);
        Surface px;
        ASSERT_TRUE(Gfx_CopyGraphPixels(screen_, px));
        ExpectNear(px.At(1, 3) & 0xFFFFFFu, c.want, 1, "opaque half");
        ExpectNear(px.At(6, 3) & 0xFFFFFFu, 0xC8C8C8, 0, "transparent half");
        ExpectNear(px.At(30, 30) & 0xFFFFFFu, 0xC8C8C8, 0, "outside");
    }
    EXPECT_EQ(TakeReport(), "");
}

}  // namespace
