/*
 * Checks the blend modes of the drawing layer against hand-worked per-pixel results and against
 * each other. A table of one source and one destination pixel is drawn first onto a 1x1 back
 * buffer, then onto rows of several widths, and the same value is expected at every pixel.
 * Gfx_BlendSpan is then called directly, once with no mask and once with an all-zero mask, and its
 * two paths are compared on pseudo-random pixels. Further tests cover straight-over blending onto
 * an alpha screen, coverage compositing with clipping, and colour packing.
 */
#include "GfxTestSupport.h"
#include "platform/graphics/Blend.h"
#include "platform/graphics/Composite.h"

#include <vector>

namespace {

// One table row holds the blend mode and parameter, the per-channel brightness, the source and
// destination pixels as 0xAARRGGBB, whether the graph is drawn with transparency, and the
// destination pixel expected afterwards.
struct BlendCase {
    const char* name;
    int mode, param;
    int br, bg, bb;
    uint32_t src, dst;
    int trans;
    uint32_t expected;
};

// One source pixel over one destination pixel of the back buffer (no alpha).
const BlendCase kCases[] = {
    {"none copies", 0, 255, 255, 255, 255, 0xFF102030, 0xFF000000, 1, 0xFF102030},
    {"none ignores the parameter", 0, 10, 255, 255, 255, 0xFF102030, 0xFF000000, 1, 0xFF102030},
    {"none composites alpha with trans", 0, 255, 255, 255, 255, 0x80FF0000, 0xFF0000FF, 1, 0xFF80007F},
    {"none without trans is opaque", 0, 255, 255, 255, 255, 0x80FF0000, 0xFF0000FF, 0, 0xFFFF0000},
    {"none skips transparent", 0, 255, 255, 255, 255, 0x00FF0000, 0xFF0000FF, 1, 0xFF0000FF},
    {"alpha half", 1, 128, 255, 255, 255, 0xFFFFFFFF, 0xFF000000, 1, 0xFF808080},
    {"alpha times source alpha", 1, 128, 255, 255, 255, 0x80FFFFFF, 0xFF000000, 1, 0xFF404040},
    {"alpha zero leaves", 1, 0, 255, 255, 255, 0xFFFFFFFF, 0xFF123456, 1, 0xFF123456},
    {"alpha with brightness", 1, 255, 128, 255, 0, 0xFFFFFFFF, 0xFF000000, 1, 0xFF80FF00},
    {"add saturates", 2, 255, 255, 255, 255, 0xFF646464, 0xFFC8C8C8, 1, 0xFFFFFFFF},
    {"add scaled", 2, 128, 255, 255, 255, 0xFF640000, 0xFFC80000, 1, 0xFFFA0000},
    {"add with brightness", 2, 255, 0, 128, 255, 0xFFFFFFFF, 0xFF000000, 1, 0xFF0080FF},
    {"subtract floors", 3, 255, 255, 255, 255, 0xFFC8C8C8, 0xFF646464, 1, 0xFF000000},
    {"subtract scaled", 3, 64, 255, 255, 255, 0xFFC80000, 0xFF640000, 1, 0xFF320000},
    {"multiply", 4, 255, 255, 255, 255, 0xFF80FF00, 0xFFC8C8C8, 1, 0xFF64C800},
    {"multiply ignores the parameter", 4, 1, 255, 255, 255, 0xFF80FF00, 0xFFC8C8C8, 1, 0xFF64C800},
    {"multiply skips transparent", 4, 255, 255, 255, 255, 0x00000000, 0xFFC8C8C8, 1, 0xFFC8C8C8},
    {"inverted source", 10, 255, 255, 255, 255, 0xFF37FF00, 0xFF000000, 1, 0xFFC800FF},
    {"inverted source half", 10, 128, 255, 255, 255, 0xFF000000, 0xFF000000, 1, 0xFF808080},
    {"multiply by alpha", 11, 255, 255, 255, 255, 0x80000000, 0xFFC8C8C8, 1, 0xFF646464},
    {"multiply by alpha opaque", 11, 255, 255, 255, 255, 0xFF800000, 0xFFC8C8C8, 1, 0xFF640000},
};

// Each row is worked by hand. In "add scaled", source red 0x64 = 100 at parameter 128 becomes
// about 50, and adding the destination's 0xC8 = 200 gives 250 = 0xFA. In "alpha times source
// alpha", 255 is scaled by 128/255 and again by the source alpha 0x80, giving about 64 = 0x40.
TEST_F(GfxTest, BlendModesFollowTheirFormulas) {
    Plat_ResizeBackBuffer(1, 1);
    for (const BlendCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The destination is rewritten before every case because the previous draw left its result
        // in the same pixel.
        Plat_BackBuffer().Set(0, 0, c.dst);
        int g = KitGraph_CreateFromPixels(Solid(1, 1, c.src), true);
        KitDraw_SetBlendMode(c.mode, c.param);
        KitDraw_SetBright(c.br, c.bg, c.bb);
        ASSERT_EQ(KitDraw_Graph(0, 0, g, c.trans), 0);
        EXPECT_EQ(Plat_BackBuffer().At(0, 0), c.expected) << std::hex << Plat_BackBuffer().At(0, 0);
        KitHandle_Delete(g);
    }
}

// The same cases drawn as whole rows: spans of 4, 8 and 37 pixels take the
// four-pixel vector road and its scalar tail, and every pixel keeps the value
// of the one-pixel formula.
TEST_F(GfxTest, BlendModesHoldOnLongSpans) {
    for (const BlendCase& c : kCases) {
        for (int n : {4, 8, 37}) {
            SCOPED_TRACE(std::string(c.name) + ", span " + std::to_string(n));
            // Resizing to exactly n pixels lets the source row cover the whole buffer, so every x
            // checked below was actually drawn.
            Plat_ResizeBackBuffer(n, 1);
            for (int x = 0; x < n; ++x) Plat_BackBuffer().Set(x, 0, c.dst);
            int g = KitGraph_CreateFromPixels(Solid(n, 1, c.src), true);
            KitDraw_SetBlendMode(c.mode, c.param);
            KitDraw_SetBright(c.br, c.bg, c.bb);
            ASSERT_EQ(KitDraw_Graph(0, 0, g, c.trans), 0);
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(Plat_BackBuffer().At(x, 0), c.expected) << "x " << x << std::hex << " " << Plat_BackBuffer().At(x, 0);
            KitHandle_Delete(g);
        }
    }
}

// The wide-span kernels against the per-pixel loop on mixed pixels: a mask with
// no byte set sends the same span through the plain loop, which must give the
// same pixels for every mode, parameter, brightness and alpha use.
TEST(GfxBlend, WideSpanKernelsMatchThePlainLoop) {
    constexpr int n = 37;
    uint32_t seed = 12345;
    // A fixed seed gives the same pixels on every run, so a failing pixel can be reproduced from
    // the trace.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) * 2654435761u;
    };
    std::vector<uint32_t> src(n), dst(n);
    for (int i = 0; i < n; ++i) {
        src[static_cast<size_t>(i)] = next();
        // Destinations are forced opaque, while sources keep random alpha so that partial coverage
        // is exercised.
        dst[static_cast<size_t>(i)] = next() | 0xFF000000u;
    }
    src[0] |= 0xFF000000u;   // fully opaque and fully clear sources among them
    src[1] &= 0x00FFFFFFu;
    src[5] = 0xFFFFFFFFu;
    dst[5] = 0xFF000000u;
    // Passing nullptr lets the span code take its wide kernels, while this all-zero mask of the
    // same length sends the span through the per-pixel loop.
    const std::vector<uint8_t> noMask(n, 0);
    struct Bright { int r, g, b; } brights[] = {{255, 255, 255}, {128, 255, 0}, {200, 100, 50}, {0, 0, 0}};
    // Every mode is crossed with full, half, an uneven and a zero parameter, four brightness sets
    // including all zero, and both alpha uses: 7 x 4 x 4 x 2 = 224 runs.
    for (int mode : {0, 1, 2, 3, 4, 10, 11}) {
        for (int param : {255, 128, 77, 0}) {
            for (const Bright& b : brights) {
                for (bool srcAlpha : {true, false}) {
                    SCOPED_TRACE("mode " + std::to_string(mode) + " param " + std::to_string(param) + " bright " +
                                 std::to_string(b.r) + "," + std::to_string(b.g) + "," + std::to_string(b.b) +
                                 (srcAlpha ? " source alpha" : " opaque"));
                    Gfx_BlendOp op;
                    op.mode = mode;
                    op.param = param;
                    op.br = b.r;
                    op.bg = b.g;
                    op.bb = b.b;
                    op.useSrcAlpha = srcAlpha;
                    std::vector<uint32_t> wide = dst, plain = dst;
                    Gfx_BlendSpan(wide.data(), src.data(), n, op, nullptr);
                    Gfx_BlendSpan(plain.data(), src.data(), n, op, noMask.data());
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(wide[static_cast<size_t>(i)], plain[static_cast<size_t>(i)])
                            << "pixel " << i << std::hex << " source " << src[static_cast<size_t>(i)]
                            << " destination " << dst[static_cast<size_t>(i)];
                }
            }
        }
    }
}

