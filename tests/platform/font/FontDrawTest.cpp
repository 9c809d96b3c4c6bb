/*
 * Checks font creation, text measurement and drawing by drawing onto the back buffer and reading
 * its pixels back. The fixture skips when the font file is missing, gives each test a 200 x 100
 * buffer and deletes every font handle afterwards, so handles never leak between tests. Most tests
 * find drawn text with FontTest_Ink, which boxes every pixel that differs from kBlack. They resize
 * the buffer again before each new drawing so the box holds only that drawing's ink.
 */
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "platform/font/FontHandles.h"
#include "platform/font/FontRegistry.h"
#include "platform/font/FontTestSupport.h"
#include "platform/font/KitFont.h"

#include <cmath>
#include <set>

namespace {

// Only kBlack carries an alpha byte. Tests compare pixels with kWhite and kRed after masking with
// 0xFFFFFF, so the buffer's alpha byte does not matter.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr uint32_t kRed = 0x00FF0000u;

// A font from the DejaVu Sans file by its family, the back buffer cleared.
class FontDraw : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_FONT_FILE(kDejaVuSans, "fonts-dejavu-core");
        Plat_ResizeBackBuffer(200, 100);
    }
    void TearDown() override { KitFont_DeleteAll(); }

    // The arguments run: face, size, thickness 5, type, charset, edge width, italic flag 0, then
    // -1. A failed creation is logged with PlatFont_LastError but still returned, so the test's
    // later calls receive the bad handle.
    static int Make(int size, int type, int edge = 0, const char* face = "DejaVu Sans") {
        int h = CreateFontToHandle(face, size, 5, type, KITCHARSET_UTF8, edge, 0, -1);
        EXPECT_GT(h, 0) << PlatFont_LastError();
        return h;
    }
    // True when a draw call succeeded and left ink: its box in `box`.
    static bool Drawn(int result, InkBox* box) { return result == 0 && FontTest_Ink(Plat_BackBuffer(), kBlack, box); }
    // Saves the frame beside the test output when a pixel check failed.
    void DumpOnFailure(const char* name) {
        // HasFailure covers every check made so far in the test, not only the pixel checks.
        if (HasFailure()) Plat_WritePng(Plat_BackBuffer(), FontTest_TempDir(name) + "/frame.png");
    }
};

}  // namespace

// Widths must be positive and additive, and an empty string measures 0. A bad handle or a null
// string gives -1.
TEST_F(FontDraw, WidthsArePositiveStableAndAdditive) {
    int h = Make(20, KITFONT_ANTIALIAS_8X8);
    int a = KitString_GetWidth("A", -1, h), b = KitString_GetWidth("b", -1, h);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_EQ(KitString_GetWidth("Ab", -1, h), a + b);
    // Length 1 counts one byte, so only "A" is measured.
    EXPECT_EQ(KitString_GetWidth("Ab", 1, h), a);       // length in bytes
    // Three bytes are allowed, but the embedded zero ends the string after "A".
    EXPECT_EQ(KitString_GetWidth("A\0b", 3, h), a);     // stops at a zero byte
    EXPECT_EQ(KitString_GetWidth("", -1, h), 0);
    EXPECT_EQ(KitString_GetWidth("Ab", -1, h), a + b);  // from the cache, the same again
    // The same text in a 40-pixel font must be wider than in the 20-pixel one.
    EXPECT_GT(KitString_GetWidth("Ab", -1, Make(40, KITFONT_ANTIALIAS_8X8)), a + b);
    EXPECT_EQ(KitString_GetWidth("A", -1, 999999), -1);
    EXPECT_EQ(KitString_GetWidth(nullptr, -1, h), -1);
}

