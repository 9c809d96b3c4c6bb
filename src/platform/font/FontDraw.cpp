#include "platform/font/FontDraw.h"

#include "platform/font/FontComposite.h"
#include "platform/font/FontText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One character of the text and where its pen stands in the text's own
// pixels. Its glyph is looked up again where it is drawn: making one glyph
// may drop another, so no glyph is held while the next is made.
struct Placed {
    uint32_t cp;
    long long x, y;
};

std::vector<Placed> Layout(FontObject& font, const char* text, size_t length) {
    std::vector<Placed> out;
    long long pen = 0;
    size_t pos = 0;
    while (pos < length && text[pos] != '\0') {
        const uint32_t cp = FontText_Next(text, length, &pos);
        FontObject_Glyph(font, cp);  // made with its advance: measuring it is free
        out.push_back({cp, pen, 0});
        pen += FontObject_Advance(font, cp);
    }
    return out;
}

std::vector<Placed> LayoutVertical(FontObject& font, const char* text, size_t length) {
    // Characters stand upright in a column one line-height wide, one
    // line-height apart.
    std::vector<Placed> out;
    const int size = font.params.size;
    long long pen = 0;
    size_t pos = 0;
    while (pos < length && text[pos] != '\0') {
        const uint32_t cp = FontText_Next(text, length, &pos);
        FontObject_Glyph(font, cp);
        out.push_back({cp, (size - FontObject_Advance(font, cp)) / 2, pen});
        pen += size;
    }
    return out;
}

bool InRange(long long v) { return v > -(1LL << 30) && v < (1LL << 30); }

void DrawPlain(FontObject& font, const std::vector<Placed>& glyphs, long long x, long long y, bool edges,
               uint32_t rgb) {
    for (const Placed& p : glyphs) {
        const FontGlyph& g = FontObject_Glyph(font, p.cp);
        const std::vector<uint8_t>& plane = edges ? g.edge : g.fill;
        if (plane.empty()) continue;
        long long gx = x + p.x + g.x0, gy = y + p.y + g.y0;
        if (!InRange(gx) || !InRange(gy)) continue;
        FontComposite_Mask(static_cast<int>(gx), static_cast<int>(gy), g.w, g.h, plane.data(), g.w, rgb);
    }
}

uint8_t SampleNearest(const FontGlyph& g, const std::vector<uint8_t>& plane, double u, double v) {
    if (!(u >= 0 && v >= 0 && u < g.w && v < g.h)) return 0;
    return plane[static_cast<size_t>(static_cast<int>(v)) * g.w + static_cast<int>(u)];
}

// Coverage outside the glyph box counts as 0, so edges fade out smoothly.
uint8_t SampleBilinear(const FontGlyph& g, const std::vector<uint8_t>& plane, double u, double v) {
    if (!(u > -1 && v > -1 && u < g.w + 1 && v < g.h + 1)) return 0;
    const double fu = u - 0.5, fv = v - 0.5;
    const int x0 = static_cast<int>(std::floor(fu)), y0 = static_cast<int>(std::floor(fv));
    const double ax = fu - x0, ay = fv - y0;
    auto at = [&](int x, int y) -> double {
        return x < 0 || y < 0 || x >= g.w || y >= g.h ? 0.0 : plane[static_cast<size_t>(y) * g.w + x];
    };
    const double top = at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax;
    const double bottom = at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax;
    return static_cast<uint8_t>(std::lround(top * (1 - ay) + bottom * ay));
}

