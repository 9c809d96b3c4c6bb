#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/font/FontGlyph.h"

// What a font handle was created with, after defaults were applied.
struct FontParams {
    std::string face;
    int size = 16;       // line height in pixels
    int thickness = 6;   // 1..10; 7 and above draw bold
    int type = 0;        // bit 0 edge, bit 1 anti-aliased (0, 1, 2, 3, 18, 19, 34, 35)
    int charSet = -1;
    int edge = 1;        // 0..9, used by edge types only
    bool italic = false;
};

// The advances a handle has measured: pages of 256 code points, each made
// the first time one of its characters is measured, so that a text of every
// code point costs at most kFontAdvancePages pages (4.25 MiB) and an ordinary
// one a few pages.
struct FontAdvances {
    std::vector<std::unique_ptr<int32_t[]>> pages;
    size_t bytes = 0;
};

// The glyph bitmaps a handle keeps, at most kGlyphCacheBytes between strings.
// `keys` lists the characters held, for the choice of one to drop.
struct FontGlyphCache {
    struct Entry {
        FontGlyph glyph;
        size_t bytes = 0;
        size_t slot = 0;  // where its character stands in `keys`
    };
    std::unordered_map<uint32_t, Entry> entries;
    std::vector<uint32_t> keys;
    size_t bytes = 0;
    uint64_t random = 0x9E3779B97F4A7C15ull;
};

// A created font: its face, its metrics, the advances it measured and the
// glyphs it keeps.
struct FontObject {
    FontParams params;
    std::string lang;      // language preferred for missing characters
    FT_Face primary = nullptr;
    FontGlyphStyle style;
    bool wantBold = false;
    int ascender = 0;      // pixels from the top of the line to the baseline
    FontAdvances advances;
    FontGlyphCache glyphs;
    // The primary face's missing-glyph box (its glyph 0, in the handle's
    // style), which every character no face has draws: made once for all of
    // them and kept for the handle's life, apart from `glyphs` (never
    // dropped, so a reference to it stays valid). Those characters are
    // marked so in `advances`.
    FontGlyph missingBox;
    bool missingBoxMade = false;
    int missingAdvance = 0;
    bool missingAdvanceKnown = false;
    // Glyphs rasterised and advances measured since the handle was made.
    uint64_t glyphsMade = 0;
    uint64_t advancesMeasured = 0;
};

// Largest pixel size a font may have: larger glyphs would only waste memory.
constexpr int kFontMaxSize = 1024;

// A handle keeps at most this many bytes of glyphs between strings (their
// planes and a fixed share for each): more than a 1920 x 1080 screen covered
// in its glyphs, edges and all, at 16 pixels or more (some 8,000 glyphs of
// 660 bytes at 16). What passes it is dropped
// before the next string, characters picked at random (from a fixed seed, so
// that a game makes the same glyphs on every run): a text that cycles through
// more characters than fit still finds part of them made each time round,
// where dropping the least recently used would find none.
constexpr size_t kGlyphCacheBytes = 8u << 20;
// What each glyph kept counts beside its planes.
constexpr size_t kGlyphEntryBytes = sizeof(FontGlyphCache::Entry) + 64;
// Advances are kept in pages of this many code points; every code point
// (U+0000..U+10FFFF) fits in kFontAdvancePages of them.
constexpr uint32_t kFontAdvancePageSize = 256;
constexpr uint32_t kFontAdvancePages = 0x110000 / kFontAdvancePageSize;
constexpr size_t kFontAdvancePageBytes = kFontAdvancePageSize * sizeof(int32_t);

