// How much one walk of the text engine lays out, what a walk inside a
// script's command charges, and the layout a range of pictures shares.
#include <gtest/gtest.h>

#include <string>

#include "TextFontFixture.h"
#include "gamedata/GameData.h"
#include "interpreter/WorkMeter.h"
#include "platform/ScriptWork.h"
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

using TextLayoutBound = TextFontTest;

// The default font is 21 pixels high and a line is followed by the line
// spacing setting, 6 at 32-pixel tiles: 27 pixels a line.
constexpr int kLineHeight = 21, kLinePitch = 27;

// A text of as many lines as the bound is laid out whole, every line at its
// place; a longer one is laid out as far as the bound, as if cut there.
TEST_F(TextLayoutBound, LinesAreLaidOutUpToTheBound) {
    const int ab = WidthOf("a") + WidthOf("b");
    const struct {
        const char* what;
        int lines;
        bool finalLineEnd;
        int laidOut;
    } cases[] = {
        {"a credits roll of a thousand lines", 1000, false, 1000},
        {"exactly the bound, no final line end", TEXT_LAYOUT_MAX_LINES, false, TEXT_LAYOUT_MAX_LINES},
        {"exactly the bound", TEXT_LAYOUT_MAX_LINES, true, TEXT_LAYOUT_MAX_LINES},
        {"past the bound", TEXT_LAYOUT_MAX_LINES + 300, true, TEXT_LAYOUT_MAX_LINES},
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
        EXPECT_EQ(h, (c.laidOut - 1) * kLinePitch + kLineHeight);
        ASSERT_EQ(e.lineTops.size(), static_cast<size_t>(c.laidOut));
        EXPECT_EQ(e.lineTops.back(), (c.laidOut - 1) * kLinePitch);
        EXPECT_EQ(e.lineWidths.back(), ab);
        // Three items a line, the last line's end only where there is one.
        EXPECT_EQ(e.LastWalkItems(), 3 * c.laidOut - (c.finalLineEnd ? 0 : 1));

        // Drawn, the walk stops at the same place.
        e.instant = 1;
        e.lastText.clear();
        e.Render(true, 0.0, 1.0, 1.0);
        EXPECT_EQ(e.LastWalkItems(), 3 * c.laidOut - (c.finalLineEnd ? 0 : 1));
    }
}

// One line is laid out as far as the bound on items, and no further.
TEST_F(TextLayoutBound, ItemsAreLaidOutUpToTheBound) {
    const int wide = WidthOf("W");
    const struct {
        int characters;
        int laidOut;
    } cases[] = {
        {4000, 4000},
        {TEXT_LAYOUT_MAX_ITEMS, TEXT_LAYOUT_MAX_ITEMS},
        {TEXT_LAYOUT_MAX_ITEMS + 5000, TEXT_LAYOUT_MAX_ITEMS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        Game_TextEngine e;
        e.sourceText.assign(static_cast<size_t>(c.characters), 'W');
        int w = 0, h = 0;
        e.Measure(&w, &h);
        EXPECT_EQ(w, c.laidOut * wide);
        EXPECT_EQ(h, kLineHeight);
        EXPECT_EQ(e.LastWalkItems(), c.laidOut);
    }
    // A ruby's base and its text are items too: a base past the bound stops
    // the walk inside it.
    Game_TextEngine e;
    e.sourceText = Expand("\\r[" + std::string(TEXT_LAYOUT_MAX_ITEMS + 10, 'W') + ",x]");
    int w = 0, h = 0;
    e.Measure(&w, &h);
    EXPECT_EQ(e.LastWalkItems(), TEXT_LAYOUT_MAX_ITEMS);
    EXPECT_EQ(w, (TEXT_LAYOUT_MAX_ITEMS - 1) * wide);
}

// A walk inside a script's command charges the meter its items at the rate
// and the two copies of a new text; outside a command it charges nothing.
// (The fonts have measured these characters already, outside any command:
// a character's first measure is the font's own charge.)
TEST_F(TextLayoutBound, AWalkInACommandChargesItsItems) {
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
        {Lines(TEXT_LAYOUT_MAX_LINES + 10, "x"), 2 * TEXT_LAYOUT_MAX_LINES},
        {long200 + long200, TEXT_LAYOUT_MAX_ITEMS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Game_TextEngine warm;
        warm.sourceText = c.text;
        warm.Measure(nullptr, nullptr);
        Game_TextEngine e;
        e.sourceText = c.text;
        // 64 bytes a unit up to a MiB, 2 units for 3 bytes past it.
        const uint64_t size = c.text.size();
        const uint64_t copy = size <= (1u << 20) ? (size + 63) / 64
                                                 : (1u << 20) / 64 + ((size - (1u << 20)) * 2 + 2) / 3;
        EXPECT_EQ(charged(e, true), c.items * TEXT_LAYOUT_UNITS_PER_ITEM + 2 * copy);
        // Measured again, the text is not new: only the walk.
        EXPECT_EQ(charged(e, true), c.items * TEXT_LAYOUT_UNITS_PER_ITEM);
        e.lastText.clear();
        EXPECT_EQ(charged(e, false), 0u);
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
TEST_F(TextLayoutBound, ASharedMeasureLaysOutOnceAndLeavesEachEngineAsItsWalk) {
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

// In choice mode the heights of lines past the choices are cut back after
// every character; a run at the end of such a line still leaves its height
// for the line end, which then adds the choice spacing.
TEST_F(TextLayoutBound, LinesPastTheChoicesKeepTheirSpacingRule) {
    scope_.world().choiceCount = 2;
    g_GameData.Option(12) = 10;  // the choice spacing
    const int g = 10;            // ((10 x 32) / 32) x 2 / 2 at 32-pixel tiles
    const int pitch = kLineHeight + g;
    const struct {
        const char* source;
        std::vector<int> tops, heights;
    } cases[] = {
        {"a\nb\nc\nd\n", {0, pitch, 2 * pitch, 2 * pitch + kLineHeight}, {kLineHeight, kLineHeight, 0, 0}},
        {"a\nb\nc\\ax[0]\nd\n", {0, pitch, 2 * pitch, 3 * pitch}, {kLineHeight, kLineHeight, 0, 0}},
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