// Onto a screen with its own alpha, the source is combined by straight over. In "over a
// half-covered pixel", coverage is 0x80 + 0x80 x (1 - 0x80/255), about 0xC0. Red is 255 x 0.5 /
// 0.75 = 0xAA and blue is 255 x 0.25 / 0.75 = 0x55.
TEST_F(GfxTest, BlendOntoAlphaScreenIsStraightOver) {
    struct Case {
        const char* name;
        int mode, param;
        uint32_t src, dst, expected;
    } cases[] = {
        {"into an empty screen the image comes back", 0, 255, 0x80FF0000, 0x00000000, 0x80FF0000},
        {"over a half-covered pixel", 0, 255, 0x80FF0000, 0x800000FF, 0xC0AA0055},
        {"alpha parameter scales coverage", 1, 128, 0xFF00FF00, 0x00000000, 0x8000FF00},
        {"add keeps the destination alpha", 2, 255, 0xFF101010, 0x40202020, 0x40303030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int screen = KitGraph_CreateScreen(1, 1, 1);
        KitScreen_SetDrawTarget(screen);
        // Mode 0 at full parameter is used so that the starting pixel is laid down exactly as
        // given before the case itself is drawn.
        if (c.dst != 0) {
            KitDraw_SetBlendMode(0, 255);
            int start = KitGraph_CreateFromPixels(Surface(1, 1, c.dst), true);
            KitDraw_Graph(0, 0, start, 1);  // over an empty pixel: the pixel itself
        }
        int g = KitGraph_CreateFromPixels(Solid(1, 1, c.src), true);
        KitDraw_SetBlendMode(c.mode, c.param);
        KitDraw_Graph(0, 0, g, 1);
        Surface out;
        ASSERT_TRUE(Gfx_CopyGraphPixels(screen, out));
        EXPECT_EQ(out.At(0, 0), c.expected) << std::hex << out.At(0, 0);
        KitScreen_SetDrawTarget(-2);
        // Each case builds and then deletes its own screen, so no case sees pixels from another.
        KitGraph_DeleteAll();
    }
}

// Coverage bytes act like the alpha of a white image drawn in mode 1. Coverage 128 gives 0x80 in
// red and green, and the blue brightness of 128 halves blue again to 0x40. Coverage 0 leaves the
// black pixel, and coverage 255 gives 0xFFFF80.
TEST_F(GfxTest, CoverageCompositesLikeAnAlphaImageInTheColour) {
    Plat_ResizeBackBuffer(3, 1);
    const uint8_t coverage[3] = {0, 128, 255};
    KitDraw_SetBlendMode(1, 255);
    KitDraw_SetBright(255, 255, 128);
    Gfx_CompositeCoverage(coverage, 3, 3, 1, 0, 0, KitDraw_MakeColor(255, 255, 255));
    EXPECT_EQ(Plat_BackBuffer().At(0, 0), 0xFF000000u);
    EXPECT_EQ(Plat_BackBuffer().At(1, 0), 0xFF808040u);
    EXPECT_EQ(Plat_BackBuffer().At(2, 0), 0xFFFFFF80u);
    // Clipped at negative positions: only the last column lands on x = 0.
    Plat_ResizeBackBuffer(3, 1);
    // The brightness set above is still in force, but it only touches blue, which this red colour
    // lacks. So full coverage gives pure red at x = 0, and x = 1 stays black after the resize.
    Gfx_CompositeCoverage(coverage, 3, 3, 1, -2, 0, 0xFF0000);
    EXPECT_EQ(Plat_BackBuffer().At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Plat_BackBuffer().At(1, 0), 0xFF000000u);
}

// Channels are packed as 0xRRGGBB and each is clamped to 0..255, so -5 becomes 0 and 300 becomes
// 0xFF.
TEST_F(GfxTest, MakeColorPacksAndClamps) {
    EXPECT_EQ(KitDraw_MakeColor(1, 2, 3), 0x010203u);
    EXPECT_EQ(KitDraw_MakeColor(-5, 300, 0), 0x00FF00u);
}

}  // namespace