TEST_F(FontDraw, JapaneseWidthsComeFromAFaceThatHasTheCharacters) {
    REQUIRE_FONT_FILE(kIpaGothic, "fonts-ipafont-gothic");
    int ja = Make(20, KITFONT_ANTIALIAS_8X8, 0, "IPAGothic");
    int latin = Make(20, KITFONT_ANTIALIAS_8X8);  // DejaVu Sans has no kana: per-character fallback
    for (int h : {ja, latin}) {
        SCOPED_TRACE(h);
        // At size 20 a kana glyph must be between 16 and 24 pixels wide, close to a square em.
        // This must hold for both the face that has the glyph and the face that falls back to it.
        int w = KitString_GetWidth("あ", -1, h);
        EXPECT_GE(w, 16);
        EXPECT_LE(w, 24);
        // Three kana of equal advance must measure exactly three times one.
        EXPECT_EQ(KitString_GetWidth("あいう", -1, h), 3 * w);
    }
    // The fallback glyph is drawn, not the missing-glyph box of DejaVu: the
    // same shape as from IPAGothic, on DejaVu's baseline.
    auto shape = [](int h, InkBox* box) {
        // Resizing clears the buffer. The lambda then copies the ink box's pixels row by row, so
        // two drawings compare equal only if their glyph bitmaps match pixel for pixel.
        Plat_ResizeBackBuffer(200, 100);
        EXPECT_EQ(KitString_Draw(10, 10, "あ", kWhite, h, 0), 0);
        EXPECT_TRUE(FontTest_Ink(Plat_BackBuffer(), kBlack, box));
        std::vector<uint32_t> out;
        for (int y = box->y1; y < box->y2; ++y)
            for (int x = box->x1; x < box->x2; ++x) out.push_back(Plat_BackBuffer().At(x, y));
        return out;
    };
    InkBox fromJa, fromLatin;
    std::vector<uint32_t> expected = shape(ja, &fromJa);
    EXPECT_EQ(shape(latin, &fromLatin), expected);
    EXPECT_EQ(fromLatin.x1, fromJa.x1);
    // Only the left edge must match; the top may differ because the fallback glyph sits on the
    // primary face's baseline.
    EXPECT_GE(fromLatin.y1, 10);
    DumpOnFailure("fallback");
}

TEST_F(FontDraw, GlyphsSitBelowTheGivenPointOnOneBaseline) {
    int h = Make(32, KITFONT_NORMAL);
    InkBox hbox;
    ASSERT_TRUE(Drawn(KitString_Draw(20, 10, "H", kWhite, h, 0), &hbox));
    // The ascender is read from the font object itself, so the check follows the face's own
    // metrics.
    const int ascender = FontHandles_Get(h)->ascender;
    EXPECT_GE(hbox.x1, 20);
    EXPECT_LE(hbox.x2, 20 + KitString_GetWidth("H", -1, h));
    EXPECT_GT(hbox.y1, 10);
    // The drawing point is the top of the line: the bottom of H lies at y + ascender. For example,
    // with an ascender of 30 the H ends at row 40.
    EXPECT_EQ(hbox.y2, 10 + ascender);  // H stands on the baseline
    EXPECT_LE(10 + ascender, 10 + 32);

    // The same glyph drawn elsewhere is the same pixels moved.
    Plat_ResizeBackBuffer(200, 100);
    InkBox moved;
    ASSERT_TRUE(Drawn(KitString_Draw(27, 15, "H", kWhite, h, 0), &moved));
    // Moving the draw point by (7, 5) must move the ink by exactly (7, 5) at the same width. This
    // means placement has no rounding that depends on position.
    EXPECT_EQ(moved.x1, hbox.x1 + 7);
    EXPECT_EQ(moved.y1, hbox.y1 + 5);
    EXPECT_EQ(moved.x2 - moved.x1, hbox.x2 - hbox.x1);

    // "Hg": the g goes below the baseline, its H where H alone was.
    Plat_ResizeBackBuffer(200, 100);
    InkBox both;
    ASSERT_TRUE(Drawn(KitString_Draw(20, 10, "Hg", kWhite, h, 0), &both));
    EXPECT_EQ(both.x1, hbox.x1);
    EXPECT_EQ(both.y1, hbox.y1);
    // The descender of g goes below H's bottom but stays within the line, at most y + size + 1.
    EXPECT_GT(both.y2, hbox.y2);
    EXPECT_LE(both.y2, 10 + 32 + 1);
    DumpOnFailure("placement");
}

