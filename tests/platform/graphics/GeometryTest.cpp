/*
 * Draws boxes, lines, ovals, triangles and images onto the back buffer and compares each frame
 * pixel by pixel with a reference that Expected builds from a per-pixel function. Tex gives every
 * texel a colour of its own, so the image tests show which texel reached each screen pixel after
 * clipping, stretching, mirroring, rotating or tiling. Several tests draw with blend mode 2 and
 * expect one uniform colour, which shows where pixels were covered twice. The last test passes
 * extreme integers, huge floats and NaN to each draw call and expects 0 back.
 */
#include <cmath>
#include <functional>

#include "GfxTestSupport.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// A reference frame: colour where `in(x, y)` holds, black elsewhere.
Surface Expected(int w, int h, const std::function<uint32_t(int, int)>& colour) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, colour(x, y));
    return s;
}

// An image whose pixel (x, y) encodes its position, to tell every texel apart.
uint32_t Tex(int x, int y) { return 0xFF000000u | (static_cast<uint32_t>(x * 40 + 10) << 16) | (static_cast<uint32_t>(y * 40 + 10) << 8); }
// Texel (x, y) is red 40x + 10 and green 40y + 10; for example, texel (1, 2) is red 50, green 90.
// A channel stays below 256 only for coordinates up to 6, which every image here keeps.
int TexImage(int w, int h) { return KitGraph_CreateFromPixels(Expected(w, h, Tex), false); }

TEST_F(GfxTest, BoxOutlineAndFillAreHalfOpen) {
    KitDraw_Box(1, 1, 5, 4, 0xFFFFFF, 0);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        // The corners (1, 1) and (5, 4) are half-open, so the outline spans columns 1..4 and rows
        // 1..3, with its right side at column 4 and its bottom at row 3.
        bool edge = (x >= 1 && x < 5 && (y == 1 || y == 3)) || (y == 2 && (x == 1 || x == 4));
        return edge ? kWhite : kBlack;
    }), "box_outline"));

    Reset(8, 8);
    // Corners given the other way round, and running off the top left.
    KitDraw_Box(2, 2, -2, -2, 0xFFFFFF, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        return x < 2 && y < 2 ? kWhite : kBlack;
    }), "box_clipped"));
}

TEST_F(GfxTest, AdjacentBoxStripsDoNotOverlap) {
    KitDraw_SetBlendMode(2, 255);
    // Four strips of two rows each fill the frame. The frame must come out uniformly 0x404040, so
    // no row on a strip boundary may be drawn by both strips.
    for (int y = 0; y < 8; y += 2) KitDraw_Box(0, y, 8, y + 2, 0x404040, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int, int) { return 0xFF404040u; }), "strips"));
}

TEST_F(GfxTest, LinesLeaveOutTheirEndPoint) {
    KitDraw_Line(0, 0, 4, 0, 0xFFFFFF, 1);
    KitDraw_Line(0, 2, 3, 5, 0xFFFFFF, 0);
    KitDraw_Line(7, 7, 7, 5, 0xFFFFFF, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        bool on = (y == 0 && x < 4) || (x >= 0 && x < 3 && y == x + 2) || (x == 7 && (y == 7 || y == 6));
        return on ? kWhite : kBlack;
    }), "lines"));
}

TEST_F(GfxTest, OvalIsCentredOnItsPixel) {
    Reset(9, 9);
    KitDraw_Oval(4, 4, 3, 2, 0xFFFFFF, 1, 1);
    // This is an ellipse with radii 3 and 2 around (4, 4): dx²/9 + dy²/4 <= 1, multiplied through
    // by 36. Point (7, 4) gives 9·4 = 36 and (4, 6) gives 4·9 = 36, so both axis ends count as
    // inside.
    auto inside = [](int x, int y) { return (x - 4) * (x - 4) * 4 + (y - 4) * (y - 4) * 9 <= 36; };
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(9, 9, [&](int x, int y) { return inside(x, y) ? kWhite : kBlack; }),
                             "oval_fill"));

    Reset(9, 9);
    KitDraw_Oval(4, 4, 3, 2, 0xFFFFFF, 0, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(9, 9, [&](int x, int y) {
        bool edge = inside(x, y) && !(inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1));
        return edge ? kWhite : kBlack;
    }), "oval_outline"));
}