// Maps each target pixel back into the glyph and samples its coverage there.
void DrawTransformed(FontObject& font, const std::vector<Placed>& glyphs, const FontPlacement& at, bool edges,
                     uint32_t rgb) {
    const double c = std::cos(at.angle), s = std::sin(at.angle);
    // Forward: target = (x, y) + M (p - centre), M = rotation x scale.
    const double m00 = at.sx * c, m01 = -at.sy * s, m10 = at.sx * s, m11 = at.sy * c;
    const double det = m00 * m11 - m01 * m10;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
    const double i00 = m11 / det, i01 = -m01 / det, i10 = -m10 / det, i11 = m00 / det;
    int targetW = 0, targetH = 0;
    FontComposite_TargetSize(&targetW, &targetH);
    const bool smooth = FontComposite_SmoothSampling();
    std::vector<uint8_t> mask;
    for (const Placed& p : glyphs) {
        const FontGlyph& g = FontObject_Glyph(font, p.cp);
        const std::vector<uint8_t>& plane = edges ? g.edge : g.fill;
        if (plane.empty()) continue;
        const double lx = static_cast<double>(p.x + g.x0), ly = static_cast<double>(p.y + g.y0);
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (int k = 0; k < 4; ++k) {
            double px = lx + ((k & 1) ? g.w : 0) - at.cx, py = ly + ((k & 2) ? g.h : 0) - at.cy;
            double tx = at.x + m00 * px + m01 * py, ty = at.y + m10 * px + m11 * py;
            minX = std::min(minX, tx), maxX = std::max(maxX, tx);
            minY = std::min(minY, ty), maxY = std::max(maxY, ty);
        }
        if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) continue;
        // Only the part inside the target is worked on, however large the scale;
        // a pixel of margin holds what bilinear sampling spreads.
        if (smooth) minX -= 1, minY -= 1, maxX += 1, maxY += 1;
        const double w0 = targetW, h0 = targetH;
        const int x1 = static_cast<int>(std::clamp(std::floor(minX), 0.0, w0));
        const int y1 = static_cast<int>(std::clamp(std::floor(minY), 0.0, h0));
        const int x2 = static_cast<int>(std::clamp(std::ceil(maxX), 0.0, w0));
        const int y2 = static_cast<int>(std::clamp(std::ceil(maxY), 0.0, h0));
        if (x1 >= x2 || y1 >= y2) continue;
        const int w = x2 - x1, h = y2 - y1;
        mask.assign(static_cast<size_t>(w) * h, 0);
        for (int ty = 0; ty < h; ++ty) {
            const double dy = y1 + ty + 0.5 - at.y;
            for (int tx = 0; tx < w; ++tx) {
                const double dx = x1 + tx + 0.5 - at.x;
                const double u = at.cx + i00 * dx + i01 * dy - lx, v = at.cy + i10 * dx + i11 * dy - ly;
                mask[static_cast<size_t>(ty) * w + tx] =
                    smooth ? SampleBilinear(g, plane, u, v) : SampleNearest(g, plane, u, v);
            }
        }
        FontComposite_Mask(x1, y1, w, h, mask.data(), w, rgb);
    }
}

}  // namespace

void FontDraw_Text(FontObject& font, const char* text, size_t length, const FontPlacement& at,
                   uint32_t colour, uint32_t edgeColour) {
    if (!text) return;
    std::vector<Placed> glyphs = at.vertical ? LayoutVertical(font, text, length) : Layout(font, text, length);
    const double ox = at.x - at.cx, oy = at.y - at.cy;
    const bool plain = at.sx == 1.0 && at.sy == 1.0 && at.angle == 0.0 && std::floor(ox) == ox &&
                       std::floor(oy) == oy && InRange(static_cast<long long>(ox)) &&
                       InRange(static_cast<long long>(oy));
    for (bool edges : {true, false}) {
        if (edges && font.style.edge == 0) continue;
        const uint32_t rgb = (edges ? edgeColour : colour) & 0xFFFFFFu;
        if (plain)
            DrawPlain(font, glyphs, static_cast<long long>(ox), static_cast<long long>(oy), edges, rgb);
        else
            DrawTransformed(font, glyphs, at, edges, rgb);
    }
}

long long FontDraw_Width(FontObject& font, const char* text, size_t length) {
    // Measuring makes no glyphs: the advances are kept apart from them.
    long long width = 0;
    size_t pos = 0;
    while (pos < length && text[pos] != '\0') width += FontObject_Advance(font, FontText_Next(text, length, &pos));
    return width;
}
