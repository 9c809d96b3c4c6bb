// What a font handle keeps: advances apart from glyph bitmaps, the glyphs of
// every handle bounded together by bytes and dropped by the frame they were
// last drawn in, kept across a text that cycles through many characters,
// and what making either charges a script's command.
#include "platform/BackBuffer.h"
#include "platform/PlatBackend.h"
#include "platform/ScriptWork.h"
#include "platform/font/FontDraw.h"
#include "platform/font/FontHandles.h"
#include "platform/font/FontRegistry.h"
#include "platform/font/FontText.h"
#include "platform/font/FontTestSupport.h"
#include "platform/font/KitFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace {

std::string Utf8(uint32_t cp) {
    std::string s;
    FontText_Append(cp, s);
    return s;
}

class FontCache : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_FONT_FILE(kDejaVuSans, "fonts-dejavu-core");
        REQUIRE_FONT_FILE(kIpaGothic, "fonts-ipafont-gothic");
        Plat_ResizeBackBuffer(200, 100);
        g_CommandWorkThisFrame = 0;
    }
    void TearDown() override {
        KitFont_DeleteAll();
        FontObject_SetGlyphBound(0);
        g_CommandWorkThisFrame = 0;
    }

    static FontObject* Make(const char* face, int size, int type, int edge = 0, int thickness = 5, int italic = 0) {
        const int h = CreateFontToHandle(face, size, thickness, type, KITCHARSET_UTF8, edge, italic, -1);
        EXPECT_GT(h, 0) << PlatFont_LastError();
        return FontHandles_Get(h);
    }

    // Glyphs of some MiB made and dropped outside any command: the store's
    // most held lies far above the glyphs held now.
    static void HoldMoreGlyphsThanNow() {
        const int h = CreateFontToHandle("IPAGothic", 256, 5, KITFONT_ANTIALIAS_8X8, KITCHARSET_UTF8, 0, 0, -1);
        ASSERT_GT(h, 0);
        for (uint32_t cp : Kanji(64)) FontObject_Glyph(*FontHandles_Get(h), cp);
        KitFont_Delete(h);
    }

    // `count` kanji IPAGothic draws, from U+4E00 on.
    static std::vector<uint32_t> Kanji(size_t count) {
        FontObject* f = Make("IPAGothic", 16, 0);
        std::vector<uint32_t> out;
        for (uint32_t cp = 0x4E00; f && out.size() < count && cp <= 0x9FFF; ++cp)
            if (FT_Get_Char_Index(f->primary, cp) != 0) out.push_back(cp);
        return out;
    }
};

// Each character drawn as its own string, as the text engine draws them.
void DrawEach(FontObject& font, const std::vector<uint32_t>& chars, size_t* mostBytes = nullptr) {
    FontPlacement at;
    at.x = 10;
    at.y = 10;
    for (uint32_t cp : chars) {
        const std::string s = Utf8(cp);
        FontDraw_Text(font, s.data(), s.size(), at, 0xFFFFFF, 0x000080);
        if (mostBytes) *mostBytes = std::max(*mostBytes, FontObject_GlyphBytes());
    }
}

// The screen presents a frame.
void NextFrame() { ++Plat_State().frameCount; }

// How many of `chars` the handle keeps made.
size_t KeptOf(const FontObject& font, const std::vector<uint32_t>& chars) {
    size_t n = 0;
    for (uint32_t cp : chars) n += font.glyphs.entries.count(cp);
    return n;
}

}  // namespace

