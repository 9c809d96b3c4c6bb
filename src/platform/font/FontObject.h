#pragma once
#include <cstdint>
#include <list>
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

struct FontObject;

// A glyph's place in the order of use all handles share.
struct FontGlyphUse {
    FontObject* font;
    uint32_t cp;
};

// The glyph bitmaps a handle keeps. Every handle's glyphs share one bound
// (kGlyphCacheBytes, all handles together) and one order of use, kept in
// FontObject.cpp; `bytes` is this handle's share.
struct FontGlyphCache {
    struct Entry {
        FontGlyph glyph;
        size_t bytes = 0;
        int64_t frame = -1;  // the frame it was last drawn in
        std::list<FontGlyphUse>::iterator use;
    };
    std::unordered_map<uint32_t, Entry> entries;
    size_t bytes = 0;
};

// A created font: its face, its metrics, the advances it measured and the
// glyphs it keeps.
struct FontObject {
    FontObject() = default;
    ~FontObject();  // gives its glyphs back to the shared bound
    FontObject(const FontObject&) = delete;
    FontObject& operator=(const FontObject&) = delete;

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
    // Whether the handle has loaded a glyph at its size yet (its first
    // look is charged FONT_HANDLE_FIRST_LOOK_UNITS).
    bool looked = false;
    // Glyphs rasterised and advances measured since the handle was made.
    uint64_t glyphsMade = 0;
    uint64_t advancesMeasured = 0;
    // What the handle holds apart from its glyphs, as counted in
    // FontObject_HandleBytes.
    size_t ownBytes = 0;
};

// Largest pixel size a font may have: larger glyphs would only waste memory.
constexpr int kFontMaxSize = 1024;

// The glyphs of all handles together are kept within this many bytes (their
// planes and a fixed share for each), enough for what the largest screen
// shows in the largest glyphs, many times over. The text engine draws at
// most 128 pixels a line (its size codes stop there); the largest screen is
// 1,920 x 1,440. A glyph's cell at 128 is some 128 x 128, so the screen holds
// 16 x 13 = 208 cells (1,920 / 128 = 15 and 1,440 / 128 = 11.25, with the
// cells cut at its edges). A glyph of 128 with the widest edge (radius 9) is a
// box of 146 x 146 in two planes: 42,632 bytes, with its share some 42.8 KB;
// the screen's worth is 8.9 MB. 48 MiB holds that more than five times
// over (windows and pictures over one another, the margin a walk draws past
// the screen's edges), and some 3,800 anti-aliased kanji at 128 without
// edges, or over 100,000 at 16.
//
// When a glyph is made past the bound, kept glyphs are dropped one at a time
// until it fits: first those last drawn in the oldest frame (a glyph no text
// on the screen draws goes before any the last frame drew); among those
// drawn in this frame, the last made go first, so that a frame drawing more
// different glyphs than fit keeps the ones it found made and makes only the
// rest again, the same share every frame. Nothing empties the cache whole.
constexpr size_t kGlyphCacheBytes = 48u << 20;
// What each glyph kept counts beside its planes: its entry, its place in the
// order of use and the map's node.
constexpr size_t kGlyphEntryBytes = sizeof(FontGlyphCache::Entry) + 96;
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
//   those figures were taken as the glyphs landed in pages the process took
//     anew (a handle of hundreds of large glyphs), a byte of each plane
//     costing several ns in faults and zeroing;
//   bench/UnitTableBench.cpp (processor time of a release build, glyphs of
//     IPAGothic kept by the cache, anti-aliased and with an edge of radius
//     4): in memory in use, 6.6 to 9 us at the smallest (boxes of 16 and 64
//     pixels, a later run of the table; 10 to 13 us before); anti-aliased 1.8
//     ns a pixel at 51,000 pixels on the machine at rest and 2.7 at load 5,
//     1.1 and 2.2 at 667,000; the edge of radius 4 7 to 8.5 ns a pixel more
//     at 4,000 to 68,000 pixels at load 5, 3.3 to 6.3 at 679,000 (at rest,
//     at load 5); in pages taken anew (the store growing), 12 to 15 ns a
//     pixel more for each plane kept, at load 5;
//   so a floor of 6,000 units (9 us), a unit (1.5 ns) a pixel of its box,
//     a unit a pixel for each pixel of edge radius (half a unit past the
//     first FONT_GLYPH_EDGE_LONG_PIXELS), and where the store grows past the
//     most it held, FileWork_FreshUnits of what it keeps (4 units a byte);
//     r 9 at 1,024 (829,000 pixels, both planes fresh) comes to 18.6 ms
//     against 16.6 to 18.9 measured, plain at 1,024 (796,000) 6.0 ms
//     against 3.9.
//   An advance alone (loaded and hinted, not drawn): 2.7 to 3.3 us, emboldened
//     5.1 us, from a fallback face 5.8 us: 5,000 units (7.5 us).
//   Looking up the face a character falls back to is charged where it is done
//   (FontReg_FallbackFor); a character no face has is known from the union of
//   the faces' characters, one face's charge.
inline constexpr uint64_t FONT_GLYPH_UNITS = 6000;
inline constexpr uint64_t FONT_GLYPH_AREA_UNITS = 1;
inline constexpr uint64_t FONT_GLYPH_AREA_PIXELS = 1;
inline constexpr uint64_t FONT_GLYPH_EDGE_AREA_UNITS = 1;
inline constexpr uint64_t FONT_GLYPH_EDGE_AREA_PIXELS = 1;
// Past this many pixels an edge's rows are long enough that a pixel of
// radius costs half as much.
inline constexpr uint64_t FONT_GLYPH_EDGE_LONG_PIXELS = 262144;
inline constexpr uint64_t FONT_ADVANCE_UNITS = 5000;
// A character no face has, the first time a handle meets it: looked up in the
// face's map and the remembered fallbacks, and marked as drawing the
// handle's missing box (whose advance and glyph are charged once apart).
// BM_FontWalkDistinct over 262,144 such characters, fresh handles against
// kept ones: 45 ns more a character; 50 units (75 ns).
inline constexpr uint64_t FONT_MISSING_LOOK_UNITS = 50;
// Making a handle (CreateFontToHandle: its face resolved, opened once a run
// and set to its size), charged where it is made; and its first load of a
// glyph or advance at that size, charged beside that advance or glyph.
// BM_FontHandleMake (release build, sizes cycling 4..128 as a text of size
// codes asks, on a busy machine): made 0.4 to 1.6 us (a name resolved
// through its stand-ins the most): 2,000 units (3 us). A fresh handle's
// first advance 7.6 to 16.6 us and its second 6.7 to 13.9 us, where one on
// a handle that stays at its size is 3 us (BM_FontAdvanceMake): the first
// look 12,000 units (18 us) beside their 5,000 each, so that the two come
// to at most 1.5 ns a unit.
inline constexpr uint64_t FONT_HANDLE_UNITS = 2000;
inline constexpr uint64_t FONT_HANDLE_FIRST_LOOK_UNITS = 12000;

