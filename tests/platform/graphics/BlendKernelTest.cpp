#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/graphics/Blend.h"

namespace {

// Restores the widest instruction set after a test picked another.
class BlendKernelTest : public ::testing::Test {
protected:
    void TearDown() override { Gfx_UseSimd(Gfx_BestSimd()); }
};

// Source pixels with long runs of fully transparent and fully opaque pixels
// (the runs the kernels skip) among translucent ones and odd alpha bytes.
std::vector<uint32_t> RandomSource(std::mt19937& rng, int n) {
    std::vector<uint32_t> px(static_cast<size_t>(n));
    int i = 0;
    while (i < n) {
        const int run = 1 + static_cast<int>(rng() % 40);
        const uint32_t kind = rng() % 4;
        for (int k = 0; k < run && i < n; ++k, ++i) {
            uint32_t rgb = rng() & 0xFFFFFFu;
            uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (rng() & 255);
            px[static_cast<size_t>(i)] = (a << 24) | rgb;
        }
    }
    return px;
}

// Destinations of a screen without alpha; a few keep a stray alpha byte, which
// a mode that leaves the pixel alone must leave too.
std::vector<uint32_t> RandomDest(std::mt19937& rng, int n) {
    std::vector<uint32_t> px(static_cast<size_t>(n));
    for (uint32_t& p : px) p = (rng() % 16 == 0 ? (rng() & 0xFF000000u) : 0xFF000000u) | (rng() & 0xFFFFFFu);
    return px;
}

// Every instruction set gives the plain loop's pixels, for every hot mode, with
// and without the source's alpha, at the edge parameters and brightness, on
// spans of every length around the register widths and at odd offsets.
TEST_F(BlendKernelTest, EveryInstructionSetMatchesThePlainLoop) {
    struct Look {
        int br, bg, bb;
    };
    const int modes[] = {0, 1, 2, 3};
    const int params[] = {0, 1, 128, 254, 255};
    const Look looks[] = {{255, 255, 255}, {200, 180, 255}, {0, 128, 255}, {0, 0, 0}};
    std::mt19937 rng(26);
    int compared = 0;
    for (int simd = GFX_SIMD_SSE2; simd <= Gfx_BestSimd(); ++simd) {
        for (int mode : modes)
            for (int param : params)
                for (const Look& look : looks)
                    for (bool srcAlpha : {true, false}) {
                        Gfx_BlendOp op;
                        op.mode = mode;
                        op.param = param;
                        op.br = look.br;
                        op.bg = look.bg;
                        op.bb = look.bb;
                        op.useSrcAlpha = srcAlpha;
                        for (int n : {1, 3, 4, 7, 8, 12, 15, 16, 17, 24, 31, 33, 40, 48, 64, 200}) {
                            const int offset = static_cast<int>(rng() % 3);
                            std::vector<uint32_t> src = RandomSource(rng, n + offset);
                            std::vector<uint32_t> dst = RandomDest(rng, n + offset);
                            std::vector<uint32_t> plain = dst, wide = dst;
                            ASSERT_TRUE(Gfx_UseSimd(GFX_SIMD_PLAIN));
                            Gfx_BlendSpan(plain.data() + offset, src.data() + offset, n, op, nullptr);
                            ASSERT_TRUE(Gfx_UseSimd(static_cast<Gfx_Simd>(simd)));
                            Gfx_BlendSpan(wide.data() + offset, src.data() + offset, n, op, nullptr);
                            ASSERT_EQ(wide, plain) << "set " << simd << " mode " << mode << " param " << param
                                                   << " bright " << look.br << "," << look.bg << "," << look.bb
                                                   << " alpha " << srcAlpha << " n " << n;
                            ++compared;
                        }
                    }
    }
    // SSE2 is part of every x86-64 processor, so at least one set was compared there.
#if defined(__x86_64__)
    EXPECT_GT(compared, 0);
#endif
}

// Subtraction's fast road gives what the general road (taken under a mask that
// blocks nothing) gives, brightness included: a pixel nothing is taken from
// keeps its alpha byte.
TEST_F(BlendKernelTest, SubtractFastRoadMatchesTheMaskedRoad) {
    std::mt19937 rng(3);
    const int n = 300;
    std::vector<uint8_t> noMask(n, 0);
    for (int simd = GFX_SIMD_PLAIN; simd <= Gfx_BestSimd(); ++simd) {
        ASSERT_TRUE(Gfx_UseSimd(static_cast<Gfx_Simd>(simd)));
        for (int param : {0, 3, 128, 255})
            for (int br : {255, 100}) {
                Gfx_BlendOp op;
                op.mode = 3;
                op.param = param;
                op.br = br;
                op.bg = 255 - br / 2;
                op.bb = br;
                std::vector<uint32_t> src = RandomSource(rng, n), dst = RandomDest(rng, n);
                std::vector<uint32_t> fast = dst, general = dst;
                Gfx_BlendSpan(fast.data(), src.data(), n, op, nullptr);
                Gfx_BlendSpan(general.data(), src.data(), n, op, noMask.data());
                ASSERT_EQ(fast, general) << "set " << simd << " param " << param << " bright " << br;
            }
    }
}

// Hand-computed blends through each set, over a destination with a stray alpha
// byte, which turns opaque:
// alpha 200 of a half-covered red: weight 128 x 200 / 255 = 100, so
// red (200 x 100 + 0x34 x 155) / 255 = 0x6E, green 0x56 x 155 / 255 = 0x34,
// blue 0x78 x 155 / 255 = 0x49;
// add at brightness (200, 180, 255) with weight 128: the source becomes
// (157, 180, 16), adds (79, 90, 8) onto (0x34, 0x56, 0x78).
TEST_F(BlendKernelTest, BlendsByHand) {
    struct Case {
        int mode, param, br, bg, bb;
        uint32_t src, expected;
    } cases[] = {
        {1, 200, 255, 255, 255, 0x80C80000u, 0xFF6E3449u},
        {2, 255, 200, 180, 255, 0x80C8FF10u, 0xFF83B080u},
    };
    for (int simd = GFX_SIMD_PLAIN; simd <= Gfx_BestSimd(); ++simd) {
        ASSERT_TRUE(Gfx_UseSimd(static_cast<Gfx_Simd>(simd)));
        for (const Case& c : cases) {
            Gfx_BlendOp op;
            op.mode = c.mode;
            op.param = c.param;
            op.br = c.br;
            op.bg = c.bg;
            op.bb = c.bb;
            std::vector<uint32_t> src(37, c.src), dst(37, 0x12345678u);
            Gfx_BlendSpan(dst.data(), src.data(), 37, op, nullptr);
            for (int i = 0; i < 37; ++i)
                ASSERT_EQ(dst[static_cast<size_t>(i)], c.expected)
                    << std::hex << dst[static_cast<size_t>(i)] << " set " << simd << " mode " << c.mode << " at " << i;
        }
    }
}

// A hand-computed subtraction through each set: 0xC8 - 0xC8 * 64 / 255 = 0x96,
// and a transparent source leaves the destination, stray alpha byte and all.
TEST_F(BlendKernelTest, SubtractByHand) {
    for (int simd = GFX_SIMD_PLAIN; simd <= Gfx_BestSimd(); ++simd) {
        ASSERT_TRUE(Gfx_UseSimd(static_cast<Gfx_Simd>(simd)));
        Gfx_BlendOp op;
        op.mode = 3;
        op.param = 64;
        std::vector<uint32_t> src(20, 0xFFC80000u), dst(20, 0x12C80000u);
        src[5] = 0x00FFFFFFu;
        Gfx_BlendSpan(dst.data(), src.data(), 20, op, nullptr);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(dst[static_cast<size_t>(i)], i == 5 ? 0x12C80000u : 0xFF960000u) << "set " << simd << " at " << i;
    }
}

}  // namespace