// A width is the advance the drawn glyph moves the pen by, for every kind of
// handle and character, whether the glyph was drawn first or never.
TEST_F(FontCache, AdvancesAreTheRenderedGlyphsAdvances) {
    std::vector<uint32_t> chars;
    for (uint32_t cp = 0x20; cp < 0x7F; ++cp) chars.push_back(cp);
    for (uint32_t cp : {0xA0u, 0xC9u, 0xDFu, 0x3B1u, 0x416u, 0x2014u, 0x3042u, 0x30A2u, 0x3001u, 0xFF21u, 0xFF61u,
                        0xFFFDu, 0xE000u, 0xF0000u, 0x10FFFFu, 0x1F600u})
        chars.push_back(cp);
    for (uint32_t cp : Kanji(40)) chars.push_back(cp);
    const struct {
        const char* face;
        int type, edge, thickness, italic;
    } kinds[] = {
        {"DejaVu Sans", KITFONT_NORMAL, 0, 5, 0},
        {"DejaVu Sans", KITFONT_ANTIALIAS_8X8, 0, 5, 0},
        {"DejaVu Sans", KITFONT_EDGE, 3, 5, 0},
        {"DejaVu Sans", KITFONT_ANTIALIAS_EDGE_8X8, 9, 9, 1},
        {"DejaVu Sans", KITFONT_ANTIALIAS_8X8, 0, 9, 0},
        {"IPAGothic", KITFONT_NORMAL, 0, 9, 0},  // no bold face: emboldened
        {"IPAGothic", KITFONT_ANTIALIAS_8X8, 0, 5, 1},  // no italic face: slanted
        {"IPAGothic", KITFONT_ANTIALIAS_EDGE_8X8, 2, 9, 1},
        {"Liberation Serif", KITFONT_ANTIALIAS_8X8, 0, 5, 1},
    };
    for (const auto& k : kinds) {
        for (int size : {5, 9, 12, 17, 24, 33, 64, 127}) {
            SCOPED_TRACE(std::string(k.face) + " type " + std::to_string(k.type) + " edge " + std::to_string(k.edge) +
                         " thickness " + std::to_string(k.thickness) + " italic " + std::to_string(k.italic) +
                         " size " + std::to_string(size));
            FontObject* measured = Make(k.face, size, k.type, k.edge, k.thickness, k.italic);
            FontObject* drawn = Make(k.face, size, k.type, k.edge, k.thickness, k.italic);
            ASSERT_TRUE(measured && drawn);
            int mismatches = 0;
            for (uint32_t cp : chars) {
                const std::string s = Utf8(cp);
                const int width = static_cast<int>(FontDraw_Width(*measured, s.data(), s.size()));
                const int advance = FontObject_Glyph(*drawn, cp).advance;
                if (width != advance && ++mismatches < 4)
                    ADD_FAILURE() << "U+" << std::hex << cp << std::dec << ": width " << width << ", glyph " << advance;
                // Drawn first, the same width again.
                EXPECT_EQ(FontDraw_Width(*drawn, s.data(), s.size()), advance);
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_EQ(measured->glyphsMade, 0u);  // measuring rasterised nothing
            EXPECT_EQ(drawn->advancesMeasured, 0u);  // the glyphs brought their advances
            KitFont_DeleteAll();
        }
    }
}

// Measuring measures each character once; drawing text laid out from
// advances puts each glyph where the widths say.
TEST_F(FontCache, MeasuringMakesNoGlyphsAndMeasuresEachCharacterOnce) {
    FontObject* f = Make("IPAGothic", 20, KITFONT_ANTIALIAS_EDGE_8X8, 2);
    ASSERT_TRUE(f);
    std::string text;
    const std::vector<uint32_t> kanji = Kanji(300);
    for (int round = 0; round < 3; ++round)
        for (uint32_t cp : kanji) text += Utf8(cp);
    const long long w = FontDraw_Width(*f, text.data(), text.size());
    EXPECT_EQ(f->glyphsMade, 0u);
    EXPECT_EQ(f->advancesMeasured, 300u);
    EXPECT_EQ(f->glyphs.bytes, 0u);
    EXPECT_EQ(FontDraw_Width(*f, text.data(), text.size()), w);
    EXPECT_EQ(f->advancesMeasured, 300u);
    // IPAGothic's kanji are all one em wide: 900 of them at 20 pixels a line.
    EXPECT_EQ(w % 900, 0);
}

// A text that runs through more characters than the old limit of 4,096
// glyphs a handle: drawn round twice, the second round makes nothing. Round
// more characters than fit in the bytes kept, in one frame or frame after
// frame, the glyphs made first stay and each later round makes the others
// again, no more; what is kept never passes the bound.
TEST_F(FontCache, GlyphsAreKeptAcrossACyclicWalk) {
    const std::vector<uint32_t> kanji = Kanji(6000);
    ASSERT_EQ(kanji.size(), 6000u);
    {
        FontObject* f = Make("IPAGothic", 16, KITFONT_ANTIALIAS_8X8);
        ASSERT_TRUE(f);
        DrawEach(*f, kanji);
        EXPECT_EQ(f->glyphsMade, 6000u);
        DrawEach(*f, kanji);
        EXPECT_EQ(f->glyphsMade, 6000u);
        EXPECT_EQ(f->advancesMeasured, 0u);
        KitFont_DeleteAll();
    }
    // Edged 48-pixel kanji in 1 MiB: some hundred fit. The cycle runs through
    // twice as many as fit.
    FontObject_SetGlyphBound(1u << 20);
    for (bool framesBetween : {false, true}) {
        SCOPED_TRACE(framesBetween ? "a frame each round" : "one frame");
        FontObject* room = Make("IPAGothic", 48, KITFONT_ANTIALIAS_EDGE_8X8, 4);
        ASSERT_TRUE(room);
        DrawEach(*room, std::vector<uint32_t>(kanji.begin(), kanji.begin() + 1000));
        const size_t fit = room->glyphs.entries.size();
        ASSERT_GT(fit, 50u);
        ASSERT_LT(fit, 500u);
        KitFont_DeleteAll();
        EXPECT_EQ(FontObject_GlyphBytes(), 0u);
        FontObject* f = Make("IPAGothic", 48, KITFONT_ANTIALIAS_EDGE_8X8, 4);
        ASSERT_TRUE(f);
        const size_t n = 2 * fit;
        const std::vector<uint32_t> cycle(kanji.begin(), kanji.begin() + static_cast<std::ptrdiff_t>(n));
        size_t most = 0;
        DrawEach(*f, cycle, &most);
        ASSERT_EQ(f->glyphsMade, n);
        // As many as fit are kept, and they are the first made: each later
        // one went when the next was made. (Glyphs differ a little in size,
        // so a few more or fewer fit as they come.)
        const size_t kept = f->glyphs.entries.size();
        const size_t few = n / 20;
        EXPECT_GE(kept + few, fit);
        EXPECT_LE(kept, fit + few);
        const std::vector<uint32_t> first(cycle.begin(), cycle.begin() + static_cast<std::ptrdiff_t>(kept - few));
        EXPECT_EQ(KeptOf(*f, first), first.size());
        // Each round finds those made and makes the others again: half.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            if (framesBetween) NextFrame();
            const uint64_t before = f->glyphsMade;
            DrawEach(*f, cycle, &most);
            EXPECT_LE(f->glyphsMade - before, n - kept + few);
            EXPECT_GE(f->glyphsMade - before + few, n - kept);
            EXPECT_GE(KeptOf(*f, first) + few, first.size());
        }
        EXPECT_LE(most, size_t{1} << 20);
        EXPECT_EQ(FontObject_GlyphBytes(), f->glyphs.bytes);
        KitFont_DeleteAll();
    }
}

