#include <gtest/gtest.h>

#include <filesystem>

#include "TextFontFixture.h"
#include "data/TempDir.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "text/TextExpand.h"

namespace {

using TextRenderPng = TextFontTest;

int CountColour(const Surface& s, int x1, int x2, bool (*match)(uint32_t)) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = std::max(0, x1); x < std::min(s.width, x2); ++x) n += match(s.At(x, y)) ? 1 : 0;
    return n;
}

// A line with colours, an icon and Japanese text, drawn into the back buffer
// and written as a PNG into the test's own folder.
TEST_F(TextRenderPng, ColoursIconAndJapaneseAreDrawn) {
    if (!TextFontFileExists(kTextIpaGothic)) GTEST_SKIP() << "install fonts-ipafont-gothic";
    // Colour 13 is the ruby colour.
    SetPalette({0xFFFFFF, 0xFF4040, 0x40FF40, 0x6080FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF80});
    Surface icon(16, 16, 0xFFFFD000u);
    for (int i = 0; i < 16; ++i) icon.Set(i, i, 0xFF000000u);
    g_TextIcons.handles.assign(2, 0);
    g_TextIcons.handles[1] = KitGraph_CreateFromPixels(icon, true);
    g_TextIcons.widths[1] = 16;
    g_TextIcons.heights[1] = 16;

    Plat_ResizeBackBuffer(480, 96);
    g_Screen.rubySize = 12;
    Game_TextEngine e;
    e.instant = 1;
    e.originX = 8;
    e.originY = 8;
    e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false,
                                    "Hello \\c[1]red \\c[2]green\\c[0] \\i[1] 日本語のテキスト\n"
                                    "\\E\\cE[1]\\c[3]Edge\\N \\cS[1]\\sh+shadow\\sh- \\r[漢字,かんじ]");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    e.Render(true, 0, 1, 1);

    const Surface& s = Plat_BackBuffer();
    TempDir dir;
    ASSERT_TRUE(Plat_WritePng(s, dir / "colours_icon_japanese.png"));

    const auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120; };
    const auto green = [](uint32_t p) { return ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 120; };
    const auto gold = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFD000; };
    const auto white = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; };
    EXPECT_GT(CountColour(s, 0, s.width, red), 20);
    EXPECT_GT(CountColour(s, 0, s.width, green), 20);
    EXPECT_GT(CountColour(s, 0, s.width, gold), 100);  // the icon, whole but its diagonal
    // Japanese glyphs to the right of the icon.
    int iconRight = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (gold(s.At(x, y))) iconRight = std::max(iconRight, x);
    EXPECT_GT(CountColour(s, iconRight + 4, s.width, white), 150);
    const auto ruby = [](uint32_t p) { return ((p >> 16) & 0xFF) > 200 && (p & 0xFF) < 160 && ((p >> 8) & 0xFF) > 200; };
    EXPECT_GT(CountColour(s, 0, s.width, ruby), 20);
    EXPECT_GT(w, 200);
    EXPECT_GT(h, 40);
    KitHandle_Delete(g_TextIcons.handles[1]);
}

// The rows that hold ruby-coloured (yellow) pixels, as first and last row.
std::pair<int, int> YellowRows(const Surface& s) {
    int top = -1, bottom = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint32_t p = s.At(x, y);
            if (((p >> 16) & 0xFF) > 60 && (p & 0xFF) < 20) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
    return {top, bottom};
}

// Ruby text is drawn in a font of the ruby size as set (10 stays 10; the base
// text's size mapping would make it 9), its top (ruby size x scale2) / 2 above
// the line's base text, at pixel scale 1 and 2. The reference is the same ruby
// drawn by the kit at that size and place.
TEST_F(TextRenderPng, RubyTakesItsSizeAsSetAndSitsAboveTheLine) {
    SetPalette({0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF00});
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        scope_.world().geometry.scale = scale;
        g_Screen.rubySize = 10;
        Plat_ResizeBackBuffer(320, 120);
        Surface& back = Plat_BackBuffer();
        std::fill(back.pixels.begin(), back.pixels.end(), 0xFF000000u);
        Game_TextEngine e;
        e.instant = 1;
        e.originX = 40;
        e.originY = 60;
        e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, "\\r[i,WWW]");
        int w = 0, h = 0;
        e.Measure(&w, &h);
        e.Render(true, 0, 1, 1);
        const std::pair<int, int> drawn = YellowRows(back);
        ASSERT_GE(drawn.first, 0);

        // Line maximum and base size are equal on a one-size line: the ruby's
        // top is 60 - 10 x (2 x scale) / 2.
        const int scale2 = 2 * scale;
        std::fill(back.pixels.begin(), back.pixels.end(), 0xFF000000u);
        const int handle = g_FontCache.GetHandle(0, 10 * scale2 / 2, Font_GetTextThickness(), 0,
                                                 g_FontCache.antialiasIndex);
        KitString_Draw(40, 60 - 10 * scale2 / 2, "WWW", e.GetPaletteColor(13), handle, e.GetPaletteColor(13));
        EXPECT_EQ(drawn, YellowRows(back));
    }
}

// On a line whose first character is larger than the ruby's base text, the
// ruby stands on the line's top plus the difference of the two sizes, less
// (ruby size x scale2) / 2; at pixel scale 2 the difference is not doubled.
TEST_F(TextRenderPng, RubyAfterALargerCharacterKeepsTheLineFormulaAtScale2) {
    SetPalette({0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF00});
    scope_.world().geometry.scale = 2;
    g_Screen.rubySize = 10;
    Plat_ResizeBackBuffer(320, 160);
    Surface& back = Plat_BackBuffer();
    std::fill(back.pixels.begin(), back.pixels.end(), 0xFF000000u);
    Game_TextEngine e;
    e.instant = 1;
    e.originX = 40;
    e.originY = 60;
    // Sizes 20 and 12 keep their values at scale 2.
    e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, "\\f[20]W\\f[12]\\r[i,WWW]");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    e.Render(true, 0, 1, 1);
    const std::pair<int, int> drawn = YellowRows(back);
    ASSERT_GE(drawn.first, 0);

    // 60 + (20 - 12) - 10 x 4 / 2 = 48.
    std::fill(back.pixels.begin(), back.pixels.end(), 0xFF000000u);
    const int handle = g_FontCache.GetHandle(0, 10 * 4 / 2, Font_GetTextThickness(), 0, g_FontCache.antialiasIndex);
    KitString_Draw(40, 48, "WWW", e.GetPaletteColor(13), handle, e.GetPaletteColor(13));
    EXPECT_EQ(drawn, YellowRows(back));
}

}  // namespace