TEST_F(GfxTest, TrianglesSharingAnEdgeCoverEachPixelOnce) {
    KitDraw_SetBlendMode(2, 255);
    KitDraw_Triangle(0, 0, 8, 0, 0, 8, 0x646464, 1);
    KitDraw_Triangle(8, 0, 8, 8, 0, 8, 0x646464, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int, int) { return 0xFF646464u; }), "triangle_pair"));

    Reset(8, 8);
    KitDraw_Triangle(0, 0, 4, 0, 0, 4, 0xFFFFFF, 1);
    // Pixel centres are (x + 0.5, y + 0.5) and the hypotenuse is x + y = 4. Pixel (1, 1) has its
    // centre inside; pixel (2, 1) has its centre exactly on that edge and is left out.
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        return x + y <= 2 ? kWhite : kBlack;  // centres strictly inside, the top and left edges included
    }), "triangle_fill"));
}

TEST_F(GfxTest, GraphClipsAtNegativePositionsAndSourceRectangles) {
    int g = TexImage(3, 3);
    // Placed at (-1, -1), the 3 x 3 image loses its first row and column, so screen (0, 0) shows
    // texel (1, 1).
    KitDraw_Graph(-1, -1, g, 1);
    KitDraw_GraphRect(5, 5, 1, 1, 5, 5, g, 1);  // source runs past the image: only 2 x 2 remain
    KitDraw_GraphRect(0, 5, 0, 0, 0, 3, g, 1);  // empty: nothing
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        if (x < 2 && y < 2) return Tex(x + 1, y + 1);
        if (x >= 5 && x < 7 && y >= 5 && y < 7) return Tex(x - 4, y - 4);
        return kBlack;
    }), "graph_clip"));
}

TEST_F(GfxTest, StretchDoublesAndMirrors) {
    int g = TexImage(4, 2);
    KitDraw_GraphStretched(0, 0, 8, 4, g, 1);
    KitDraw_GraphStretched(4, 6, 0, 8, g, 1);  // x2 < x1: mirrored
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        if (y < 4) return Tex(x / 2, y / 2);
        // The mirrored copy spans columns 0..3 of rows 6..7 at its own size, so screen column x
        // shows texel column 3 - x.
        if (y >= 6 && x < 4) return Tex(3 - x, y - 6);
        return kBlack;
    }), "stretch"));
}

TEST_F(GfxTest, UntouchedQuadDrawsLikeTheStretch) {
    int g = TexImage(4, 4);
    KitDraw_GraphStretchedF(0, 0, 8, 6, g, 1);
    Surface stretched = Plat_BackBuffer();
    Reset(8, 8);
    g = TexImage(4, 4);
    KitDraw_GraphQuadF(0, 0, 8, 0, 8, 6, 0, 6, g, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), stretched, "quad_rect"));
}

TEST_F(GfxTest, SkewedQuadCoversEachPixelOnce) {
    Reset(16, 16);
    int g = KitGraph_CreateFromPixels(Solid(4, 4, kWhite), false);
    KitDraw_SetBlendMode(2, 100);
    KitDraw_GraphQuadF(1.3f, 0.2f, 14.7f, 3.1f, 12.2f, 15.4f, 0.4f, 11.9f, g, 1);
    int covered = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint32_t p = Plat_BackBuffer().At(x, y);
            // White at level 100 over black under blend mode 2 gives 0xFF646464. Any other value
            // means a pixel was drawn twice or only partly.
            ASSERT_TRUE(p == kBlack || p == 0xFF646464u) << x << "," << y << " " << std::hex << p;
            covered += p != kBlack;
        }
    }
    // The quad's shoelace area is about 157 pixels, and more than 120 of them must be reached.
    EXPECT_GT(covered, 120);
}

TEST_F(GfxTest, QuarterTurnIsClockwise) {
    int g = TexImage(3, 2);
    // Image point (0, 0) on (4, 2): x of the image runs down the screen, y runs left.
    KitDraw_GraphRotatedAt(4, 2, 0, 0, 1.0, 1.0, M_PI / 2, g, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        // The 3 x 2 image, turned a quarter clockwise, fills columns 2..3 and rows 2..4. For
        // example, screen (3, 2) shows texel (0, 0) and screen (2, 2) shows texel (0, 1).
        if (x >= 2 && x < 4 && y >= 2 && y < 5) return Tex(y - 2, 3 - x);
        return kBlack;
    }), "quarter_turn"));

    Reset(8, 8);
    g = TexImage(2, 2);
    // Centred on (4, 4), doubled and flipped left to right.
    KitDraw_GraphRotatedF(4.0f, 4.0f, 2.0, 0.0, g, 1, 1, 0);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        if (x >= 2 && x < 6 && y >= 2 && y < 6) return Tex(1 - (x - 2) / 2, (y - 2) / 2);
        return kBlack;
    }), "rotated_flip"));
}