// What making costs a script's command (platform/ScriptWork.h): charged
// where the glyph or advance is made, on the thread's meter (nothing
// outside a command). From bench/FontBench.cpp, BM_FontGlyphMake and
// BM_FontAdvanceMake (release build, ns a glyph made the first time by a
// handle; a = the made box's area in pixels, edges included):
//   plain (two levels): size 8 18 us (a 52), 64 33 us (a 3,100), 256 267 us
//     (a 50,000), 1,024 3.9 ms (a 796,000): at most 5.3 ns a pixel;
//   anti-aliased: 8 to 12 us at 8 to 32, 1,024 3.5 ms;
//   edged, radius r 1..9 (the dilation): 1,024 7.7 ms (r 1) to 18.3 ms (r 9),
//     a 800,000 to 829,000: 9.6 + 1.55 (r - 1) ns a pixel; 256 0.48 to 1.38 ms;
//     128 r 9 0.44 ms;
//   emboldened 1,024 4.8 ms, slanted 4.4 ms; from a fallback face 4.0 ms
//     (20 us at 8: the face lookup);
//   the missing box (a character no face has; edge 9, bold, slanted), when
//     it was drawn anew for each such character: 48 us at 8 (a 528) to 5.8
//     ms at 1,024; a handle now makes it once for all of them;
//   so a floor of 20,000 units (30 us) and, a pixel, 7 units (10.5 ns) and
//     4/3 of a unit (2 ns) for each pixel of edge radius: r 9 at 1,024 comes
//     to 23.5 ms against 16.6 to 18.9 measured, r 4 at 32 to 55 us against 47.
//   An advance alone (loaded and hinted, not drawn): 2.7 to 3.3 us, emboldened
//     5.1 us, from a fallback face 5.8 us: 5,000 units (7.5 us).
//   Looking up the face a character falls back to is charged where it is done
//   (FontReg_FallbackFor); a character no face has is known from the union of
//   the faces' characters, one face's charge.
inline constexpr uint64_t FONT_GLYPH_UNITS = 20000;
inline constexpr uint64_t FONT_GLYPH_AREA_UNITS = 7;
inline constexpr uint64_t FONT_GLYPH_AREA_PIXELS = 1;
inline constexpr uint64_t FONT_GLYPH_EDGE_AREA_UNITS = 4;
inline constexpr uint64_t FONT_GLYPH_EDGE_AREA_PIXELS = 3;
inline constexpr uint64_t FONT_ADVANCE_UNITS = 5000;
// A character no face has, the first time a handle meets it: looked up in the
// face's map and the remembered fallbacks, and marked as drawing the
// handle's missing box (whose advance and glyph are charged once apart).
// BM_FontWalkDistinct over 262,144 such characters, fresh handles against
// kept ones: 45 ns more a character; 50 units (75 ns).
inline constexpr uint64_t FONT_MISSING_LOOK_UNITS = 50;

// The units making a glyph of a w x h box charges, `edge` its edge radius.
inline constexpr uint64_t FontObject_GlyphUnits(int w, int h, int edge) {
    const uint64_t area = static_cast<uint64_t>(w > 0 ? w : 0) * static_cast<uint64_t>(h > 0 ? h : 0);
    const uint64_t r = static_cast<uint64_t>(edge > 0 ? edge : 0);
    return FONT_GLYPH_UNITS + (area * FONT_GLYPH_AREA_UNITS + FONT_GLYPH_AREA_PIXELS - 1) / FONT_GLYPH_AREA_PIXELS +
           (area * r * FONT_GLYPH_EDGE_AREA_UNITS + FONT_GLYPH_EDGE_AREA_PIXELS - 1) / FONT_GLYPH_EDGE_AREA_PIXELS;
}

// Creates a font; nullptr with PlatFont_LastError set when no face can be used.
std::unique_ptr<FontObject> FontObject_Create(const FontParams& params);

// The glyph of code point `cp`, rasterised on first use (and charged then).
// A character the face lacks comes from a face that has it; with none, the
// face's missing-glyph box.
const FontGlyph& FontObject_Glyph(FontObject& font, uint32_t cp);

// The advance of code point `cp`, as its glyph has it, measured without
// rasterising on first use (and charged then), then kept for the handle's
// life.
int FontObject_Advance(FontObject& font, uint32_t cp);

// Drops glyphs while the handle keeps more than kGlyphCacheBytes. Called
// before a string is laid out: glyph references stay valid until the next
// call.
void FontObject_TrimCache(FontObject& font);

// The language hint for a kit character-set value, or "" when it names none.
std::string FontObject_LangOfCharSet(int charSet);
