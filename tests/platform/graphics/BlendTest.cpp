#include "GfxTestSupport.h"
#include "platform/graphics/Composite.h"

namespace {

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

TEST_F(GfxTest, BlendModesFollowTheirFormulas) {
    Plat_ResizeBackBuffer(1, 1);
    for (const BlendCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Plat_BackBuffer().Set(0, 0, c.dst);
        int g = KitGraph_CreateFromPixels(Solid(1, 1, c.src), true);
        KitDraw_SetBlendMode(c.mode, c.param);
        KitDraw_SetBright(c.br, c.bg, c.bb);
        ASSERT_EQ(KitDraw_Graph(0, 0, g, c.trans), 0);
        EXPECT_EQ(Plat_BackBuffer().At(0, 0), c.expected) << std::hex << Plat_BackBuffer().At(0, 0);
        KitHandle_Delete(g);
    }
}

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
        KitGraph_DeleteAll();
    }
}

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
    Gfx_CompositeCoverage(coverage, 3, 3, 1, -2, 0, 0xFF0000);
    EXPECT_EQ(Plat_BackBuffer().At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Plat_BackBuffer().At(1, 0), 0xFF000000u);
}

TEST_F(GfxTest, MakeColorPacksAndClamps) {
    EXPECT_EQ(KitDraw_MakeColor(1, 2, 3), 0x010203u);
    EXPECT_EQ(KitDraw_MakeColor(-5, 300, 0), 0x00FF00u);
}

}  // namespace
