#include <gtest/gtest.h>

#include <map>

#include "TextFontFixture.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/graphics/KitGraph.h"
#include "text/TextExpand.h"

namespace {

std::map<std::string, int> g_images;

// Inline images come from a stand-in graphic cache holding one 64 x 96 image
// whose four 32 x 32 cells of the first two rows are coloured apart.
class TextInlineImage : public TextFontTest {
protected:
    void SetUp() override {
        TextFontTest::SetUp();
        if (IsSkipped()) return;
        Surface s(64, 96, 0xFF808080u);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) s.Set(x, y, kCells[(y / 32) * 2 + x / 32]);
        g_images.clear();
        g_images["pic.png"] = KitGraph_CreateFromPixels(s, true);
        g_TextServices.loadCachedGraphic = [](const std::string& name) {
            auto it = g_images.find(name);
            return it == g_images.end() ? -1 : it->second;
        };
    }
    void TearDown() override {
        for (auto& [name, h] : g_images) KitHandle_Delete(h);
        TextFontTest::TearDown();
    }
    void MeasureOf(const std::string& source, int* w, int* h) {
        Game_TextEngine e;
        e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
        e.Measure(w, h);
    }
    static constexpr uint32_t kCells[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
};

TEST_F(TextInlineImage, SizesFromSelectors) {
    struct Case { const char* source; int w; int h; } cases[] = {
        {"\\img[pic.png]", 64, 96},
        {"\\img[<CUT/X0-32/Y32-64>pic.png]", 32, 32},
        {"\\img[<CUT/X-5-3/Y0-4>pic.png]", 10, 4},       // x -5 .. 5: kept inside the image
        {"\\img[<CUT/X60-10/Y90-2>pic.png]", 1, 1},       // never empty or negative
        {"\\img[<ANIME/X2/Y3/4>pic.png]", 32, 32},
        {"\\isize[50]\\img[pic.png]", 32, 48},
        {"\\img[missing.png]A", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        int w = -1, h = -1;
        MeasureOf(c.source, &w, &h);
        if (c.w == 0) {
            EXPECT_GT(w, 0);  // only the character after it
        } else {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}

TEST_F(TextInlineImage, CutDrawsTheChosenCell) {
    Plat_ResizeBackBuffer(100, 100);
    Game_TextEngine e;
    e.instant = 1;
    e.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false,
                                    "\\img[<CUT/X0-32/Y32-64>pic.png]");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    e.Render(true, 0, 1, 1);
    const Surface& s = Plat_BackBuffer();
    EXPECT_EQ(s.At(5, 5) & 0xFFFFFF, kCells[2] & 0xFFFFFF);    // the cell at (0, 32)
    EXPECT_EQ(s.At(30, 30) & 0xFFFFFF, kCells[2] & 0xFFFFFF);
    EXPECT_EQ(s.At(40, 5) & 0xFFFFFF, 0u);                      // nothing beside it

    // Animation cells advance with the screen's animation counter: 2 x 2
    // cells of the top 64 x 64, one per frame.
    Game_TextEngine anim;
    anim.instant = 1;
    anim.sourceText = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, "\\img[<ANIME/X2/Y3/1>pic.png]");
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        g_Screen.frameCount = frame;
        Plat_ResizeBackBuffer(100, 100);
        anim.Render(true, 0, 1, 1);
        EXPECT_EQ(Plat_BackBuffer().At(10, 10) & 0xFFFFFF, kCells[frame] & 0xFFFFFF);
    }
}

TEST_F(TextInlineImage, FailingFontIsReportedOncePerSize) {
    Plat_ResizeBackBuffer(100, 100);
    // A creation that hands back a handle the kit does not know.
    g_TextServices.createFont = [](const char*, int, int, int, int, int, int, int) { return 0x7FFF0000; };
    Game_FontCache::Flush();
    Game_TextEngine e;
    e.instant = 1;
    e.sourceText = "AB";
    for (int frame = 0; frame < 3; ++frame) e.Render(true, 0, 1, 1);
    ASSERT_EQ(scope_.world().reports.size(), 1u);
    EXPECT_NE(scope_.world().reports[0][0].find("21"), std::string::npos);
    EXPECT_EQ(e.penX, 0);  // skipped characters do not advance the pen
}

}  // namespace