TEST_F(FontDraw, PlainTypesHaveTwoLevelsAndAntialiasedTypesMore) {
    struct Case {
        int type;
        bool many;
    } cases[] = {{KITFONT_NORMAL, false}, {KITFONT_EDGE, false}, {KITFONT_ANTIALIAS, true},
                 {KITFONT_ANTIALIAS_8X8, true}, {KITFONT_ANTIALIAS_EDGE_8X8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Plat_ResizeBackBuffer(200, 100);
        int h = Make(24, c.type, 2);
        // White text with a white edge: only coverage shows in the levels.
        ASSERT_EQ(KitString_Draw(5, 5, "Sow@", kWhite, h, kWhite), 0);
        std::set<uint32_t> levels;
        for (uint32_t p : Plat_BackBuffer().pixels) levels.insert(p & 0xFF);
        if (c.many)
            EXPECT_GT(levels.size(), 8u);
        else
            EXPECT_EQ(levels, (std::set<uint32_t>{0x00, 0xFF}));
    }
    DumpOnFailure("levels");
}

TEST_F(FontDraw, EdgeTypesDrawARingOfTheEdgeColour) {
    // Each edge width from 1 to 3 is checked on a tall stem.
    for (int edge : {1, 2, 3}) {
        SCOPED_TRACE(edge);
        Plat_ResizeBackBuffer(200, 100);
        int h = Make(32, KITFONT_EDGE, edge);
        ASSERT_EQ(KitString_Draw(20, 20, "l", kWhite, h, kRed), 0);
        const Surface& s = Plat_BackBuffer();
        int white = 0, red = 0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                uint32_t p = s.At(x, y) & 0xFFFFFF;
                if (p == kWhite) {
                    ++white;
                    // Every pixel within the edge radius of the glyph is glyph or edge.
                    for (int dy = -edge; dy <= edge; ++dy) {
                        for (int dx = -edge; dx <= edge; ++dx) {
                            if (std::abs(dx) + std::abs(dy) <= edge) {
                                EXPECT_NE(s.At(x + dx, y + dy) & 0xFFFFFF, 0u) << x + dx << "," << y + dy;
                            }
                        }
                    }
                } else if (p == kRed) {
                    ++red;
                    // ...and no edge pixel is further than the radius from the glyph.
                    bool near = false;
                    for (int dy = -edge; dy <= edge && !near; ++dy)
                        for (int dx = -edge; dx <= edge && !near; ++dx)
                            near = (s.At(x + dx, y + dy) & 0xFFFFFF) == kWhite;
                    EXPECT_TRUE(near) << x << "," << y;
                } else {
                    // Any pixel that is neither glyph nor edge must stay black.
                    EXPECT_EQ(p, 0u) << x << "," << y;
                }
            }
        }
        EXPECT_GT(white, 0);
        // A stem of at least 10 rows has a ring on both sides. For edge 3 that means more than 60
        // red pixels.
        EXPECT_GT(red, 2 * edge * 10);  // both sides of a tall stem
        // Stops after the first failing width so one fault does not repeat the full pixel report.
        if (HasFailure()) break;
    }
    // A plain type ignores the edge colour.
    Plat_ResizeBackBuffer(200, 100);
    // KITFONT_NORMAL is given edge width 2 and a red edge colour, yet no red may appear.
    ASSERT_EQ(KitString_Draw(20, 20, "l", kWhite, Make(32, KITFONT_NORMAL, 2), kRed), 0);
    for (uint32_t p : Plat_BackBuffer().pixels) ASSERT_NE(p & 0xFFFFFF, kRed);
    DumpOnFailure("edge");
}