// What is dropped past the bound: first the glyphs last drawn in the oldest
// frame, whichever handle made them; then, among this frame's, the last made.
// The bound holds for all handles together, drops stop as soon as the new
// glyph fits, and deleting a handle gives its share back.
TEST_F(FontCache, GlyphsDrawnLeastLatelyAreDroppedFirst) {
    const std::vector<uint32_t> kanji = Kanji(400);
    ASSERT_EQ(kanji.size(), 400u);
    auto part = [&](size_t from, size_t count) {
        return std::vector<uint32_t>(kanji.begin() + static_cast<std::ptrdiff_t>(from),
                                     kanji.begin() + static_cast<std::ptrdiff_t>(from + count));
    };
    const std::vector<uint32_t> x = part(0, 60), y = part(60, 60), z = part(120, 60), w = part(180, 60);
    const std::vector<uint32_t> v = part(240, 150);
    auto make = [](int size) { return CreateFontToHandle("IPAGothic", size, 5, KITFONT_ANTIALIAS_8X8, KITCHARSET_UTF8, 0); };
    // The bytes x, y and z take (by the handles below): the bound leaves
    // room for all but half of y.
    size_t all = 0, ofY = 0;
    {
        FontObject* a = FontHandles_Get(make(40));
        FontObject* b = FontHandles_Get(make(41));
        ASSERT_TRUE(a && b);
        DrawEach(*a, x);
        DrawEach(*b, y);
        ofY = b->glyphs.bytes;
        DrawEach(*a, z);
        all = FontObject_GlyphBytes();
        KitFont_DeleteAll();
    }
    const size_t bound = all - ofY / 2;
    FontObject_SetGlyphBound(bound);
    const int ha = make(40), hb = make(41);
    FontObject* a = FontHandles_Get(ha);
    FontObject* b = FontHandles_Get(hb);
    ASSERT_TRUE(a && b);
    NextFrame();
    DrawEach(*a, x);  // frame 1: x by a
    NextFrame();
    DrawEach(*b, y);  // frame 2: y by b, and x again by a
    DrawEach(*a, x);
    NextFrame();
    DrawEach(*a, z);  // frame 3: z by a, then x by a; y not drawn
    DrawEach(*a, x);
    // Half of y (the oldest frame's) went, as much as room was needed for;
    // none of x or z.
    EXPECT_EQ(KeptOf(*a, x), x.size());
    EXPECT_EQ(KeptOf(*a, z), z.size());
    EXPECT_GT(KeptOf(*b, y), y.size() / 4);
    EXPECT_LT(KeptOf(*b, y), y.size() * 3 / 4);
    EXPECT_LE(FontObject_GlyphBytes(), bound);
    EXPECT_GT(FontObject_GlyphBytes(), bound - 2 * ofY / y.size() - 200);
    EXPECT_EQ(FontObject_GlyphBytes(), a->glyphs.bytes + b->glyphs.bytes);
    // Frame 4 draws x, then w by b: the rest of y goes, then part of z
    // (frame 3's, not drawn now); x, drawn in this frame, stays.
    NextFrame();
    DrawEach(*a, x);
    DrawEach(*b, w);
    EXPECT_EQ(KeptOf(*b, y), 0u);
    EXPECT_EQ(KeptOf(*a, x), x.size());
    EXPECT_EQ(KeptOf(*b, w), w.size());
    EXPECT_LT(KeptOf(*a, z), z.size());
    EXPECT_GT(KeptOf(*a, z), 0u);
    // Frame 5 draws more than fit: x and w, found made, stay; the rest of z
    // goes; of the new ones the last made go first, so the first stay.
    NextFrame();
    DrawEach(*a, x);
    DrawEach(*b, w);
    DrawEach(*a, v);
    EXPECT_EQ(KeptOf(*a, x), x.size());
    EXPECT_EQ(KeptOf(*b, w), w.size());
    EXPECT_EQ(KeptOf(*a, z), 0u);
    EXPECT_EQ(KeptOf(*a, part(240, 5)), 5u);
    EXPECT_LT(KeptOf(*a, v), v.size() / 2);
    EXPECT_LE(FontObject_GlyphBytes(), bound);
    // A handle deleted gives its glyphs' bytes back; the other keeps its own.
    const size_t keptByB = b->glyphs.bytes;
    KitFont_Delete(ha);
    EXPECT_EQ(FontObject_GlyphBytes(), keptByB);
    EXPECT_EQ(KeptOf(*b, w), w.size());
}

