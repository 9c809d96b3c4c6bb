/*
 * Checks what each filter does to the pixels it touches. FilterOne runs one filter on a single
 * pixel and returns the result, and the blur test spreads one white dot across a 9 x 9 image. The
 * last test filters a derived cell and expects its parent's pixels to change, and expects bad
 * filter types and unknown handles to return -1.
 */
#include "GfxTestSupport.h"

namespace {

uint32_t FilterOne(uint32_t pixel, int type, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    int g = KitGraph_CreateFromPixels(Surface(1, 1, pixel), true);
    EXPECT_EQ(KitFilter_Apply(g, type, a, b, c, d, e), 0);
    Surface out;
    Gfx_CopyGraphPixels(g, out);
    KitHandle_Delete(g);
    return out.At(0, 0);
}

TEST_F(GfxTest, ColourFiltersMapPixels) {
    struct Case {
        const char* name;
        uint32_t in;
        int type, a, b, c, d, e;
        uint32_t expected;
    } cases[] = {
        {"invert keeps alpha", 0x80123456, 6, 0, 0, 0, 0, 0, 0x80EDCBA9},
        {"levels below the input range", 0xFF000000, 7, 50, 150, 100, 10, 210, 0xFF0A0A0A},
        {"levels middle", 0xFF646464, 7, 50, 150, 100, 10, 210, 0xFF6E6E6E},
        {"levels above", 0xFFC8C8C8, 7, 50, 150, 100, 10, 210, 0xFFD2D2D2},
        {"levels gamma 2", 0xFF646464, 7, 50, 150, 200, 10, 210, 0xFF979797},
        {"hue shift 120 turns red green", 0xFFFF0000, 5, 0, 120, 0, 0, 0, 0xFF00FF00},
        {"hue shift -120 turns red blue", 0xFFFF0000, 5, 0, -120, 0, 0, 0, 0xFF0000FF},
        {"absolute hue 240", 0xFFFF0000, 5, 1, 240, 0, 0, 0, 0xFF0000FF},
        {"zero change is exact", 0xFF123456, 5, 0, 0, 0, 0, 0, 0xFF123456},
        {"no saturation", 0xFFFF0000, 5, 0, 0, -255, 0, 0, 0xFFFFFFFF},
        {"full saturation", 0xFFFF8080, 5, 0, 0, 255, 0, 0, 0xFFFF0000},
        {"darker", 0xFFC8C8C8, 5, 0, 0, 0, -128, 0, 0xFF646464},
        {"black", 0xFF123456, 5, 0, 0, 0, -255, 0, 0xFF000000},
        {"white", 0x40123456, 5, 0, 0, 0, 255, 0, 0x40FFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t got = FilterOne(c.in, c.type, c.a, c.b, c.c, c.d, c.e);
        // Compares all four channels, alpha included, each within 1. Invert turns 0x80123456 into
        // 0x80EDCBA9: each colour channel c becomes 255 - c and alpha is left alone. In the middle
        // levels case, grey 100 lies halfway through 50..150 and comes out 110 (0x6E), halfway
        // through 10..210.
        for (int s = 0; s < 32; s += 8)
            EXPECT_NEAR(static_cast<int>((got >> s) & 255), static_cast<int>((c.expected >> s) & 255), 1) << std::hex << got;
    }
}

TEST_F(GfxTest, BlurSpreadsSymmetricallyWithinItsWidth) {
    Surface dot(9, 9);
    dot.Set(4, 4, 0xFFFFFFFFu);
    int g = KitGraph_CreateFromPixels(dot, false);
    ASSERT_EQ(KitFilter_Apply(g, 1, 8, 100), 0);  // sigma 1
    Surface out;
    Gfx_CopyGraphPixels(g, out);
    auto red = [&](int x, int y) { return static_cast<int>((out.At(x, y) >> 16) & 255); };
    EXPECT_NEAR(red(4, 4), 41, 1);
    EXPECT_EQ(red(3, 4), red(5, 4));
    EXPECT_EQ(red(4, 3), red(4, 5));
    EXPECT_EQ(red(3, 3), red(5, 5));
    EXPECT_GT(red(4, 4), red(3, 4));
    int total = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) total += red(x, y);
    // All 81 pixels must sum to within 12 of the dot's 255, so the blur moves brightness around
    // without gaining or losing much of it.
    EXPECT_NEAR(total, 255, 12);
    EXPECT_EQ(out.At(0, 0) >> 24, 255u);

    // The pixel width caps the reach however strong the blur.
    g = KitGraph_CreateFromPixels(dot, false);
    // Width 1 with strength 5000 still reaches only one pixel from the dot.
    KitFilter_Apply(g, 1, 1, 5000);
    Gfx_CopyGraphPixels(g, out);
    EXPECT_GT(red(5, 4), 0);
    EXPECT_EQ(red(6, 4), 0);

    // Strength 0 changes nothing.
    g = KitGraph_CreateFromPixels(dot, false);
    KitFilter_Apply(g, 1, 8, 0);
    Gfx_CopyGraphPixels(g, out);
    EXPECT_TRUE(FrameMatches(out, dot, "blur_zero"));
}

TEST_F(GfxTest, FiltersWorkOnACellOnlyAndRefuseBadInput) {
    int whole = KitGraph_CreateFromPixels(Surface(4, 1, 0xFF000000u), false);
    int cell = KitGraph_Derive(2, 0, 2, 1, whole);
    ASSERT_EQ(KitFilter_Apply(cell, 6), 0);
    Surface out;
    Gfx_CopyGraphPixels(whole, out);
    // Cell (2, 0, 2, 1) covers parent pixels 2 and 3, so pixel 2 turns white while pixel 1,
    // outside the cell, stays black.
    EXPECT_EQ(out.At(1, 0), 0xFF000000u);
    EXPECT_EQ(out.At(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(KitFilter_Apply(whole, 4), -1);
    EXPECT_EQ(KitFilter_Apply(12345, 6), -1);
}

}  // namespace
