/*
 * Tests the text engine: font size adjustment, reveal speed reset, palette lookup, measuring,
 * step-by-step reveal, waits, the state set by embedded commands, ruby and alignment. Most cases
 * build source text with Text_ExpandCodes so backslash codes become the engine's byte runs. They
 * then call ResetText, Measure or Render and read the engine's public fields, such as penX,
 * revealSpeed and waitFrames. The TextFontTest fixture supplies SetPalette and WidthOf, and
 * TextServicesScope supplies the world geometry the engine reads.
 */
#include <gtest/gtest.h>

#include "TextFontFixture.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "text/EncodedText.h"
#include "text/TextExpand.h"

namespace {

// Expands with event, common event and map ids all 0, not value-only, no wrap, no prefix or suffix
// and no @ line handling, so only the codes themselves turn into runs.
std::string Expand(const std::string& source) {
    return Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
}

// Each row writes scale and data version into the shared world geometry before the call. Per the
// table, request 200 gives 128 at scale 1 but 64 at scale 2, and requests of 0 or -5 still give
// positive sizes (4 and 2).
TEST(TextEngineSize, AdjustFontSizeByVersionAndScale) {
    TextServicesScope scope;
    struct Case { int scale; int version; int request; int want; } cases[] = {
        {1, 300, 8, 7},   {2, 300, 8, 8},    {1, 300, 200, 128}, {2, 300, 200, 64}, {1, 300, 3, 4},
        {1, 210, 3, 7},   {1, 300, 22, 21},  {1, 300, 26, 25},   {1, 300, 11, 9},   {2, 300, 5, 6},
        {2, 210, 100, 64}, {2, 300, -5, 2}, {1, 300, 0, 4},     {2, 300, 13, 12},
    };
    for (const auto& c : cases) {
        // Labels any failure with scale/version/request, such as "2/300/200".
        SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.version) + "/" + std::to_string(c.request));
        scope.world().geometry.scale = c.scale;
        scope.world().geometry.dataVersion = c.version;
        EXPECT_EQ(Game_TextEngine::AdjustFontSize(c.request), c.want);
    }
}

TEST(TextEngineReset, SpeedRunLowersTheRevealSpeed) {
    TextServicesScope scope;
    scope.world().geometry.framesPerUpdate = 2;
    Game_TextEngine e;
    e.sourceText = Expand("\\sp[3]abc");
    e.ResetText();
    EXPECT_DOUBLE_EQ(e.revealSpeed, 15.0);  // (0 + 1) x 30 / 2
    e.sourceText = Expand("abcd\\sp[3]");
    e.revealSpeed = 240.0;
    e.ResetText();
    EXPECT_DOUBLE_EQ(e.revealSpeed, 75.0);
    // With instant set, ResetText pushes revealProgress past any text length, so the next Render
    // shows everything.
    e.instant = 1;
    e.ResetText();
    EXPECT_GE(e.revealProgress, 1'000'000.0);
}

using TextEngine = TextFontTest;

TEST_F(TextEngine, PaletteFromSystemDatabaseAndBlackOutside) {
    SetPalette({0xFF0000, 0x00FF00});
    Game_TextEngine e;
    e.sourceText = "x";
    e.Render(false, 0, 1, 1);
    EXPECT_EQ(e.GetPaletteColor(0), KitDraw_MakeColor(255, 0, 0));
    EXPECT_EQ(e.GetPaletteColor(1), KitDraw_MakeColor(0, 255, 0));
    // Index 2 is past the two-entry palette, and -1 is below it; both read black.
    EXPECT_EQ(e.GetPaletteColor(2), KitDraw_MakeColor(0, 0, 0));
    EXPECT_EQ(e.GetPaletteColor(-1), KitDraw_MakeColor(0, 0, 0));
    SetPalette({0x0000FF});  // built once per engine
    e.Render(false, 0, 1, 1);
    // Green is still read, not the new blue, because the palette is not rebuilt.
    EXPECT_EQ(e.GetPaletteColor(1), KitDraw_MakeColor(0, 255, 0));
}