// A turned text of more different large kanji than a handle once kept, drawn
// over many frames as a picture is: its glyphs are made in the first frame
// and never again.
TEST_F(FontCache, ATurnedTextMakesItsGlyphsOnce) {
    const std::vector<uint32_t> kanji = Kanji(3000);
    ASSERT_EQ(kanji.size(), 3000u);
    FontObject* f = Make("IPAGothic", 128, KITFONT_ANTIALIAS_8X8);
    ASSERT_TRUE(f);
    FontPlacement at;
    at.x = 20;
    at.y = 20;
    at.angle = 0.0785;  // 4.5 degrees
    const uint64_t before = FontObject_GlyphsMade();
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        NextFrame();
        for (uint32_t cp : kanji) {
            const std::string s = Utf8(cp);
            FontDraw_Text(*f, s.data(), s.size(), at, 0xFFFFFF, 0);
        }
        EXPECT_EQ(FontObject_GlyphsMade() - before, 3000u);
    }
    EXPECT_LE(FontObject_GlyphBytes(), kGlyphCacheBytes);
}

// Making a glyph inside a script's command charges a floor of 6,000 and a
// unit a pixel of its box, and a unit a pixel for each pixel of its edge's
// radius, whether anti-aliased or not (the store below the most it held: no
// fresh pages); an advance measured the first
// time charges its floor; a handle made charges its rate, and its first
// load at its size its own; nothing made charges nothing; and outside a
// command nothing is charged.
TEST_F(FontCache, MakingChargesItsRate) {
    const struct {
        const char* face;
        int size, type, edge;
        uint32_t cp;
    } cases[] = {
        {"DejaVu Sans", 16, KITFONT_NORMAL, 0, 'A'},
        {"IPAGothic", 48, KITFONT_ANTIALIAS_8X8, 0, 0x6F22},
        {"IPAGothic", 100, KITFONT_ANTIALIAS_EDGE_8X8, 9, 0x9F8D},
        {"DejaVu Sans", 30, KITFONT_EDGE, 2, 0x3042},  // from a fallback face
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size));
        const std::string s = Utf8(c.cp);
        // The face a character falls back to is looked up once (charged
        // apart, below): looked up already here, outside any command.
        FontDraw_Width(*Make(c.face, 7, KITFONT_NORMAL), s.data(), s.size());
        g_CommandWorkThisFrame = 0;
        FontObject* f = nullptr;
        {
            ScriptWorkScope command;
            f = Make(c.face, c.size, c.type, c.edge);
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(g_CommandWorkThisFrame, static_cast<int64_t>(FONT_HANDLE_UNITS));
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope command;
            FontDraw_Width(*f, s.data(), s.size());
        }
        EXPECT_EQ(g_CommandWorkThisFrame, static_cast<int64_t>(FONT_HANDLE_FIRST_LOOK_UNITS + FONT_ADVANCE_UNITS));
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope command;
            FontDraw_Width(*f, s.data(), s.size());  // measured: free
        }
        EXPECT_EQ(g_CommandWorkThisFrame, 0);
        HoldMoreGlyphsThanNow();
        {
            ScriptWorkScope command;
            FontPlacement at;
            FontDraw_Text(*f, s.data(), s.size(), at, 0xFFFFFF, 0);
        }
        const FontGlyph& g = FontObject_Glyph(*f, c.cp);
        ASSERT_GT(g.w * g.h, 0);
        const uint64_t area = static_cast<uint64_t>(g.w) * static_cast<uint64_t>(g.h);
        const uint64_t expected = 6000 + area + area * static_cast<uint64_t>(c.edge);
        EXPECT_EQ(g_CommandWorkThisFrame, static_cast<int64_t>(expected));
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope command;
            FontPlacement at;
            FontDraw_Text(*f, s.data(), s.size(), at, 0xFFFFFF, 0);  // kept: free
        }
        EXPECT_EQ(g_CommandWorkThisFrame, 0);
    }
    // Characters no face has: known at once from the union of the faces'
    // characters, at one face's rate, then remembered for every handle; they
    // all draw the handle's missing box, whose advance is measured once.
    {
        FontObject* a = Make("DejaVu Sans", 20, KITFONT_ANTIALIAS_8X8);
        FontObject* b = Make("DejaVu Sans", 30, KITFONT_ANTIALIAS_8X8);
        ASSERT_TRUE(a && b);
        const std::string s = Utf8(0xFFF80), t = Utf8(0xFFF81);
        FontReg_Forget();
        const struct {
            FontObject* font;
            const std::string* text;
            int64_t units;
        } looks[] = {
            {a, &s,
             static_cast<int64_t>(FONT_FALLBACK_UNITS_PER_FACE + FONT_MISSING_LOOK_UNITS +
                                  FONT_HANDLE_FIRST_LOOK_UNITS + FONT_ADVANCE_UNITS)},
            // The box's advance is known.
            {a, &t, static_cast<int64_t>(FONT_FALLBACK_UNITS_PER_FACE + FONT_MISSING_LOOK_UNITS)},
            // Remembered; b's own box measured, its first load.
            {b, &s, static_cast<int64_t>(FONT_MISSING_LOOK_UNITS + FONT_HANDLE_FIRST_LOOK_UNITS + FONT_ADVANCE_UNITS)},
            {b, &t, static_cast<int64_t>(FONT_MISSING_LOOK_UNITS)},
            {a, &s, 0},
        };
        for (const auto& l : looks) {
            SCOPED_TRACE(l.units);
            g_CommandWorkThisFrame = 0;
            {
                ScriptWorkScope command;
                FontDraw_Width(*l.font, l.text->data(), l.text->size());
            }
            EXPECT_EQ(g_CommandWorkThisFrame, l.units);
        }
        g_CommandWorkThisFrame = 0;
    }
    // The engine's own text (a window drawn outside any command) is charged to
    // no script.
    FontObject* f = Make("IPAGothic", 40, KITFONT_ANTIALIAS_8X8);
    ASSERT_TRUE(f);
    const std::string s = Utf8(0x5B57) + Utf8(0x5E55);
    FontPlacement at;
    FontDraw_Text(*f, s.data(), s.size(), at, 0xFFFFFF, 0);
    FontDraw_Width(*f, "xyz", 3);
    EXPECT_EQ(g_CommandWorkThisFrame, 0);
    EXPECT_EQ(f->glyphsMade, 2u);
    EXPECT_EQ(f->advancesMeasured, 3u);
}

