/*
 * Checks how the screen mask gates drawing. The mask screen is created, then filled or stamped
 * with mask images loaded from PNG files that MaskFile writes. Once the mask is enabled, draws
 * onto blocked pixels leave the back buffer black, and CountLit counts the non-black pixels that
 * remain. Mode 1 stamps only a mask's white pixels as blocking; mode 0 writes its whole rectangle,
 * where black opens pixels and white blocks them. The last tests cover bad handles, the
 * rule-driven transition blend, and coverage onto an alpha screen.
 */
#include "GfxTestSupport.h"
#include "platform/graphics/Composite.h"

namespace {

// Writes a mask image file: white where `on`, black elsewhere.
std::string MaskFile(const std::string& name, int w, int h, bool (*on)(int, int)) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, on(x, y) ? 0xFFFFFFFFu : 0xFF000000u);
    std::string path = TempPath(name);
    Plat_WritePng(s, path);
    return path;
}

int CountLit() {
    int n = 0;
    for (uint32_t p : Plat_BackBuffer().pixels) n += p != 0xFF000000u;
    return n;
}

TEST_F(GfxTest, FilledMaskBlocksOnlyWhileEnabled) {
    ASSERT_EQ(KitMask_CreateScreen(), 0);
    KitMask_FillScreen(1);
    KitMask_SetEnabled(1);
    int g = KitGraph_CreateFromPixels(Solid(8, 8, 0xFFFFFFFFu), false);
    KitDraw_Graph(0, 0, g, 0);
    KitDraw_Box(0, 0, 8, 8, 0xFFFFFF, 1);
    KitDraw_GraphStretched(0, 0, 16, 16, g, 0);
    EXPECT_EQ(CountLit(), 0);
    KitMask_SetEnabled(0);
    KitDraw_Box(0, 0, 8, 8, 0xFFFFFF, 1);
    EXPECT_EQ(CountLit(), 64);
}

TEST_F(GfxTest, StampModesWriteTheWholeRectangleOrOnlyItsSetBits) {
    KitMask_CreateScreen();
    int diagonal = KitMask_LoadFile(MaskFile("diag.png", 4, 4, [](int x, int y) { return x == y; }));
    ASSERT_NE(diagonal, -1);
    int w = 0, h = 0;
    EXPECT_EQ(KitMask_GetSize(diagonal, &w, &h), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);

    // Mode 1 over an empty mask: only the diagonal blocks.
    KitMask_Draw(0, 0, diagonal, 1);
    KitMask_SetEnabled(1);
    KitDraw_Box(0, 0, 4, 4, 0xFFFFFF, 1);
    // A fresh mask blocks nothing, so the stamped diagonal blocks 4 of the box's 16 pixels,
    // leaving 12 lit.
    EXPECT_EQ(CountLit(), 12);

    // Over a full mask, mode 1 changes nothing and mode 0 opens the off-diagonal.
    Reset(8, 8);
    KitMask_CreateScreen();
    diagonal = KitMask_LoadFile(MaskFile("diag.png", 4, 4, [](int x, int y) { return x == y; }));
    KitMask_FillScreen(1);
    KitMask_Draw(-1, -1, diagonal, 1);
    KitMask_SetEnabled(1);
    KitDraw_Box(0, 0, 8, 8, 0xFFFFFF, 1);
    EXPECT_EQ(CountLit(), 0);
    KitMask_Draw(-1, -1, diagonal, 0);  // clipped at the top left: a 3 x 3 piece
    KitDraw_Box(0, 0, 8, 8, 0xFFFFFF, 1);
    // The 3 x 3 piece holds diagonal texels (1, 1)..(3, 3), now at screen (0, 0)..(2, 2). Their
    // white keeps blocking, while the 6 black pixels around them are opened.
    EXPECT_EQ(CountLit(), 6);
    EXPECT_EQ(Plat_BackBuffer().At(0, 0), 0xFF000000u);
    EXPECT_EQ(Plat_BackBuffer().At(1, 0), 0xFFFFFFFFu);
}