TEST_F(TextEngine, MeasuresLinesSizesAndIcons) {
    Game_TextEngine e;
    int w = -1, h = -1;
    // Both outputs start at -1, so the zeros show Measure writes them even for empty text.
    e.Measure(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    e.sourceText = "AB";
    e.Measure(&w, &h);
    EXPECT_EQ(w, WidthOf("A") + WidthOf("B"));
    EXPECT_EQ(h, 21);  // default size 22 maps to 21 at scale 1

    e.sourceText = "AB\nA";
    e.Measure(&w, &h);
    EXPECT_EQ(w, WidthOf("AB"));
    ASSERT_EQ(e.lineWidths.size(), 2u);
    EXPECT_EQ(e.lineWidths[1], WidthOf("A"));
    EXPECT_EQ(e.lineTops[1], 21 + 6);  // line height + line spacing 6 (option 11 default) at tile 32
    EXPECT_EQ(h, 21 + 6 + 21);

    e.sourceText = Expand("A\\f[40]B");
    e.Measure(&w, &h);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(w, WidthOf("A") + WidthOf("B", 40));

    e.sourceText = Expand("\\-[3]AB");
    e.Measure(&w, &h);
    EXPECT_EQ(w, WidthOf("A") + WidthOf("B") - 2 * 3);

    // Six icon slots, of which only slot 5 has a graphic and a size; \i[4] has handle 0 and adds
    // no width.
    g_TextIcons.handles.assign(6, 0);
    g_TextIcons.handles[5] = KitGraph_Create(16, 30);
    g_TextIcons.widths[5] = 16;
    g_TextIcons.heights[5] = 30;
    e.sourceText = Expand("A\\i[5]B\\i[4]");
    e.Measure(&w, &h);
    EXPECT_EQ(w, WidthOf("A") + 16 + WidthOf("B"));
    EXPECT_EQ(h, 30);
    // \isize[50] halves the icon: 16x30 measures as 8x15.
    e.sourceText = Expand("\\isize[50]\\i[5]");
    e.Measure(&w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 15);
    KitHandle_Delete(g_TextIcons.handles[5]);
}

TEST_F(TextEngine, RevealStopsTheWalk) {
    Plat_ResizeBackBuffer(320, 240);
    Game_TextEngine e;
    e.sourceText = "AB";
    // The first Render with reveal on only sets up; revealProgress 0 draws nothing.
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, 0);  // nothing before the first advance
    e.revealProgress = 1.0;
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, WidthOf("A"));
    e.sourceText = "あい";
    e.Render(true, 0, 1, 1);  // a new text resets the reveal
    e.revealProgress = 1.0;
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, 0);  // a full-width character needs 2 units
    e.revealProgress = 2.0;
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, WidthOf("あ"));
}

// \. starts a 16-frame wait and stops the walk after "A". Once the caller zeroes waitFrames, the
// same wait is passed, not restarted.
TEST_F(TextEngine, TimedAndKeyWaits) {
    Plat_ResizeBackBuffer(320, 240);
    Game_TextEngine e;
    e.sourceText = Expand("A\\.B");
    e.instant = 1;
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.waitFrames, 16);
    EXPECT_EQ(e.penX, WidthOf("A"));
    e.waitFrames = 0;  // the owner counted it down
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.waitFrames, 0);  // not started again
    EXPECT_EQ(e.penX, WidthOf("A") + WidthOf("B"));

    e.sourceText = Expand("A\\!B");
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.waitingForKey, 1);
    EXPECT_EQ(e.penX, WidthOf("A"));
    e.waitingForKey = 0;
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, WidthOf("AB"));

    Game_TextEngine choice;
    // In choice mode the key wait \! is skipped, so the whole "AB" is drawn.
    choice.choiceMode = 1;
    choice.instant = 1;
    choice.sourceText = Expand("A\\!B");
    choice.Render(true, 0, 1, 1);
    EXPECT_EQ(choice.waitingForKey, 0);
    EXPECT_EQ(choice.penX, WidthOf("AB"));
}