// A glyph that takes the store past the most it has held lands in pages the
// process takes anew: beside its making, 4 units a byte of what the store
// keeps for it (its box of a byte a pixel, its edge's box as much, and its
// entry). Made again after the handle that held it went, the glyph lands in
// the memory the first one left: its making only.
TEST_F(FontCache, AGlyphTakingTheStorePastItsMostDrawsItsFreshPages) {
    const uint32_t cp = 0x9F8D;  // a kanji that fills its box
    const struct {
        int type, edge;
    } cases[] = {{KITFONT_ANTIALIAS_8X8, 0}, {KITFONT_NORMAL, 0}, {KITFONT_ANTIALIAS_EDGE_8X8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        KitFont_DeleteAll();
        FontObject_ForgetGlyphsMost();
        for (const bool again : {false, true}) {
            const int h = CreateFontToHandle("IPAGothic", 120, 5, c.type, KITCHARSET_UTF8, c.edge, 0, -1);
            ASSERT_GT(h, 0);
            FontObject* f = FontHandles_Get(h);
            FontDraw_Width(*f, "a", 1);  // its first load, outside a command
            g_CommandWorkThisFrame = 0;
            {
                ScriptWorkScope command;
                FontObject_Glyph(*f, cp);
            }
            const FontGlyph& g = FontObject_Glyph(*f, cp);
            const uint64_t area = static_cast<uint64_t>(g.w) * static_cast<uint64_t>(g.h);
            ASSERT_GT(area, 10000u);
            const uint64_t making = 6000 + area + area * static_cast<uint64_t>(c.edge);
            const uint64_t kept = area * (c.edge > 0 ? 2 : 1) + kGlyphEntryBytes;
            EXPECT_EQ(g_CommandWorkThisFrame, static_cast<int64_t>(again ? making : making + 4 * kept)) << again;
            KitFont_Delete(h);
        }
    }
    g_CommandWorkThisFrame = 0;
}

// A hostile text: advances of characters from every page of Unicode cost no
// more than every page (a few MiB, whatever else is measured), as do the
// faces they fall back to, and large
// edged glyphs by the hundred keep the glyphs within their bytes.
TEST_F(FontCache, AHostileTextStaysWithinTheMemoryBound) {
    FontObject* f = Make("DejaVu Sans", 12, KITFONT_ANTIALIAS_8X8);
    ASSERT_TRUE(f);
    const size_t fallbacksBefore = FontReg_FallbackMemory();
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += kFontAdvancePageSize) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // no characters: never asked
        const std::string s = Utf8(cp + 0x41);
        FontDraw_Width(*f, s.data(), s.size());
    }
    const size_t pages = 0x110000 / 256 - 8;  // the surrogates' eight pages aside
    EXPECT_EQ(f->advances.bytes, pages * 256 * sizeof(int32_t));
    // More characters of measured pages cost nothing more.
    std::string more;
    for (uint32_t cp = 0x4E00; cp < 0x5000; ++cp) more += Utf8(cp);
    FontDraw_Width(*f, more.data(), more.size());
    EXPECT_EQ(f->advances.bytes, pages * 256 * sizeof(int32_t));
    EXPECT_LE(f->advances.bytes, size_t{kFontAdvancePages} * kFontAdvancePageBytes);
    EXPECT_EQ(f->glyphsMade, 0u);
    // The faces each character fell back to (most: none) are remembered in
    // two bytes a character, for the one language asked.
    EXPECT_LE(FontReg_FallbackMemory() - fallbacksBefore, size_t{kFontAdvancePages} * 256 * 2);

    // The largest glyphs, more than the bound holds (some 1,000 x 1,000 a
    // kanji): what is kept never passes it, and as many as fit stay.
    FontObject* big = Make("IPAGothic", 1024, KITFONT_ANTIALIAS_8X8);
    ASSERT_TRUE(big);
    size_t most = 0;
    DrawEach(*big, Kanji(80), &most);
    EXPECT_EQ(big->glyphsMade, 80u);
    EXPECT_LE(most, kGlyphCacheBytes);
    EXPECT_LT(big->glyphs.entries.size(), 80u);
    EXPECT_GT(big->glyphs.entries.size(), 40u);
}