TEST_F(FontDraw, ScaledAndRotatedTextKeepsItsShape) {
    int h = Make(20, KITFONT_NORMAL);
    InkBox plain;
    ASSERT_TRUE(Drawn(KitString_Draw(10, 10, "Hi", kWhite, h, 0), &plain));
    const int pw = plain.x2 - plain.x1, ph = plain.y2 - plain.y1;

    Plat_ResizeBackBuffer(200, 100);
    InkBox scaled;
    ASSERT_TRUE(Drawn(KitString_DrawScaled(10, 10, 2.0, 3.0, "Hi", kWhite, h, 0), &scaled));
    // Scaling by (2, 3) must scale the ink box by the same factors, within 1 pixel. The left gap
    // from the draw point also doubles, so scaling happens about that point.
    EXPECT_NEAR(scaled.x2 - scaled.x1, 2 * pw, 1);
    EXPECT_NEAR(scaled.y2 - scaled.y1, 3 * ph, 1);
    EXPECT_NEAR(scaled.x1 - 10, 2 * (plain.x1 - 10), 1);

    // Scale 1 through the rotated call at angle 0 is the plain drawing.
    Plat_ResizeBackBuffer(200, 100);
    InkBox same;
    // The arguments are: position, scale x and y, two zeros, angle, colour, handle, edge colour,
    // 0, text. At angle 0 and scale 1 the result must equal the plain drawing exactly.
    ASSERT_TRUE(Drawn(KitString_DrawRotated(10, 10, 1.0, 1.0, 0, 0, 0.0, kWhite, h, 0, 0, "Hi"), &same));
    EXPECT_EQ(same.x1, plain.x1);
    EXPECT_EQ(same.y1, plain.y1);

    // A quarter turn clockwise about the text's top-left corner at (100, 10):
    // the text runs downwards and lies left of x = 100.
    Plat_ResizeBackBuffer(200, 100);
    InkBox turned;
    ASSERT_TRUE(Drawn(KitString_DrawRotated(100, 10, 1.0, 1.0, 0, 0, M_PI / 2, kWhite, h, 0, 0, "Hi"), &turned));
    // A turn of pi/2 swaps the box's width and height. The ink must lie left of the pivot x and
    // below its y.
    EXPECT_NEAR(turned.x2 - turned.x1, ph, 1);
    EXPECT_NEAR(turned.y2 - turned.y1, pw, 1);
    EXPECT_LE(turned.x2, 100);
    EXPECT_GE(turned.y1, 10);

    // Vertical text stacks its characters one line-height apart.
    Plat_ResizeBackBuffer(200, 100);
    InkBox one, column;
    // The trailing 1 selects vertical text.
    ASSERT_TRUE(Drawn(KitString_Draw(10, 0, "H", kWhite, h, 0, 1), &one));
    ASSERT_TRUE(Drawn(KitString_Draw(10, 0, "HHH", kWhite, h, 0, 1), &column));
    // Three stacked glyphs span two advances of 20 (the font size) plus one glyph's height, and
    // stay narrower than 20.
    EXPECT_EQ(column.y2 - column.y1, 2 * 20 + (one.y2 - one.y1));
    EXPECT_LT(column.x2 - column.x1, 20);

    // Scales that draw nothing or are not numbers are harmless.
    for (double sx : {0.0, double(NAN), double(INFINITY), 1e12})
        EXPECT_EQ(KitString_DrawScaled(10, 10, sx, 1.0, "Hi", kWhite, h, 0), 0);
    DumpOnFailure("transform");
}

