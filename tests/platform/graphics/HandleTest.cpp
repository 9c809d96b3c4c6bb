/*
 * Tests the lifetime of image handles. Derived cells share their source's pixels, see its reloads
 * and stay drawable after the source is deleted, while stale, deleted or unknown handles answer
 * -1. Numbered writes each pixel's row-major index into its low bits, so a copied pixel shows
 * which source pixel it came from. The last tests check which images can be draw targets and that
 * captures copy the current target.
 */
#include "GfxTestSupport.h"

namespace {

Surface Numbered(int w, int h, uint32_t base) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, 0xFF000000u | base | static_cast<uint32_t>(y * w + x));
    return s;
}

std::vector<uint8_t> Png(const Surface& s) { return PngBytes(s); }

TEST_F(GfxTest, DeriveOfDeriveSharesTheParentsPixels) {
    int whole = KitGraph_CreateFromPixels(Numbered(8, 8, 0), false);
    int cell = KitGraph_Derive(2, 2, 4, 4, whole);
    int inner = KitGraph_Derive(1, 1, 2, 2, cell);
    ASSERT_NE(inner, -1);
    int w = 0, h = 0;
    ASSERT_EQ(KitGraph_GetSize(inner, &w, &h), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    Surface px;
    ASSERT_TRUE(Gfx_CopyGraphPixels(inner, px));
    // Offsets add up: inner (1, 1), in a cell at (2, 2), is the parent's (3, 3), index 3·8 + 3 =
    // 27. The 0xFFFF mask drops alpha.
    EXPECT_EQ(px.At(0, 0) & 0xFFFF, 3u * 8 + 3);
    EXPECT_EQ(px.At(1, 1) & 0xFFFF, 4u * 8 + 4);
    EXPECT_EQ(KitGraph_GetHandleCount(), 3);
}

TEST_F(GfxTest, DeriveRefusesRectanglesOutsideItsSource) {
    int whole = KitGraph_CreateFromPixels(Numbered(4, 4, 0), false);
    const int bad[][4] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {3, 0, 2, 2}, {0, 3, 2, 2}, {0, 0, 0, 2}, {0, 0, 2, 0},
                          {0, 0, 5, 1}, {2147483647, 0, 1, 1}, {1, 1, 2147483647, 1}};
    for (const auto& r : bad) {
        SCOPED_TRACE(testing::Message() << r[0] << "," << r[1] << "," << r[2] << "," << r[3]);
        // Each rectangle is refused: a negative origin, an edge past 4 (3 + 2 = 5), zero size, or
        // values near INT_MAX whose sum with the other coordinate would overflow an int.
        EXPECT_EQ(KitGraph_Derive(r[0], r[1], r[2], r[3], whole), -1);
    }
    EXPECT_NE(KitGraph_Derive(0, 0, 4, 4, whole), -1);
    EXPECT_EQ(KitGraph_Derive(0, 0, 1, 1, 12345), -1);
}

TEST_F(GfxTest, ReloadIsSeenByEveryCell) {
    std::vector<uint8_t> first = Png(Numbered(4, 4, 0x000000)), second = Png(Numbered(4, 4, 0xAB0000));
    int whole = KitGraph_CreateFromMemory(first.data(), first.size());
    ASSERT_NE(whole, -1);
    int cell = KitGraph_Derive(2, 2, 2, 2, whole);
    ASSERT_EQ(KitGraph_ReloadFromMemory(second.data(), second.size(), whole), 0);
    Surface px;
    ASSERT_TRUE(Gfx_CopyGraphPixels(cell, px));
    EXPECT_EQ(px.At(0, 0), 0xFFAB0000u | 10);
    // A failed reload keeps the old pixels.
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(KitGraph_ReloadFromMemory(junk, sizeof junk, whole), -1);
    ASSERT_TRUE(Gfx_CopyGraphPixels(cell, px));
    EXPECT_EQ(px.At(0, 0), 0xFFAB0000u | 10);
}