namespace {

// The answer the walk over the faces gives, made here without the registry:
// every scalable face, best first for `lang`, the first whose character set
// has `cp` and whose face maps it to a glyph; "" when none does.
std::string WalkedFace(FcFontSet* sorted, uint32_t cp) {
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, cp))
            continue;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        const std::string path = reinterpret_cast<const char*>(file);
        FT_Face face = FontFaces_Get(path, index, nullptr);
        if (face && FT_Get_Char_Index(face, cp) != 0) return path + "#" + std::to_string(index);
    }
    return {};
}

// How many families have `cp` (a family's files in two formats count once).
size_t FamiliesWith(FcFontSet* sorted, uint32_t cp) {
    std::set<std::string> families;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcCharSet* cs = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, cp) &&
            FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
            families.insert(reinterpret_cast<const char*>(family));
    }
    return families.size();
}

}  // namespace

// The face a character falls back to is the walk's answer, whether the
// character is in many faces, in one family only or in none (known from the
// union without the walk), looked up first or remembered, in each language.
TEST_F(FontCache, FallbackAnswersAreTheWalksAnswers) {
    std::vector<uint32_t> chars = {'A', 0xE9, 0x3042, 0x4E00, 0x9F8D, 0x0950, 0x1F600, 0x2603, 0xFFFD,
                                   0x40000, 0x7FFFF, 0xF0000, 0x10FFFD, 0xE000, 0xF8FF};
    for (uint32_t cp = 0xF800; cp < 0xF900; ++cp) chars.push_back(cp);  // the end of the private-use area
    for (const char* lang : {"ja", "en"}) {
        SCOPED_TRACE(lang);
        FcConfig* config = FcInitLoadConfigAndFonts();
        ASSERT_TRUE(config);
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(config, pat, FcFalse, nullptr, &result);
        ASSERT_TRUE(sorted);
        int none = 0, one = 0, many = 0;
        for (uint32_t cp : chars) {
            const size_t n = FamiliesWith(sorted, cp);
            none += n == 0, one += n == 1, many += n > 1;
        }
        EXPECT_GT(none, 5);
        EXPECT_GT(many, 5);
        EXPECT_GT(one, 5) << "characters of one family only: the symbol face's private-use characters";
        FontReg_Forget();
        for (int round = 0; round < 2; ++round) {  // looked up, then remembered
            for (uint32_t cp : chars) {
                SCOPED_TRACE(cp);
                FontFaceRef ref;
                const bool found = FontReg_FallbackFor(cp, lang, &ref);
                EXPECT_EQ(found ? ref.file + "#" + std::to_string(ref.index) : std::string(), WalkedFace(sorted, cp));
            }
        }
        FcFontSetDestroy(sorted);
        FcPatternDestroy(pat);
        FcConfigDestroy(config);
    }
}