#include "GfxTestSupport.h"

namespace {

// An image file with an alpha channel whose every pixel is opaque draws as the
// opaque image it is, in every mode; pixels captured into it later with real
// transparency are drawn with that transparency again.
TEST_F(GfxTest, OpaqueImageWithAlphaChannelDrawsAsBefore) {
    Plat_ResizeBackBuffer(4, 1);
    std::vector<uint8_t> png = PngBytes(Solid(4, 1, 0xFFFF0000u));
    int g = KitGraph_CreateFromMemory(png.data(), png.size());
    ASSERT_NE(g, -1);
    struct Case {
        int mode, param;
        uint32_t dst, expected;
    } cases[] = {
        {0, 255, 0xFF0000FFu, 0xFFFF0000u},
        {1, 128, 0xFF000000u, 0xFF800000u},   // 255 x 128 / 255
        {2, 255, 0xFF102030u, 0xFFFF2030u},
        {3, 64, 0xFFC80000u, 0xFF880000u},    // 0xC8 - 255 x 64 / 255 = 0x88
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (int x = 0; x < 4; ++x) Plat_BackBuffer().Set(x, 0, c.dst);
        KitDraw_SetBlendMode(c.mode, c.param);
        ASSERT_EQ(KitDraw_Graph(0, 0, g, 1), 0);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Plat_BackBuffer().At(x, 0), c.expected) << std::hex << Plat_BackBuffer().At(x, 0);
    }

    // Half-covered red captured from an alpha screen into the image.
    int screen = KitGraph_CreateScreen(4, 1, 1);
    KitScreen_SetDrawTarget(screen);
    KitDraw_SetBlendMode(0, 255);
    int half = KitGraph_CreateFromPixels(Solid(4, 1, 0x80FF0000u), true);
    ASSERT_EQ(KitDraw_Graph(0, 0, half, 1), 0);
    ASSERT_EQ(KitGraph_CaptureScreen(0, 0, 4, 1, g), 0);
    KitScreen_SetDrawTarget(-2);
    for (int x = 0; x < 4; ++x) Plat_BackBuffer().Set(x, 0, 0xFF0000FFu);
    ASSERT_EQ(KitDraw_Graph(0, 0, g, 1), 0);
    // 0xFF x 128 / 255 = 0x80 red over blue keeping 127 / 255 of it.
    EXPECT_EQ(Plat_BackBuffer().At(0, 0), 0xFF80007Fu) << std::hex << Plat_BackBuffer().At(0, 0);
}

}  // namespace