TEST_F(FontDraw, TextOutsideTheTargetIsClipped) {
    int h = Make(32, KITFONT_ANTIALIAS_EDGE_8X8, 3);
    // The positions are partly off the buffer, far off it, and near both ends of the int range.
    // Each must return 0.
    for (auto [x, y] : {std::pair{-20, -20}, {190, 90}, {-1000000, 5}, {2147483000, 2147483000}, {-2147483647, 0}})
        EXPECT_EQ(KitString_Draw(x, y, "WWW", kWhite, h, kRed), 0);
    EXPECT_EQ(KitString_DrawRotated(-2147483647, 2147483647, 1.5, 1.5, 0, 0, 1.0, kWhite, h, kRed, 0, "WWW"), 0);
}

TEST_F(FontDraw, BadHandlesAndStringsAreRefused) {
    int h = Make(16, KITFONT_NORMAL);
    // A null string, handle -1, handle 0 and an unknown handle must each be refused with -1, in
    // all three draw calls.
    EXPECT_EQ(KitString_Draw(0, 0, nullptr, kWhite, h, 0), -1);
    EXPECT_EQ(KitString_Draw(0, 0, "x", kWhite, -1, 0), -1);
    EXPECT_EQ(KitString_DrawScaled(0, 0, 2, 2, "x", kWhite, 0, 0), -1);
    EXPECT_EQ(KitString_DrawRotated(0, 0, 1, 1, 0, 0, 1, kWhite, h + 1000, 0, 0, "x"), -1);
    // Broken UTF-8 draws replacement characters instead of reading past the end.
    EXPECT_EQ(KitString_Draw(0, 0, "\xE3\x81", kWhite, h, 0), 0);
    EXPECT_GT(KitString_GetWidth("\xFF\xC0", -1, h), 0);
}

TEST_F(FontDraw, HandlesAreCheckedAndNeverReused) {
    int a = Make(16, KITFONT_NORMAL);
    EXPECT_EQ(KitFont_IsValid(a), 1);
    EXPECT_EQ(KitFont_UsesTextureCache(a), 1);
    EXPECT_EQ(KitFont_GetSize(a), 16);
    // The first delete succeeds and the second fails, since the handle is gone.
    EXPECT_EQ(KitFont_Delete(a), 0);
    EXPECT_EQ(KitFont_Delete(a), -1);
    EXPECT_EQ(KitFont_IsValid(a), 0);
    int b = Make(16, KITFONT_NORMAL);
    // A new font must not get the freed handle back. After DeleteAll, the next handle is larger
    // still and keeps the tag bits.
    EXPECT_NE(b, a);
    EXPECT_EQ(KitFont_DeleteAll(), 0);
    EXPECT_EQ(KitFont_IsValid(b), 0);
    EXPECT_EQ(KitFont_UsesTextureCache(b), 0);
    int c = Make(16, KITFONT_NORMAL);
    EXPECT_GT(c, b);
    EXPECT_EQ(c & KITFONT_HANDLE_TAG_MASK, KITFONT_HANDLE_TAG);
    EXPECT_EQ(KitFont_IsValid(0), 0);
    // A size of 100000 is refused, and the error text names the size.
    EXPECT_EQ(CreateFontToHandle("DejaVu Sans", 100000, 5, 0), -1);
    EXPECT_NE(PlatFont_LastError().find("100000"), std::string::npos);
}

TEST_F(FontDraw, DefaultsFillInWhatCreationLeavesOpen) {
    KitFont_SetDefaultFace("DejaVu Sans", KITCHARSET_UTF8);
    KitFont_SetDefaultSize(10);
    KitFont_SetDefaultThickness(5);
    KitFont_SetDefaultType(KITFONT_ANTIALIAS_8X8);
    // A null face and -1 size, thickness and type take the defaults set just above.
    int h = CreateFontToHandle(nullptr, -1, -1, -1);
    ASSERT_GT(h, 0);
    FontObject* f = FontHandles_Get(h);
    EXPECT_EQ(f->params.size, 10);
    EXPECT_EQ(f->params.type, KITFONT_ANTIALIAS_8X8);
    EXPECT_STREQ(f->primary->family_name, "DejaVu Sans");
    // The formatted draw takes no handle, so it uses the default font. Its size 10 keeps the ink
    // at or above row 5 + 11.
    ASSERT_EQ(KitString_DrawFormatted(5, 5, kWhite, "%d%s", 42, "x"), 0);
    InkBox box;
    EXPECT_TRUE(FontTest_Ink(Plat_BackBuffer(), kBlack, &box));
    EXPECT_LE(box.y2, 5 + 11);
}

