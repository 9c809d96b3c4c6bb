#include "platform/font/FontGlyph.h"

#include <algorithm>

#include FT_SYNTHESIS_H

std::vector<uint8_t> FontGlyph_Dilate(const std::vector<uint8_t>& plane, int w, int h, int radius) {
    // r*r + r keeps the diagonal neighbours at radius 1 and rounds the pen at
    // larger radii. The pen is cut into rows: row dy spans +-span[dy] pixels.
    const int limit = radius * radius + radius;
    std::vector<int> span(static_cast<size_t>(radius) + 1, 0);
    for (int dy = 0; dy <= radius; ++dy)
        while (span[dy] < radius && (span[dy] + 1) * (span[dy] + 1) + dy * dy <= limit) ++span[dy];
    // rows[r] holds each pixel's maximum over +-r pixels of its own row.
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(radius) + 1);
    rows[0] = plane;
    for (int r = 1; r <= radius; ++r) {
        rows[r] = rows[r - 1];
        const std::vector<uint8_t>& prev = rows[r - 1];
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = prev.data() + static_cast<size_t>(y) * w;
            uint8_t* dst = rows[r].data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                if (x > 0) dst[x] = std::max(dst[x], src[x - 1]);
                if (x + 1 < w) dst[x] = std::max(dst[x], src[x + 1]);
            }
        }
    }
    std::vector<uint8_t> out(n, 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = out.data() + static_cast<size_t>(y) * w;
        for (int dy = -radius; dy <= radius; ++dy) {
            const int yy = y + dy;
            if (yy < 0 || yy >= h) continue;
            const uint8_t* src = rows[span[dy < 0 ? -dy : dy]].data() + static_cast<size_t>(yy) * w;
            for (int x = 0; x < w; ++x) dst[x] = std::max(dst[x], src[x]);
        }
    }
    return out;
}

namespace {

// Loads one glyph into the face's slot, emboldened and slanted as the style
// asks, not yet rendered; null when it fails. *drawn: whether its outline has
// anything to draw.
FT_GlyphSlot Load(FT_Face face, uint32_t glyphIndex, const FontGlyphStyle& style, FT_Int32 hinting, bool* drawn) {
    FT_Int32 load = FT_LOAD_NO_BITMAP | hinting | (style.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, glyphIndex, load) != 0) return nullptr;
    FT_GlyphSlot slot = face->glyph;
    *drawn = slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0;
    if (style.embolden) FT_GlyphSlot_Embolden(slot);
    if (style.oblique) FT_GlyphSlot_Oblique(slot);
    return slot;
}

// The hinted advance of a loaded glyph, in whole pixels.
int AdvanceOf(FT_GlyphSlot slot) { return static_cast<int>((slot->advance.x + 32) >> 6); }

// Loads and renders one glyph into the face's slot; null when it fails.
FT_GlyphSlot LoadAndRender(FT_Face face, uint32_t glyphIndex, const FontGlyphStyle& style, FT_Int32 hinting,
                           bool* drawn) {
    FT_GlyphSlot slot = Load(face, glyphIndex, style, hinting, drawn);
    if (!slot) return nullptr;
    if (FT_Render_Glyph(slot, style.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return nullptr;
    return slot;
}

}  // namespace

bool FontGlyph_Advance(FT_Face face, uint32_t glyphIndex, const FontGlyphStyle& style, int* advance) {
    bool drawn = false;
    FT_GlyphSlot slot = Load(face, glyphIndex, style, FT_LOAD_DEFAULT, &drawn);
    if (!slot) return false;
    *advance = AdvanceOf(slot);
    return true;
}

bool FontGlyph_Render(FT_Face face, uint32_t glyphIndex, int baseline, const FontGlyphStyle& style, FontGlyph* out) {
    bool drawn = false;
    FT_GlyphSlot slot = LoadAndRender(face, glyphIndex, style, FT_LOAD_DEFAULT, &drawn);
    if (!slot) return false;
    // The advance is the hinted one, whatever is drawn: text is measured so.
    const int advance = AdvanceOf(slot);
    // A font's own hinting at small sizes can round a thin stroke that lies
    // alone, such as the underscore's, to no height at all: the glyph would
    // draw nothing. Such a glyph is hinted by FreeType's own hinter, which
    // keeps a stroke at least a pixel high, or else drawn unhinted.
    for (FT_Int32 hinting : {FT_LOAD_FORCE_AUTOHINT, FT_LOAD_NO_HINTING}) {
        if (!drawn || (slot->bitmap.width != 0 && slot->bitmap.rows != 0)) break;
        slot = LoadAndRender(face, glyphIndex, style, hinting, &drawn);
        if (!slot) return false;
    }

    const FT_Bitmap& bm = slot->bitmap;
    const int e = std::clamp(style.edge, 0, 9);
    FontGlyph g;
    g.advance = advance;
    const int bw = static_cast<int>(bm.width), bh = static_cast<int>(bm.rows);
    if (bw > 0 && bh > 0 && bm.buffer) {
        g.w = bw + 2 * e;
        g.h = bh + 2 * e;
        g.x0 = slot->bitmap_left - e;
        g.y0 = baseline - slot->bitmap_top - e;
        g.fill.assign(static_cast<size_t>(g.w) * g.h, 0);
        const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
        for (int y = 0; y < bh; ++y) {
            const unsigned char* row = bm.buffer + static_cast<size_t>(bm.pitch < 0 ? bh - 1 - y : y) * pitch;
            uint8_t* dst = g.fill.data() + static_cast<size_t>(y + e) * g.w + e;
            for (int x = 0; x < bw; ++x) {
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    dst[x] = static_cast<uint8_t>(bm.num_grays == 256 ? row[x]
                                                                      : row[x] * 255 / std::max(1, bm.num_grays - 1));
                else
                    return false;
            }
        }
        if (e > 0) g.edge = FontGlyph_Dilate(g.fill, g.w, g.h, e);
    }
    *out = std::move(g);
    return true;
}
