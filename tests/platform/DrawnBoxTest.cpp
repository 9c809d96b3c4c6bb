// The message box the player draws when the system cannot show one.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/DrawnBox.h"
#include "platform/PlatOs.h"
#include "platform/font/FontObject.h"
#include "platform/font/FontTestSupport.h"

namespace {

bool Bright(uint32_t argb) { return (argb >> 16 & 0xFF) > 200 && (argb >> 8 & 0xFF) > 200 && (argb & 0xFF) > 200; }

}  // namespace

// Over a game picture the box darkens what it covers, frames a panel in the
// middle and writes the caption and every line of the text into it.
TEST(DrawnBox, PanelOverTheDarkenedPictureWithTheText) {
    Surface game(640, 480, 0xFFC86432u);  // (200, 100, 50)
    const Surface box = DrawnBox_Render(game, "Read Error", "Map file Village.mps does not exist\r\nline two", PLAT_MB_OK);
    ASSERT_EQ(box.width, 640);
    ASSERT_EQ(box.height, 480);
    // Outside the panel: the picture at two fifths of its brightness.
    EXPECT_EQ(box.At(2, 2), 0xFF502814u);
    const DrawnBoxRect p = DrawnBox_Panel(640, 480);
    EXPECT_GT(p.x, 0);
    EXPECT_GT(p.y, 0);
    EXPECT_LE(p.x + p.w, 640);
    EXPECT_LE(p.y + p.h, 480);
    // The frame, then the panel's own colour just inside it.
    EXPECT_EQ(box.At(p.x, p.y + p.h / 2), 0xFFC8D2E6u);
    EXPECT_EQ(box.At(p.x + 4, p.y + p.h - 4), 0xFF1E2A3Cu);
    // Text: bright pixels on the rows of the first and the second text line.
    auto brightOnRows = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = p.x; x < p.x + p.w; ++x) n += Bright(box.At(x, y)) ? 1 : 0;
        return n;
    };
    const int firstLine = p.y + 12 + 24;  // below the caption's line
    EXPECT_GT(brightOnRows(firstLine, firstLine + 20), 50);
    EXPECT_GT(brightOnRows(firstLine + 20, firstLine + 40), 20);
    EXPECT_EQ(brightOnRows(firstLine + 40, firstLine + 80), 0) << "two lines of text, no more";
}

// A line wider than the panel is wrapped, not cut off at the panel's edge.
TEST(DrawnBox, LongLinesWrapInsideThePanel) {
    Surface game(320, 240, 0xFF000000u);
    const std::string longLine(60, 'W');
    const Surface box = DrawnBox_Render(game, "", longLine + " " + longLine, PLAT_MB_OK);
    const DrawnBoxRect p = DrawnBox_Panel(320, 240);
    int rowsWithText = 0;
    for (int y = p.y; y < p.y + p.h; ++y) {
        bool any = false;
        for (int x = p.x + 2; x < p.x + p.w - 2; ++x) any = any || Bright(box.At(x, y));
        rowsWithText += any ? 1 : 0;
    }
    EXPECT_GT(rowsWithText, 3 * 10) << "the text runs over at least three lines";
    int outside = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = p.x + p.w; x < 320; ++x) outside += Bright(box.At(x, y)) ? 1 : 0;
    EXPECT_EQ(outside, 0) << "no text right of the panel";
}