TEST_F(GfxTest, CellsOutliveTheirParent) {
    int whole = KitGraph_CreateFromPixels(Numbered(4, 4, 0x110000), false);
    int cell = KitGraph_Derive(1, 0, 2, 2, whole);
    ASSERT_EQ(KitHandle_Delete(whole), 0);
    KitDraw_Graph(0, 0, cell, 0);
    EXPECT_EQ(Plat_BackBuffer().At(0, 0), 0xFF110001u);
    // The cell starts at parent (1, 0), so screen (1, 1) shows parent (2, 1), which is index 1·4 +
    // 2 = 6.
    EXPECT_EQ(Plat_BackBuffer().At(1, 1), 0xFF110006u);
    EXPECT_EQ(KitGraph_GetHandleCount(), 1);
}

TEST_F(GfxTest, StaleHandlesAnswerMinusOne) {
    int a = KitGraph_CreateScreen(2, 2, 0);
    ASSERT_EQ(KitHandle_Delete(a), 0);
    int b = KitGraph_CreateScreen(2, 2, 0);
    // The new screen gets a different number from the deleted one, so calls through the stale a
    // cannot reach b.
    EXPECT_NE(a, b);
    int w = 0;
    EXPECT_EQ(KitGraph_GetSize(a, &w, nullptr), -1);
    EXPECT_EQ(KitDraw_Graph(0, 0, a, 1), -1);
    EXPECT_EQ(KitGraph_Derive(0, 0, 1, 1, a), -1);
    EXPECT_EQ(KitScreen_SetDrawTarget(a), -1);
    EXPECT_EQ(KitHandle_Delete(a), -1);
    EXPECT_EQ(KitHandle_Delete(0), 0);
    EXPECT_EQ(KitHandle_Delete(-1), 0);
    KitGraph_DeleteAll();
    EXPECT_EQ(KitGraph_GetHandleCount(), 0);
    EXPECT_EQ(KitGraph_GetSize(b, &w, nullptr), -1);
    EXPECT_NE(KitGraph_CreateScreen(2, 2, 0), b);
}

TEST_F(GfxTest, DrawTargetsAreScreensAndFallBackWhenDeleted) {
    int plain = KitGraph_Create(4, 4);
    EXPECT_EQ(KitScreen_SetDrawTarget(plain), -1);
    int screen = KitGraph_CreateScreen(4, 4, 0);
    ASSERT_EQ(KitScreen_SetDrawTarget(screen), 0);
    EXPECT_EQ(KitScreen_GetDrawTarget(), screen);
    KitDraw_Box(0, 0, 2, 2, 0x00FF00, 1);
    Surface px;
    Gfx_CopyGraphPixels(screen, px);
    EXPECT_EQ(px.At(1, 1), 0xFF00FF00u);
    EXPECT_EQ(Plat_BackBuffer().At(1, 1), 0xFF000000u);
    KitHandle_Delete(screen);
    // Deleting the current target falls back to -2, the back buffer that Reset selects.
    EXPECT_EQ(KitScreen_GetDrawTarget(), -2);
}

TEST_F(GfxTest, CaptureCopiesTheDrawTarget) {
    KitDraw_Box(2, 2, 4, 4, 0xFF0000, 1);
    int shot = KitGraph_Create(8, 8);
    // The corners (1, 1) to (5, 5) are half-open and capture a 4 x 4 block into the image's top
    // left, so shot (1, 1) is screen (2, 2), inside the red box.
    ASSERT_EQ(KitGraph_CaptureScreen(1, 1, 5, 5, shot), 0);
    Surface px;
    Gfx_CopyGraphPixels(shot, px);
    EXPECT_EQ(px.At(0, 0), 0xFF000000u);
    EXPECT_EQ(px.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(px.At(4, 4), 0xFF000000u);  // outside the captured 4 x 4: untouched

    int soft = KitSoftImage_Create(8, 8);
    ASSERT_EQ(KitSoftImage_CaptureScreen(0, 0, 8, 8, soft), 0);
    KitScreen_ClearDrawTarget();
    int back = KitGraph_CreateFromSoftImage(soft);
    ASSERT_NE(back, -1);
    KitDraw_Graph(0, 0, back, 0);
    EXPECT_EQ(Plat_BackBuffer().At(3, 3), 0xFFFF0000u);
    EXPECT_EQ(KitSoftImage_Delete(soft), 0);
    EXPECT_EQ(KitGraph_CreateFromSoftImage(soft), -1);
}

}  // namespace
