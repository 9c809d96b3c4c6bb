// How much of a text the engine lays out (all of it, whatever its length),
// what a walk inside a script's command charges, the layout a range of
// pictures shares, and the drawing layout kept between frames.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>

#include "TextFontFixture.h"
#include "gamedata/GameData.h"
#include "interpreter/WorkMeter.h"
#include "platform/BackBuffer.h"
#include "platform/ScriptWork.h"
#include "platform/graphics/KitDraw.h"
#include "text/TextExpand.h"
namespace {

std::string Expand(const std::string& source) {
    return Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
}

std::string Lines(int count, const std::string& line) {
    std::string s;
    for (int i = 0; i < count; ++i) s += line + "\n";
    return s;
}

using TextLayoutLength = TextFontTest;

// The default font is 21 pixels high and a line is followed by the line
// spacing setting, 6 at 32-pixel tiles: 27 pixels a line.
constexpr int kLineHeight = 21, kLinePitch = 27;

// A text of any number of lines is laid out whole, every line at its place,
// measured and drawn alike.
TEST_F(TextLayoutLength, EveryLineIsLaidOutWhateverTheCount) {
    const int ab = WidthOf("a") + WidthOf("b");
    const struct {
        const char* what;
        int lines;
        bool finalLineEnd;
    } cases[] = {
        {"a credits roll of a thousand lines", 1000, false},
        {"8,192 lines", 8192, true},
        {"8,492 lines, no final line end", 8492, false},
        {"ten thousand lines", 10000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = Lines(c.lines, "ab");
        if (!c.finalLineEnd) text.pop_back();
        Game_TextEngine e;
        e.sourceText = text;
        int w = 0, h = 0;
        e.Measure(&w, &h);
        EXPECT_EQ(w, ab);
        EXPECT_EQ(h, (c.lines - 1) * kLinePitch + kLineHeight);
        ASSERT_EQ(e.lineTops.size(), static_cast<size_t>(c.lines));
        EXPECT_EQ(e.lineTops.back(), (c.lines - 1) * kLinePitch);
        EXPECT_EQ(e.lineWidths.back(), ab);
        // Three items a line, the last line's end only where there is one.
        const int64_t items = 3 * int64_t{c.lines} - (c.finalLineEnd ? 0 : 1);
        EXPECT_EQ(e.LastWalkItems(), items);

        // Drawn at once, the walk goes as far.
        e.instant = 1;
        e.lastText.clear();
        e.Render(true, 0.0, 1.0, 1.0);
        EXPECT_EQ(e.LastWalkItems(), items);
        EXPECT_EQ(e.position, static_cast<int>(text.size()));
    }
}

// One line of any length is laid out whole; a ruby's base and text too.
TEST_F(TextLayoutLength, OneLongLineIsLaidOutWhole) {
    const int wide = WidthOf("W");
    for (const int characters : {4000, 262144, 300000}) {
        SCOPED_TRACE(characters);
        Game_TextEngine e;
        e.sourceText.assign(static_cast<size_t>(characters), 'W');
        int w = 0, h = 0;
        e.Measure(&w, &h);
        EXPECT_EQ(w, characters * wide);
        EXPECT_EQ(h, kLineHeight);
        EXPECT_EQ(e.LastWalkItems(), characters);
    }
    // The ruby run, its base of 300,010 characters, the comma and the one
    // ruby character: the base's width is the line's.
    Game_TextEngine e;
    e.sourceText = Expand("\\r[" + std::string(300010, 'W') + ",x]");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    EXPECT_EQ(w, 300010 * wide);
    EXPECT_EQ(e.LastWalkItems(), 1 + 300010 + 1 + 1);
}

// The last word of a text past 270,000 items stands where its codes put it.
TEST_F(TextLayoutLength, TheLastWordOfALongTextHasItsPlace) {
    Game_TextEngine e;
    e.sourceText = Expand(std::string(270000, 'x') + "\\ax[10]\\ay[300]END");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    ASSERT_FALSE(e.lineTops.empty());
    EXPECT_EQ(e.lineTops.back(), 300);
    EXPECT_EQ(e.lineWidths.back(), 270000 * WidthOf("x"));  // the line's widest point
    EXPECT_EQ(h, 300 + kLineHeight);
    EXPECT_EQ(e.penX, 10 + WidthOf("E") + WidthOf("N") + WidthOf("D"));
}

// A walk inside a script's command charges the meter its items at the rate
// and one read of a new text at the copy rate (the engine holds it by
// reference and reads it through once, for its speed run): shown at once,
// the measure and the drawing layout each walk the whole text. Measured again, nothing has
// changed and nothing is walked: the kept measure and layout are looked up
// and that is charged; outside a command nothing is charged.
// (The fonts have measured these characters already, outside any command:
// a character's first measure is the font's own charge.)
TEST_F(TextLayoutLength, AWalkInACommandChargesItsItemsOnce) {
    const auto charged = [](Game_TextEngine& e, bool inCommand) {
        g_CommandWorkThisFrame = 0;
        if (inCommand) {
            ScriptWorkScope command;
            e.Measure(nullptr, nullptr);
        } else {
            e.Measure(nullptr, nullptr);
        }
        const uint64_t units = static_cast<uint64_t>(g_CommandWorkThisFrame);
        g_CommandWorkThisFrame = 0;
        return units;
    };
    const std::string long200(200 * 1024, 'W');
    const struct {
        std::string text;
        uint64_t items;
    } cases[] = {
        {"ab\ncd", 5},
        {Lines(10000, "x"), 20000},
        {long200 + long200, 400 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Game_TextEngine warm;
        warm.sourceText = c.text;
        warm.Measure(nullptr, nullptr);
        Game_TextEngine e;
        e.instant = 1;
        e.sourceText = c.text;
        // 64 bytes a unit up to a MiB, 2 units for 3 bytes past it; 6 a
        // copy, and 12 more for a text of 16 bytes or more.
        const uint64_t size = c.text.size();
        // The bytes from 4 KiB to 64 KiB: 128 a unit.
        const uint64_t first = std::min<uint64_t>(size, 1u << 20);
        const uint64_t near = std::min<uint64_t>(first, 65536) - std::min<uint64_t>(first, 4096);
        const uint64_t copy = (first - near + 63) / 64 + (near + 127) / 128 +
                              (size <= (1u << 20) ? 0 : ((size - (1u << 20)) * 2 + 2) / 3) + 6 +
                              (size >= 16 ? 12 : 0);
        // The layout's lookup is charged as a kept one's is.
        EXPECT_EQ(charged(e, true), 2 * c.items * TEXT_LAYOUT_UNITS_PER_ITEM + copy + TEXT_KEPT_LOOKUP_UNITS);
        EXPECT_EQ(charged(e, true), 2 * TEXT_KEPT_LOOKUP_UNITS);
        e.lastText.clear();
        EXPECT_EQ(charged(e, false), 0u);
    }
}

// A drawing layout is made once for a text and kept while nothing it reads
// changes: frames that reveal more of it (drawn upright and turned), and the
// same text measured again (a move), walk it from its start no more.
TEST_F(TextLayoutLength, TheDrawingLayoutIsMadeOnceForAText) {
    Game_TextEngine e;
    e.sourceText = Lines(10000, "Line");
    const int64_t before = Game_TextEngine::LayoutWalks();
    e.Measure(nullptr, nullptr);
    EXPECT_EQ(Game_TextEngine::LayoutWalks() - before, 2);  // the measure and the drawing layout
    for (int frame = 0; frame < 40; ++frame) {
        e.revealProgress += 1500.0;
        e.Render(true, 0.0, 1.0, 1.0);
        e.Render(true, 0.3, 0.5, 2.0);
    }
    // 60,000 units reveal the 50,000 of the text: the walk reached its end.
    EXPECT_EQ(e.position, static_cast<int>(e.text.size()));
    e.Measure(nullptr, nullptr);
    e.Render(true, 0.0, 1.0, 1.0);
    EXPECT_EQ(Game_TextEngine::LayoutWalks() - before, 2);

    // Another text, or other settings the walk reads, are laid out anew.
    e.sourceText = Lines(10000, "Lime");
    e.Measure(nullptr, nullptr);
    EXPECT_EQ(Game_TextEngine::LayoutWalks() - before, 4);
    g_Screen.defaultFontSize = 30;
    e.Measure(nullptr, nullptr);
    EXPECT_EQ(Game_TextEngine::LayoutWalks() - before, 6);
}

// The lines of a long text that stand on the screen draw exactly as the
// same lines drawn alone at the same place, and the reveal stops them at the
// same character: upright, scaled and turned half round (where the turn's
// arithmetic is exact, origins on half pixels).
TEST_F(TextLayoutLength, ALongTextDrawsWhatIsOnTheScreenAsThoseLinesAlone) {
    SetPalette({0xFFFFFF, 0xFF4040});
    constexpr int kFirst = 6000, kCount = 40;
    std::string all, part;
    int64_t unitsBefore = 0;  // reveal units of the lines before kFirst
    for (int i = 0; i < 10000; ++i) {
        const std::string words = "Line " + std::to_string(i);
        const bool red = i % 7 == 0;
        const std::string line = words + (red ? " \\c[1]red\\c[0]" : "") + "\n";
        all += line;
        if (i >= kFirst && i < kFirst + kCount) part += line;
        if (i < kFirst) unitsBefore += static_cast<int64_t>(words.size()) + (red ? 4 : 0) + 1;
    }
    const double pi = std::acos(-1.0);
    const struct {
        const char* what;
        double angle, sx, sy;
        float x, y;
        double reveal;  // of the lines alone; 0: all of them
    } cases[] = {
        {"upright", 0.0, 1.0, 1.0, 40.0f, 0.0f, 0.0},
        {"upright, revealed into line 6008", 0.0, 1.0, 1.0, 40.0f, 0.0f, 8 * 10 + 4 + 5},
        {"scaled", 0.0, 1.5, 0.5, 40.0f, 0.0f, 0.0},
        {"turned half round", pi, 1.0, 1.0, 600.5f, 479.5f, 0.0},
    };
    Plat_ResizeBackBuffer(640, 480);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto draw = [&](const std::string& text, double shift, double reveal) {
            Plat_BackBuffer() = Surface(640, 480, 0xFF000000u);
            Game_TextEngine e;
            e.sourceText = Expand(text);
            e.Measure(nullptr, nullptr);
            e.revealProgress = reveal;
            // The origin moved back along the text's own downward axis by
            // the lines before, so those lines stand where the alone text's do.
            e.originX = static_cast<float>(c.x + shift * c.sy * std::sin(c.angle));
            e.originY = static_cast<float>(c.y - shift * c.sy * std::cos(c.angle));
            for (int frame = 0; frame < 2; ++frame) e.Render(true, c.angle, c.sx, c.sy);
            return Plat_BackBuffer();
        };
        const double whole = 1.0e6;
        const Surface alone = draw(part, 0.0, c.reveal == 0.0 ? whole : c.reveal);
        const Surface inAll =
            draw(all, kFirst * double{kLinePitch}, c.reveal == 0.0 ? whole : unitsBefore + c.reveal);
        int lit = 0, differ = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                lit += alone.At(x, y) != 0xFF000000u;
                differ += alone.At(x, y) != inAll.At(x, y);
            }
        EXPECT_GT(lit, 1000);
        EXPECT_EQ(differ, 0);
    }
}

void ExpectSameLayout(const Game_TextEngine& a, const Game_TextEngine& b) {
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.lastText, b.lastText);
    EXPECT_EQ(a.lineWidths, b.lineWidths);
    EXPECT_EQ(a.lineTops, b.lineTops);
    EXPECT_EQ(a.lineHeights, b.lineHeights);
    EXPECT_EQ(a.linePixelWidths, b.linePixelWidths);
    EXPECT_EQ(a.maxLineWidth, b.maxLineWidth);
    EXPECT_EQ(a.maxLinePixelWidth, b.maxLinePixelWidth);
    EXPECT_EQ(a.penX, b.penX);
    EXPECT_EQ(a.penY, b.penY);
    EXPECT_EQ(a.lineIndex, b.lineIndex);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.codeBytes, b.codeBytes);
    EXPECT_EQ(a.fontSize, b.fontSize);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.edgeSize, b.edgeSize);
    EXPECT_EQ(a.fontSlot, b.fontSlot);
    EXPECT_EQ(a.edgeColour, b.edgeColour);
    EXPECT_EQ(a.shadowColour, b.shadowColour);
    EXPECT_DOUBLE_EQ(a.revealSpeed, b.revealSpeed);
    EXPECT_DOUBLE_EQ(a.revealProgress, b.revealProgress);
    EXPECT_DOUBLE_EQ(a.previousReveal, b.previousReveal);
    EXPECT_EQ(a.scale2, b.scale2);
}