// The units making a glyph of a w x h box charges, `edge` its edge radius
// (anti-aliased or of two levels alike), beside the fresh pages the glyph
// store takes when it grows past the most it held.
inline constexpr uint64_t FontObject_GlyphUnits(int w, int h, int edge) {
    const uint64_t area = static_cast<uint64_t>(w > 0 ? w : 0) * static_cast<uint64_t>(h > 0 ? h : 0);
    const uint64_t r = static_cast<uint64_t>(edge > 0 ? edge : 0);
    const uint64_t shortRows = area < FONT_GLYPH_EDGE_LONG_PIXELS ? area : FONT_GLYPH_EDGE_LONG_PIXELS;
    const uint64_t halves = shortRows * 2 + (area - shortRows);  // pixels, in halves of the rate
    return FONT_GLYPH_UNITS + (area * FONT_GLYPH_AREA_UNITS + FONT_GLYPH_AREA_PIXELS - 1) / FONT_GLYPH_AREA_PIXELS +
           (halves * r * FONT_GLYPH_EDGE_AREA_UNITS + 2 * FONT_GLYPH_EDGE_AREA_PIXELS - 1) / (2 * FONT_GLYPH_EDGE_AREA_PIXELS);
}

// Creates a font; nullptr with PlatFont_LastError set when no face can be used.
std::unique_ptr<FontObject> FontObject_Create(const FontParams& params);

// The glyph of code point `cp`, rasterised on first use (and charged then).
// A character the face lacks comes from a face that has it; with none, the
// face's missing-glyph box. Drawing it marks it used in this frame. The
// reference stays valid until the next glyph is made, by any handle (making
// one may drop others to keep the bound).
const FontGlyph& FontObject_Glyph(FontObject& font, uint32_t cp);

// The advance of code point `cp`, as its glyph has it, measured without
// rasterising on first use (and charged then), then kept for the handle's
// life.
int FontObject_Advance(FontObject& font, uint32_t cp);

// Bytes the glyphs of all handles take together (at most kGlyphCacheBytes
// and the one glyph being made), and how many glyphs all handles have made.
size_t FontObject_GlyphBytes();
uint64_t FontObject_GlyphsMade();
// Sets the bound the glyphs are kept within (tests and benches use a small
// one); 0 puts kGlyphCacheBytes back. Glyphs past it are dropped at once.
void FontObject_SetGlyphBound(size_t bytes);
// Takes the glyphs held now for the most the store has held, as after its
// memory was given back to the system (benches and tests): the glyphs made
// next are charged the fresh pages they take, FileWork_FreshUnits of their
// bytes (their planes and their entry, kGlyphEntryBytes).
void FontObject_ForgetGlyphsMost();
// Bytes all handles hold apart from their glyphs: themselves, their advances
// and their missing boxes.
size_t FontObject_HandleBytes();

// The language hint for a kit character-set value, or "" when it names none.
std::string FontObject_LangOfCharSet(int charSet);