// Every character no face has draws the handle's one missing box: the
// primary face's glyph 0 in the handle's style, exactly as it is rasterised
// alone, made and charged once, measured once (each character's first look
// charged its own small rate), kept when the other glyphs are dropped; a character the primary or a fallback face has still draws
// its own glyph.
TEST_F(FontCache, CharactersNoFaceHasShareOneMissingBox) {
    const struct {
        const char* face;
        int size, type, edge, thickness, italic;
    } kinds[] = {
        {"DejaVu Sans", 20, KITFONT_ANTIALIAS_8X8, 0, 5, 0},
        {"IPAGothic", 33, KITFONT_ANTIALIAS_EDGE_8X8, 3, 9, 1},  // emboldened and slanted
        {"Liberation Serif", 12, KITFONT_EDGE, 2, 5, 0},
    };
    std::vector<uint32_t> none;
    for (uint32_t cp = 0x40000; cp < 0x40000 + 3000; cp += 3) none.push_back(cp);  // unassigned
    for (uint32_t cp = 0xF0000; cp < 0xF0100; ++cp) none.push_back(cp);  // private use, plane 15
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.face);
        FontObject* f = Make(k.face, k.size, k.type, k.edge, k.thickness, k.italic);
        ASSERT_TRUE(f);
        std::string text;
        for (uint32_t cp : none) text += Utf8(cp);
        // Their looks remembered already: what follows charges only the box
        // and the handle's first load.
        FontDraw_Width(*Make(k.face, 7, KITFONT_NORMAL), text.data(), text.size());
        // The line height is the size asked for (as every handle sets it).
        FT_Size_RequestRec req{};
        req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        req.height = static_cast<FT_Long>(k.size) * 64;
        ASSERT_EQ(FT_Request_Size(f->primary, &req), 0);
        FontGlyph expected;
        int expectedAdvance = -1;
        ASSERT_TRUE(FontGlyph_Render(f->primary, 0, f->ascender, f->style, &expected));
        ASSERT_TRUE(FontGlyph_Advance(f->primary, 0, f->style, &expectedAdvance));
        ASSERT_GT(expected.w * expected.h, 0);
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope command;
            EXPECT_EQ(FontDraw_Width(*f, text.data(), text.size()),
                      static_cast<long long>(none.size()) * expectedAdvance);
        }
        EXPECT_EQ(g_CommandWorkThisFrame,
                  static_cast<int64_t>(FONT_HANDLE_FIRST_LOOK_UNITS + FONT_ADVANCE_UNITS +
                                       none.size() * FONT_MISSING_LOOK_UNITS));
        g_CommandWorkThisFrame = 0;
        {
            ScriptWorkScope command;
            DrawEach(*f, none);
        }
        EXPECT_EQ(g_CommandWorkThisFrame, static_cast<int64_t>(FontObject_GlyphUnits(expected.w, expected.h, k.edge)));
        g_CommandWorkThisFrame = 0;
        EXPECT_EQ(f->glyphsMade, 1u);
        EXPECT_EQ(f->advancesMeasured, 1u);
        const FontGlyph& box = FontObject_Glyph(*f, none.front());
        EXPECT_EQ(box.advance, expected.advance);
        EXPECT_EQ(box.advance, expectedAdvance);
        EXPECT_EQ(std::make_tuple(box.x0, box.y0, box.w, box.h),
                  std::make_tuple(expected.x0, expected.y0, expected.w, expected.h));
        EXPECT_TRUE(box.fill == expected.fill);
        EXPECT_TRUE(box.edge == expected.edge);
        for (uint32_t cp : none) ASSERT_EQ(&FontObject_Glyph(*f, cp), &box);
        // Past the bound, the other glyphs are dropped; the box stays.
        FontObject_SetGlyphBound(1u << 20);
        DrawEach(*f, Kanji(3000));
        EXPECT_LT(f->glyphs.entries.size(), 3000u);
        FontObject_SetGlyphBound(0);
        EXPECT_EQ(&FontObject_Glyph(*f, none.back()), &box);
        EXPECT_TRUE(box.fill == expected.fill);
        // Drawn without a measure first, the same: one box made, its advance
        // with it.
        FontObject* drawn = Make(k.face, k.size, k.type, k.edge, k.thickness, k.italic);
        ASSERT_TRUE(drawn);
        DrawEach(*drawn, none);
        EXPECT_EQ(drawn->glyphsMade, 1u);
        EXPECT_EQ(drawn->advancesMeasured, 0u);
        EXPECT_EQ(drawn->glyphs.entries.size(), 0u);
        EXPECT_EQ(FontDraw_Width(*drawn, text.data(), text.size()),
                  static_cast<long long>(none.size()) * expectedAdvance);
        EXPECT_TRUE(FontObject_Glyph(*drawn, none[7]).fill == expected.fill);
        // Characters a face has are their own glyphs.
        EXPECT_NE(&FontObject_Glyph(*f, 'A'), &box);
        EXPECT_NE(&FontObject_Glyph(*f, 0x3042), &box);
        EXPECT_NE(FontObject_Glyph(*f, 0x3042).fill, expected.fill);
        KitFont_DeleteAll();
    }
}