// Engines given one text inside a shared measure lay it out once, and each
// is left exactly as its own walk leaves it: rows of linePixelWidths the walk
// does not write (a line of no width) keep what the engine held before.
TEST_F(TextLayoutLength, ASharedMeasureLaysOutOnceAndLeavesEachEngineAsItsWalk) {
    SetPalette({0xFFFFFF, 0xFF0000});
    const std::string text = Expand("\\sp[40]ab\n\n\\c[1]\\f[30]cd\\E\nW");
    const std::vector<int> stale = {500, 501, 502, 503, 504, 505};
    Game_TextEngine alone, staleAlone;
    staleAlone.linePixelWidths = stale;
    for (Game_TextEngine* e : {&alone, &staleAlone}) {
        e->sourceText = text;
        e->Measure(nullptr, nullptr);
    }
    ASSERT_EQ(staleAlone.linePixelWidths[1], 501);  // line 1 has no width
    ASSERT_NE(staleAlone.linePixelWidths[0], 500);

    Text_SharedMeasure share;
    const int64_t before = Text_SharedMeasure::WalksRun();
    Game_TextEngine first, second, third;
    third.linePixelWidths = stale;
    for (Game_TextEngine* e : {&first, &second, &third}) {
        e->sourceText = text;
        e->Measure(nullptr, nullptr);
    }
    EXPECT_EQ(Text_SharedMeasure::WalksRun() - before, 1);
    {
        SCOPED_TRACE("first");
        ExpectSameLayout(first, alone);
    }
    {
        SCOPED_TRACE("second");
        ExpectSameLayout(second, alone);
    }
    {
        SCOPED_TRACE("stale rows");
        ExpectSameLayout(third, staleAlone);
    }
    // Another text, or the same shown at once, is walked again.
    Game_TextEngine other, instant;
    other.sourceText = text + "x";
    other.Measure(nullptr, nullptr);
    instant.instant = 1;
    instant.sourceText = text;
    instant.Measure(nullptr, nullptr);
    EXPECT_EQ(Text_SharedMeasure::WalksRun() - before, 3);
}

