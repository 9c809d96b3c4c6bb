/*
 * Applies in-place filters to the visible pixels of a graph. KitFilter_Apply resolves the handle
 * and restores an alpha flag that the load scan had cleared. It then takes the clipped view and
 * dispatches by type to blur, hue/saturation/brightness, invert or levels. Invert, levels and
 * hue/saturation/brightness keep each pixel's alpha. Blur works on premultiplied planes and
 * rewrites alpha as well.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/GraphStore.h"
#include "platform/graphics/KitGraph.h"

namespace {

// Visits the view row by row and replaces each pixel with fn's result, so fn sees only one pixel
// at a time.
void ForEachPixel(Gfx_View& v, auto fn) {
    for (int y = 0; y < v.h; ++y) {
        uint32_t* row = v.Row(y);
        for (int x = 0; x < v.w; ++x) row[x] = fn(row[x]);
    }
}

// Only the colour channels are clamped; callers pass alpha already within 0..255.
uint32_t Pack(uint32_t a, int r, int g, int b) {
    return (a << 24) | (static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16) |
           (static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8) | static_cast<uint32_t>(std::clamp(b, 0, 255));
}

void Invert(Gfx_View& v) {
    // Flips the three colour bytes and keeps alpha.
    ForEachPixel(v, [](uint32_t p) { return (p & 0xFF000000u) | (~p & 0x00FFFFFFu); });
}

// v = outLow + (outHigh - outLow) * clamp((x - inLow) / (inHigh - inLow))^(100 / gamma).
void Levels(Gfx_View& v, int inLow, int inHigh, int gamma, int outLow, int outHigh) {
    inLow = std::clamp(inLow, 0, 255);
    inHigh = std::clamp(inHigh, 0, 255);
    outLow = std::clamp(outLow, 0, 255);
    outHigh = std::clamp(outHigh, 0, 255);
    // A gamma of 100 gives exponent 1 (linear), and a gamma of 0 or below also falls back to
    // linear.
    double exponent = gamma > 0 ? 100.0 / gamma : 1.0;
    uint8_t lut[256];
    for (int x = 0; x < 256; ++x) {
        // When inHigh is not above inLow, the curve becomes a hard step at inLow.
        double t = inHigh > inLow ? std::clamp((x - inLow) / static_cast<double>(inHigh - inLow), 0.0, 1.0)
                                  : (x >= inLow ? 1.0 : 0.0);
        // Example: full input and output ranges with gamma 200 give exponent 0.5, so input 64 (t ≈
        // 0.251) maps to 128.
        lut[x] = static_cast<uint8_t>(std::lround(outLow + (outHigh - outLow) * std::pow(t, exponent)));
    }
    ForEachPixel(v, [&](uint32_t p) {
        return (p & 0xFF000000u) | (static_cast<uint32_t>(lut[(p >> 16) & 255]) << 16) |
               (static_cast<uint32_t>(lut[(p >> 8) & 255]) << 8) | lut[p & 255];
    });
}

// Hue (type 0 a shift in degrees, 1 an absolute hue), then saturation and
// brightness, each -255..255 with 0 leaving the pixel alone: negative values move
// towards grey / black, positive ones towards full saturation / white.
void HueSatBright(Gfx_View& v, int hueType, int hue, int sat, int bright) {
    sat = std::clamp(sat, -255, 255);
    bright = std::clamp(bright, -255, 255);
    // With only brightness to change, the HSV round trip is skipped and the colour is not
    // disturbed by it.
    const bool touchHue = hueType == 1 || hue != 0 || sat != 0;
    ForEachPixel(v, [&](uint32_t p) {
        double r = ((p >> 16) & 255) / 255.0, g = ((p >> 8) & 255) / 255.0, b = (p & 255) / 255.0;
        if (touchHue) {
            double mx = std::max({r, g, b}), mn = std::min({r, g, b}), c = mx - mn;
            double h = 0;
            if (c > 0) {
                if (mx == r)
                    h = 60 * std::fmod((g - b) / c + 6, 6.0);
                else if (mx == g)
                    h = 60 * ((b - r) / c + 2);
                else
                    h = 60 * ((r - g) / c + 4);
            }
            double s = mx > 0 ? c / mx : 0, val = mx;
            // Type 1 replaces the hue and other types add to it; the next line wraps the result
            // into 0..360, so -30 becomes 330.
            h = hueType == 1 ? hue : h + hue;
            h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
            // For s = 0.5, sat -128 gives 0.5*127/255 ≈ 0.249 and sat 128 gives 0.5+0.5*128/255 ≈
            // 0.751.
            s = sat < 0 ? s * (255 + sat) / 255.0 : s + (1 - s) * sat / 255.0;
            double cc = val * s, hx = h / 60, xx = cc * (1 - std::fabs(std::fmod(hx, 2.0) - 1)), m = val - cc;
            // Since h < 360, hx < 6; the sector picks which channel takes the chroma, which takes
            // X and which takes 0.
            int sector = static_cast<int>(hx) % 6;
            double rr[6] = {cc, xx, 0, 0, xx, cc}, gg[6] = {xx, cc, cc, xx, 0, 0}, bb[6] = {0, 0, xx, cc, cc, xx};
            r = rr[sector] + m;
            g = gg[sector] + m;
            b = bb[sector] + m;
        }
        // Brightness -255 scales each channel to 0 (black) and 255 lifts it to 1 (white); values
        // between move part of the way.
        auto light = [&](double c) { return bright < 0 ? c * (255 + bright) / 255.0 : c + (1 - c) * bright / 255.0; };
        return Pack(p >> 24, static_cast<int>(std::lround(light(r) * 255)), static_cast<int>(std::lround(light(g) * 255)),
                    static_cast<int>(std::lround(light(b) * 255)));
    });
}

// Separable Gaussian with sigma = strength / 100 pixels, radius at most `width`.
// Colours are blurred premultiplied so transparent pixels do not bleed their colour.
void Blur(Gfx_View& v, int width, int strength) {
    double sigma = strength / 100.0;
    if (sigma <= 0 || width <= 0) return;
    // Example: strength 150 gives sigma 1.5 and ceil(4.5) = 5, and a smaller width caps the
    // radius.
    int radius = std::min(width, static_cast<int>(std::ceil(3 * sigma)));
    if (radius < 1) return;
    std::vector<double> weight(static_cast<size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += weight[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    std::vector<uint32_t> kernel(weight.size());
    // The weights are normalised into 16.16 fixed point, so together they total about 65536.
    for (size_t i = 0; i < weight.size(); ++i) kernel[i] = static_cast<uint32_t>(std::lround(weight[i] / sum * 65536));

    const size_t n = static_cast<size_t>(v.w) * static_cast<size_t>(v.h);
    std::vector<uint32_t> plane[4], temp[4];
    for (int c = 0; c < 4; ++c) {
        plane[c].resize(n);
        temp[c].resize(n);
    }
    // The colour planes hold colour times alpha, up to 65025, which keeps transparent pixels from
    // lending their colour.
    for (int y = 0; y < v.h; ++y) {
        for (int x = 0; x < v.w; ++x) {
            uint32_t p = v.Row(y)[x], a = p >> 24;
            size_t i = static_cast<size_t>(y) * v.w + x;
            plane[0][i] = a;
            plane[1][i] = ((p >> 16) & 255) * a;
            plane[2][i] = ((p >> 8) & 255) * a;
            plane[3][i] = (p & 255) * a;
        }
    }
    // One 1-D pass in which edge taps clamp to the nearest pixel; 64-bit sums hold 65025 times the
    // weight total without overflow.
    auto pass = [&](std::vector<uint32_t>* from, std::vector<uint32_t>* to, bool across) {
        for (int y = 0; y < v.h; ++y) {
            for (int x = 0; x < v.w; ++x) {
                uint64_t acc[4] = {0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    int sx = across ? std::clamp(x + k, 0, v.w - 1) : x;
                    int sy = across ? y : std::clamp(y + k, 0, v.h - 1);
                    size_t i = static_cast<size_t>(sy) * v.w + sx;
                    uint32_t kw = kernel[k + radius];
                    for (int c = 0; c < 4; ++c) acc[c] += static_cast<uint64_t>(from[c][i]) * kw;
                }
                size_t o = static_cast<size_t>(y) * v.w + x;
                for (int c = 0; c < 4; ++c) to[c][o] = static_cast<uint32_t>((acc[c] + 32768) >> 16);
            }
        }
    };
    // A horizontal pass into temp, then a vertical pass back into plane.
    pass(plane, temp, true);
    pass(temp, plane, false);
    for (int y = 0; y < v.h; ++y) {
        for (int x = 0; x < v.w; ++x) {
            size_t i = static_cast<size_t>(y) * v.w + x;
            // Rounded weights can total slightly more than 65536, so alpha is clamped to 255.
            uint32_t a = std::min<uint32_t>(plane[0][i], 255);
            uint32_t r = 0, g = 0, b = 0;
            // A fully transparent result stays 0; otherwise the colour is divided back by alpha
            // with rounding.
            if (a > 0) {
                r = std::min<uint32_t>(255, (plane[1][i] + a / 2) / a);
                g = std::min<uint32_t>(255, (plane[2][i] + a / 2) / a);
                b = std::min<uint32_t>(255, (plane[3][i] + a / 2) / a);
            }
            v.Row(y)[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

}  // namespace

int KitFilter_Apply(int graph, int type, int a, int b, int c, int d, int e) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    // Called before any write, so a store whose alpha was dropped by the load scan blends per
    // pixel again.
    Gfx_PixelsWillChange(*g->store);
    Gfx_View v = Gfx_ViewOf(*g);
    // A graph clipped to nothing counts as done.
    if (v.Empty()) return 0;
    switch (type) {
    // Argument use: blur takes a as width and b as strength; type 5 takes a as hue type, b as hue,
    // c as saturation and d as brightness; levels takes a..e in order.
    case 1: Blur(v, a, b); return 0;
    case 5: HueSatBright(v, a, b, c, d); return 0;
    case 6: Invert(v); return 0;
    case 7: Levels(v, a, b, c, d, e); return 0;
    default: return -1;
    }
}