TEST_F(GfxTest, MaskGatesGlyphCoverageAndTransformedDraws) {
    KitMask_CreateScreen();
    int left = KitMask_LoadFile(MaskFile("left.png", 4, 8, [](int, int) { return true; }));
    KitMask_Draw(0, 0, left, 0);
    KitMask_SetEnabled(1);
    int g = KitGraph_CreateFromPixels(Solid(2, 2, 0xFFFFFFFFu), false);
    KitDraw_GraphRotatedF(4.0f, 4.0f, 4.0, 0.3, g, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(Plat_BackBuffer().At(x, y), 0xFF000000u) << x << "," << y;
    EXPECT_EQ(Plat_BackBuffer().At(5, 4), 0xFFFFFFFFu);
}

TEST_F(GfxTest, MaskCallsRefuseBadHandles) {
    EXPECT_EQ(KitMask_FillScreen(1), -1);  // no mask screen yet
    EXPECT_EQ(KitMask_LoadFile(TempPath("none.png")), -1);
    KitMask_CreateScreen();
    EXPECT_EQ(KitMask_Draw(0, 0, 77, 0), -1);
    int w = 0;
    EXPECT_EQ(KitMask_GetSize(77, &w, nullptr), -1);
    int m = KitMask_LoadFile(MaskFile("one.png", 1, 1, [](int, int) { return true; }));
    EXPECT_EQ(KitHandle_Delete(m), 0);
    // A mask handle is released through KitHandle_Delete like an image handle, and its stale
    // number is then refused.
    EXPECT_EQ(KitMask_Draw(0, 0, m, 0), -1);
}

TEST_F(GfxTest, TransitionBandFollowsTheThreshold) {
    Reset(4, 1);
    // Rule grey 0, 85, 170, 255 from left to right; the old screen is white.
    Surface rule(4, 1);
    for (int x = 0; x < 4; ++x) rule.Set(x, 0, 0xFF000000u | static_cast<uint32_t>(x * 85) * 0x010101u);
    int ruleGraph = KitGraph_CreateFromPixels(rule, false);
    int old = KitGraph_CreateFromPixels(Solid(4, 1, 0xFFFFFFFFu), false);
    KitDraw_SetBlendMode(1, 255);
    struct Case {
        int threshold;
        uint8_t expected[4];
    } cases[] = {
        {0, {255, 255, 255, 255}},      // nothing of the new scene yet
        {255, {0, 0, 0, 0}},            // all of it
        {128, {0, 0, 255, 255}},        // T = 96: grey 85 inside the band's dark side, 170 past it
        {160, {0, 0, 135, 255}},        // T = 136: grey 170 at (170 - 136) * 255 / 64 = 135 alpha
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        // Each pass starts from black, so the blue channel read below is 255 where the old white
        // screen is fully drawn and 0 where the new black scene shows.
        std::fill(Plat_BackBuffer().pixels.begin(), Plat_BackBuffer().pixels.end(), 0xFF000000u);
        ASSERT_EQ(KitBlend_DrawTransition(0, 0, old, 0, ruleGraph, c.threshold, 64), 0);
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(static_cast<int>(Plat_BackBuffer().At(x, 0) & 255), c.expected[x], 1) << x;
    }
    EXPECT_EQ(KitBlend_DrawTransition(0, 0, old, 0, 999, 10, 64), -1);
}

}  // namespace

namespace {

TEST_F(GfxTest, MaskGatesCoverageOntoScreenTargets) {
    KitMask_CreateScreen();
    KitMask_FillScreen(1);
    KitMask_SetEnabled(1);
    // The third argument 1 makes a screen that clears to transparent 0 rather than opaque black,
    // as the final check shows.
    int screen = KitGraph_CreateScreen(4, 1, 1);
    KitScreen_SetDrawTarget(screen);
    int w = 0, h = 0;
    Gfx_TargetSize(&w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    const uint8_t coverage[4] = {255, 255, 255, 255};
    Gfx_CompositeCoverage(coverage, 4, 4, 1, 0, 0, 0xFFFFFF);
    Surface px;
    Gfx_CopyGraphPixels(screen, px);
    // With the mask full and enabled, the coverage changes nothing, and the screen keeps its
    // initial transparent 0.
    EXPECT_TRUE(FrameMatches(px, Surface(4, 1, 0u), "coverage_masked"));
    KitMask_SetEnabled(0);
    Gfx_CompositeCoverage(coverage, 4, 4, 1, 0, 0, 0xFFFFFF);
    Gfx_CopyGraphPixels(screen, px);
    EXPECT_TRUE(FrameMatches(px, Surface(4, 1, 0xFFFFFFFFu), "coverage_unmasked"));
    KitScreen_ClearDrawTarget();
    Gfx_CopyGraphPixels(screen, px);
    EXPECT_TRUE(FrameMatches(px, Surface(4, 1, 0u), "alpha_screen_cleared"));
}

}  // namespace