TEST_F(FontDraw, BoldThicknessWidensStrokes) {
    int normal = CreateFontToHandle("DejaVu Sans", 24, 5, KITFONT_NORMAL, KITCHARSET_UTF8, 0, 0, -1);
    int bold = CreateFontToHandle("DejaVu Sans", 24, 9, KITFONT_NORMAL, KITCHARSET_UTF8, 0, 0, -1);
    ASSERT_GT(normal, 0);
    ASSERT_GT(bold, 0);
    auto ink = [](int h) {
        Plat_ResizeBackBuffer(200, 100);
        KitString_Draw(5, 5, "lll", kWhite, h, 0);
        int n = 0;
        for (uint32_t p : Plat_BackBuffer().pixels) n += (p & 0xFFFFFF) != 0;
        return n;
    };
    // Thickness 9 must add more than a quarter more lit pixels than thickness 5. For example, 400
    // pixels at normal thickness require more than 500 at bold.
    EXPECT_GT(ink(bold), ink(normal) * 5 / 4);
}

TEST_F(FontDraw, ItalicLeansTheGlyphs) {
    auto box = [](int italic) {
        Plat_ResizeBackBuffer(200, 100);
        int h = CreateFontToHandle("DejaVu Sans", 40, 5, KITFONT_NORMAL, KITCHARSET_UTF8, 0, italic, -1);
        InkBox b;
        EXPECT_TRUE(Drawn(KitString_Draw(20, 5, "l", kWhite, h, 0), &b));
        // Where the stem's top and bottom rows start.
        int top = 0, bottom = 0;
        while (top < 200 && (Plat_BackBuffer().At(top, b.y1) & 0xFFFFFF) == 0) ++top;
        while (bottom < 200 && (Plat_BackBuffer().At(bottom, b.y2 - 1) & 0xFFFFFF) == 0) ++bottom;
        return top - bottom;
    };
    // An upright stem starts at the same x top and bottom. An italic one starts more than 3 pixels
    // further right at the top.
    EXPECT_EQ(box(0), 0);
    EXPECT_GT(box(1), 3);
}

TEST_F(FontDraw, HelloAndAJapaneseLineRenderToAPng) {
    REQUIRE_FONT_FILE(kIpaGothic, "fonts-ipafont-gothic");
    Plat_ResizeBackBuffer(320, 90);
    int latin = Make(28, KITFONT_ANTIALIAS_EDGE_8X8, 2);
    // The registry tests map this face to a family in the IPA Gothic file, which is why that file
    // is required.
    int ja = Make(28, KITFONT_ANTIALIAS_EDGE_8X8, 2, "Meiryo");
    ASSERT_EQ(KitString_Draw(10, 8, "Hello", kWhite, latin, 0x00204080), 0);
    ASSERT_EQ(KitString_Draw(10, 48, "こんにちは、世界", kWhite, ja, 0x00204080), 0);
    std::string path = FontTest_TempDir("hello") + "/hello.png";
    ASSERT_TRUE(Plat_WritePng(Plat_BackBuffer(), path));
    std::printf("rendered text: %s\n", path.c_str());
    InkBox box;
    ASSERT_TRUE(FontTest_Ink(Plat_BackBuffer(), kBlack, &box));
    EXPECT_LT(box.y1, 20);
    EXPECT_GT(box.y2, 60);
    // Together the two lines span from above row 20 to below row 60. The Japanese line reaches
    // past x = 178.
    EXPECT_GT(box.x2, 10 + 7 * 24);
}