// Lines that repeat the line before them are laid out as each would be
// alone: a size code, a colour code inside a line or a line alike but for
// a byte ends the repeat where it stands.
TEST_F(TextLayoutLength, RepeatedLinesAreLaidOutAsEachAlone) {
    const int ab = WidthOf("a") + WidthOf("b"), b = WidthOf("b"), ac = WidthOf("a") + WidthOf("c");
    const int ab30 = WidthOf("a", 30) + WidthOf("b", 30);
    const int big = 30 + 6;  // a line of size 30 and the line spacing
    const int P = kLinePitch, H = kLineHeight;
    const struct {
        const char* source;
        std::vector<int> widths, tops, heights;
        int64_t items;  // -1: not asked
    } cases[] = {
        {"ab\nab\nab\nab\nb\nb\nab", {ab, ab, ab, ab, b, b, ab}, {0, P, 2 * P, 3 * P, 4 * P, 5 * P, 6 * P}, {H, H, H, H, H, H, H}, 18},
        {"ab\nab\nab\n\\f[30]ab\nab\nab",
         {ab, ab, ab, ab30, ab30, ab30},
         {0, P, 2 * P, 3 * P, 3 * P + big, 3 * P + 2 * big},
         {H, H, H, 30, 30, 30},
         -1},
        {"ab\nab\nab\\f[30]\nab\nab", {ab, ab, ab, ab30, ab30}, {0, P, 2 * P, 2 * P + big, 2 * P + 2 * big}, {H, H, H, 30, 30}, -1},
        {"ab\nab\na\\c[1]b\nab\nab", {ab, ab, ab, ab, ab}, {0, P, 2 * P, 3 * P, 4 * P}, {H, H, H, H, H}, -1},
        {"ab\nab\nab\nac\nab\nab\nab", {ab, ab, ab, ac, ab, ab, ab}, {0, P, 2 * P, 3 * P, 4 * P, 5 * P, 6 * P}, {H, H, H, H, H, H, H}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Game_TextEngine e;
        e.sourceText = Expand(c.source);
        int w = 0, h = 0;
        e.Measure(&w, &h);
        EXPECT_EQ(e.lineWidths, c.widths);
        EXPECT_EQ(e.lineTops, c.tops);
        EXPECT_EQ(e.lineHeights, c.heights);
        EXPECT_EQ(h, c.tops.back() + (c.widths.back() == ab30 ? 30 : H));
        if (c.items >= 0) {
            EXPECT_EQ(e.LastWalkItems(), c.items);
        }
    }

    // A line alike but for a byte deep inside a long repeat.
    {
        Game_TextEngine e;
        e.sourceText = Lines(3000, "ab") + "ac\n" + Lines(10, "ab");
        e.Measure(nullptr, nullptr);
        ASSERT_EQ(e.lineWidths.size(), 3011u);
        for (int i = 0; i < 3011; ++i) {
            ASSERT_EQ(e.lineWidths[i], i == 3000 ? ac : ab) << "line " << i;
            ASSERT_EQ(e.lineTops[i], i * P) << "line " << i;
        }
        EXPECT_EQ(e.LastWalkItems(), 3 * 3011);
    }
}

// In choice mode the heights of lines past the choices are cut back after
// every character; a run at the end of such a line still leaves its height
// for the line end, which then adds the choice spacing. Lines that repeat
// the line before them keep the rule, over the last choice too.
TEST_F(TextLayoutLength, LinesPastTheChoicesKeepTheirSpacingRule) {
    scope_.world().choiceCount = 2;
    g_GameData.Option(12) = 10;  // the choice spacing
    const int g = 10;            // ((10 x 32) / 32) x 2 / 2 at 32-pixel tiles
    const int pitch = kLineHeight + g, H = kLineHeight;
    const struct {
        const char* source;
        std::vector<int> tops, heights;
    } cases[] = {
        {"a\nb\nc\nd\n", {0, pitch, 2 * pitch, 2 * pitch + kLineHeight}, {kLineHeight, kLineHeight, 0, 0}},
        {"a\nb\nc\\ax[0]\nd\n", {0, pitch, 2 * pitch, 3 * pitch}, {kLineHeight, kLineHeight, 0, 0}},
        {"a\nb\nc\nc\nc\nc\nd\n",
         {0, pitch, 2 * pitch, 2 * pitch + H, 2 * pitch + 2 * H, 2 * pitch + 3 * H, 2 * pitch + 4 * H},
         {H, H, 0, 0, 0, 0, 0}},
        {"c\nc\nc\nc\nc\n", {0, pitch, 2 * pitch, 2 * pitch + H, 2 * pitch + 2 * H}, {H, H, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Game_TextEngine e;
        e.choiceMode = 1;
        e.instant = 1;
        e.sourceText = Expand(c.source);
        e.Render(false, 0.0, 1.0, 1.0);
        EXPECT_EQ(e.lineTops, c.tops);
        EXPECT_EQ(e.lineHeights, c.heights);
    }
}

}  // namespace
