#pragma once
#include <cstdint>
#include <vector>

#include "platform/font/FontFaces.h"

// How the glyphs of one font handle are rasterised.
struct FontGlyphStyle {
    bool antialias = false;  // 256 coverage levels, else two
    int edge = 0;            // edge radius in pixels, 0 = no edge
    bool embolden = false;   // the face is lighter than the weight asked for
    bool oblique = false;    // italic asked for, the face is upright
};

// One rasterised character. Its box is placed relative to the pen: x0 from the
// pen's x, y0 from the top of the line; `fill` and `edge` (empty without an
// edge) are w x h coverage planes, 0..255.
struct FontGlyph {
    int advance = 0;
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint8_t> fill;
    std::vector<uint8_t> edge;
};

// Rasterises glyph `glyphIndex` of `face` (its size already set) with the
// baseline `baseline` pixels below the top of the line. False when FreeType
// refuses the glyph.
bool FontGlyph_Render(FT_Face face, uint32_t glyphIndex, int baseline, const FontGlyphStyle& style, FontGlyph* out);

// The advance FontGlyph_Render gives the same glyph, without rasterising it:
// the glyph is loaded, hinted and emboldened as there, and not drawn. False
// when FreeType refuses the glyph.
bool FontGlyph_Advance(FT_Face face, uint32_t glyphIndex, const FontGlyphStyle& style, int* advance);

// Spreads coverage by `radius` pixels (a round pen): each output pixel takes
// the strongest coverage within the radius. Planes are w x h.
std::vector<uint8_t> FontGlyph_Dilate(const std::vector<uint8_t>& plane, int w, int h, int radius);
