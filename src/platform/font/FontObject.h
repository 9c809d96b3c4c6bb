#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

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

// A created font: its face, its metrics and the glyphs drawn with it so far.
struct FontObject {
    FontParams params;
    std::string lang;      // language preferred for missing characters
    FT_Face primary = nullptr;
    FontGlyphStyle style;
    bool wantBold = false;
    int ascender = 0;      // pixels from the top of the line to the baseline
    std::unordered_map<uint32_t, FontGlyph> glyphs;
};

// Largest pixel size a font may have: larger glyphs would only waste memory.
constexpr int kFontMaxSize = 1024;

// Creates a font; nullptr with PlatFont_LastError set when no face can be used.
std::unique_ptr<FontObject> FontObject_Create(const FontParams& params);

// The glyph of code point `cp`, rasterised on first use. A character the face
// lacks comes from a face that has it; with none, the face's missing-glyph box.
const FontGlyph& FontObject_Glyph(FontObject& font, uint32_t cp);

// Starts the glyph cache afresh when it has grown past its limit. Called
// before a string is laid out: glyph references stay valid until the next call.
void FontObject_TrimCache(FontObject& font);

// The language hint for a kit character-set value, or "" when it names none.
std::string FontObject_LangOfCharSet(int charSet);