TEST_F(GfxTest, TiledFillRepeatsFromItsOrigin) {
    int g = TexImage(2, 3);
    KitDraw_GraphTiled(1, 1, 7, 6, 1, 2, 1.0, 0.0, g, 1);
    EXPECT_TRUE(FrameMatches(Plat_BackBuffer(), Expected(8, 8, [](int x, int y) {
        if (x < 1 || x >= 7 || y < 1 || y >= 6) return kBlack;
        // Adding the period before the second modulo keeps the result non-negative. At x = 1, (1 -
        // 2) % 2 is -1, and (-1 + 2) % 2 gives texel column 1.
        return Tex(((x - 1 - 1) % 2 + 2) % 2, ((y - 1 - 2) % 3 + 3) % 3);
    }), "tiled"));
}

TEST_F(GfxTest, BilinearSamplingStaysInsideADerivedCell) {
    // A 4 x 4 image: a white 2 x 2 cell in its corner, pure red around it.
    Surface img = Expected(4, 4, [](int x, int y) { return x < 2 && y < 2 ? kWhite : 0xFFFF0000u; });
    int whole = KitGraph_CreateFromPixels(img, false);
    int cell = KitGraph_Derive(0, 0, 2, 2, whole);
    KitDraw_SetSampleMode(1);
    // Bilinear sampling of the white cell at scale 3.3 with a slight turn. Any red-tinted pixel
    // would show the filter reading the parent image outside the cell.
    KitDraw_GraphRotatedF(4.0f, 4.0f, 3.3, 0.4, cell, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t p = Plat_BackBuffer().At(x, y);
            ASSERT_TRUE(p == kBlack || p == kWhite) << x << "," << y << " " << std::hex << p;
        }
}

}  // namespace

namespace {

TEST_F(GfxTest, ExtremeArgumentsDrawNothingOrClipSafely) {
    int g = KitGraph_CreateFromPixels(Solid(4, 4, 0xFFFFFFFFu), true);
    // 3e38 is near the largest finite float. Together with NaN, these values reach the float paths
    // of the stretched, rotated and quad draws.
    const float huge = 3e38f, nan = std::nanf("");
    KitDraw_SetSampleMode(1);
    EXPECT_EQ(KitDraw_Graph(INT32_MAX, INT32_MIN, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphRect(INT32_MIN, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphStretched(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphStretchedF(-huge, nan, huge, huge, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphRotatedF(4, 4, 0.0, 1.0, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphRotatedF(4, 4, 1e-30, nan, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphRotatedAt(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 1e-9, 1e9, 1.0, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphQuadF(nan, 0, huge, 0, 8, 8, -huge, 8, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphQuadF(1, 1, 1, 1, 1, 1, 1, 1, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphTiled(0, 0, 8, 8, INT32_MAX, INT32_MIN, 1e-9, 1e20, g, 1), 0);
    EXPECT_EQ(KitDraw_GraphTiled(0, 0, 8, 8, 0, 0, 1e9, 0.0, g, 1), 0);
    EXPECT_EQ(KitDraw_Box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0xFF, 0), 0);
    EXPECT_EQ(KitDraw_Line(INT32_MIN, 0, INT32_MAX, 5, 0xFF, 1), 0);
    EXPECT_EQ(KitDraw_Oval(0, 0, INT32_MIN, INT32_MAX, 0xFF, 1, 1), 0);
    EXPECT_EQ(KitDraw_Triangle(INT32_MIN, 0, INT32_MAX, 0, 0, INT32_MAX, 0xFF, 1), 0);
    EXPECT_EQ(KitGraph_CreateScreen(INT32_MAX, INT32_MAX, 0), -1);
    EXPECT_EQ(KitGraph_CreateScreen(0, 5, 0), -1);
    EXPECT_EQ(KitSoftImage_Create(-1, 5), -1);
}

}  // namespace