TEST_F(TextEngine, RunCommandsSetTheirState) {
    // Twenty palette entries, so \c[9999] ends at colour 19, the last index.
    SetPalette({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    Plat_ResizeBackBuffer(320, 240);
    Game_TextEngine e;
    e.instant = 1;
    e.sourceText = Expand("\\c[9999]A\\font[2]\\cE[4]\\cS[5]\\wE[3]B\\^");
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.colour, 19);
    EXPECT_EQ(e.fontSlot, 2);
    EXPECT_EQ(e.edgeColour, 4);
    EXPECT_EQ(e.shadowColour, 5);
    EXPECT_EQ(e.edgeSize, 3);
    EXPECT_EQ(e.autoClose, 1);

    e.sourceText = Expand("\\sp[0]A");
    // \sp[0] takes its speed from g_Screen.textSpeed, set here before the Render that reads it.
    g_Screen.textSpeed = 77;
    e.Render(true, 0, 1, 1);
    EXPECT_DOUBLE_EQ(e.revealSpeed, 77.0);

    // \ax and \ay place the pen absolutely: "B" starts at x 100 on y 50.
    e.sourceText = Expand("A\\ax[100]\\ay[50]B");
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, 100 + WidthOf("B"));
    EXPECT_EQ(e.penY, 50);

    // A text ending inside a run stops there.
    e.sourceText = "A" + Bytes({1, 6, 2, 0x0E});
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, WidthOf("A"));
}

TEST_F(TextEngine, RubySpreadsOverTheBaseAndCountsReveal) {
    Plat_ResizeBackBuffer(320, 240);
    Game_TextEngine e;
    e.instant = 1;
    e.sourceText = Expand("\\r[ABCD,x]E");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    EXPECT_EQ(w, WidthOf("ABCDE"));  // ruby does not move the pen
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, WidthOf("ABCDE"));
    // Huge ruby sizes are kept to a font size the cache can hold.
    g_Screen.rubySize = 1'000'000'000;
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, WidthOf("ABCDE"));
}

TEST_F(TextEngine, RubyRevealBeforeVersion230DrawsTheWholeBase) {
    Plat_ResizeBackBuffer(320, 240);
    // The data version is set before the engine is made, so the reveal rule below applies.
    scope_.world().geometry.dataVersion = 220;
    Game_TextEngine e;
    e.sourceText = Expand("\\r[AB,x]C");
    e.Render(true, 0, 1, 1);
    e.revealProgress = 1.0;
    e.Render(true, 0, 1, 1);
    EXPECT_EQ(e.penX, WidthOf("AB"));        // the base whatever the reveal, not the C
    EXPECT_DOUBLE_EQ(e.revealProgress, 6.0);  // moved past the group, less its base bytes
}

TEST_F(TextEngine, AlignmentUsesTheMeasuredWidestLine) {
    SetPalette({0xFFFFFF});
    Plat_ResizeBackBuffer(400, 100);
    Game_TextEngine e;
    e.instant = 1;
    e.sourceText = Expand("WWWWWWWW\n<R>i");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    e.Render(true, 0, 1, 1);
    // The right-aligned "i" ends near the right edge of the widest line.
    const Surface& s = Plat_BackBuffer();
    int rightmost = -1;
    // Rows 30 to 59 lie in the second line, which starts at 27 (21 line height plus 6 spacing, as
    // measured above). Any non-black pixel there belongs to the right-aligned "i".
    for (int y = 30; y < 60 && y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if ((s.At(x, y) & 0xFFFFFF) != 0) rightmost = std::max(rightmost, x);
    // The "i" must end within about 2 pixels of w, the widest line's width from Measure.
    EXPECT_GT(rightmost, w - WidthOf("i") - 2);
    EXPECT_LE(rightmost, w + 2);
}

}  // namespace