// A text of one and a half megabytes on one line: the box shows what fits,
// wrapped, and "..." under it, and is drawn at once rather than after the
// whole text was measured again for every row.
TEST(DrawnBox, AHugeLineShowsWhatFits) {
    Surface game(640, 480, 0xFF000000u);
    std::string huge;
    huge.reserve(1500000);
    while (huge.size() < 1500000) huge += "word ";
    const Surface box = DrawnBox_Render(game, "", huge, PLAT_MB_OK);
    const DrawnBoxRect p = DrawnBox_Panel(640, 480);
    int rowsWithText = 0;
    for (int y = p.y; y < p.y + p.h; ++y) {
        bool any = false;
        for (int x = p.x + 2; x < p.x + p.w - 2; ++x) any = any || Bright(box.At(x, y));
        rowsWithText += any ? 1 : 0;
    }
    EXPECT_GT(rowsWithText, 10 * 10) << "the panel is filled with lines";
    // In the left half of the panel (the key hint stands right), the bands of
    // rows with text: every one a line of words across, the last one "..."
    // alone, three dots at the left edge.
    struct Band {
        int top, bottom, right;
    };
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = p.y + 2; y < p.y + p.h - 2; ++y) {
        int right = -1;
        for (int x = p.x + 2; x < p.x + p.w / 2; ++x)
            if (Bright(box.At(x, y))) right = x;
        if (right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) bands.push_back({y, y, right});
        inBand = true;
        bands.back().bottom = y;
        bands.back().right = std::max(bands.back().right, right);
    }
    ASSERT_GE(bands.size(), 2u);
    const Band& dots = bands.back();
    const Band& lastLine = bands[bands.size() - 2];
    EXPECT_GT(lastLine.right, p.x + p.w / 2 - 40) << "the line above \"...\" is a full line of words";
    EXPECT_LT(dots.right, p.x + 40) << "the last text is \"...\", not a line of words";
    EXPECT_LE(dots.bottom - dots.top, 4) << "dots sit on the line, they are not letters";
    EXPECT_GT(dots.top, lastLine.bottom);
    int outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (x < p.x || x >= p.x + p.w || y < p.y || y >= p.y + p.h) outside += Bright(box.At(x, y)) ? 1 : 0;
    EXPECT_EQ(outside, 0) << "no text outside the panel";
}

// A run of reports on one font handle, each quoting a text of thousands of
// kanji it has not drawn before: the glyphs kept never pass their bound (set
// to 8 MiB here: the edged glyphs of some 3,500 kanji), and a report drawn
// after the run is the same picture as on a fresh handle.
TEST(DrawnBox, ReportsOfManyCharactersKeepTheFontWithinItsBound) {
    REQUIRE_FONT_FILE(kIpaGothic, "fonts-ipafont-gothic");
    FontParams params;
    params.face = "IPAGothic";
    params.size = 16;
    params.type = 3;
    params.edge = 9;
    params.thickness = 5;
    std::unique_ptr<FontObject> font = FontObject_Create(params);
    ASSERT_TRUE(font);
    std::vector<uint32_t> kanji;
    for (uint32_t cp = 0x4E00; cp <= 0x9FFF; ++cp)
        if (FT_Get_Char_Index(font->primary, cp) != 0) kanji.push_back(cp);
    ASSERT_GE(kanji.size(), 8000u);
    auto report = [&](size_t from) {
        std::string text;
        for (size_t i = from; i < from + 2000; ++i) {
            const uint32_t cp = kanji[i];
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return text;
    };
    const Surface game(1280, 1024, 0xFF000000u);
    const Surface fresh = DrawnBox_RenderWith(font.get(), game, "Error", report(0), PLAT_MB_OK);
    FontObject_SetGlyphBound(8u << 20);
    for (size_t from = 2000; from < 8000; from += 2000) {
        SCOPED_TRACE(from);
        DrawnBox_RenderWith(font.get(), game, "Error", report(from), PLAT_MB_OK);
        EXPECT_LE(FontObject_GlyphBytes(), size_t{8} << 20);
    }
    EXPECT_GT(font->glyphsMade, 7000u);
    EXPECT_LT(font->glyphs.entries.size(), 5000u);  // the rest were dropped
    const Surface again = DrawnBox_RenderWith(font.get(), game, "Error", report(0), PLAT_MB_OK);
    FontObject_SetGlyphBound(0);
    EXPECT_TRUE(again.pixels == fresh.pixels);
}

TEST(DrawnBox, KeysThatAnswer) {
    const struct {
        int key, buttons, answer;
    } cases[] = {
        {SDLK_RETURN, PLAT_MB_OK, 1},       {SDLK_z, PLAT_MB_OK, 1},          {SDLK_SPACE, PLAT_MB_OKCANCEL, 1},
        {SDLK_KP_ENTER, PLAT_MB_OKCANCEL, 1}, {SDLK_ESCAPE, PLAT_MB_OKCANCEL, 2}, {SDLK_x, PLAT_MB_OKCANCEL, 2},
        {SDLK_ESCAPE, PLAT_MB_OK, 1},       {SDLK_a, PLAT_MB_OK, 0},          {SDLK_F12, PLAT_MB_OKCANCEL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(DrawnBox_AnswerForKey(c.key, c.buttons), c.answer);
    }
}
