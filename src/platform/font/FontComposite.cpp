#include "platform/font/FontComposite.h"

#include "platform/BackBuffer.h"

#include <algorithm>

// Until the graphics layer's draw targets serve text, text goes onto the back
// buffer with plain source-over blending and point sampling.

void FontComposite_TargetSize(int* w, int* h) {
    const Surface& s = Plat_BackBuffer();
    *w = s.width;
    *h = s.height;
}

bool FontComposite_SmoothSampling() { return false; }

void FontComposite_Mask(int x, int y, int w, int h, const uint8_t* mask, int stride, uint32_t rgb) {
    Surface& target = Plat_BackBuffer();
    const int x1 = std::max(x, 0), y1 = std::max(y, 0);
    const int x2 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, target.width));
    const int y2 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, target.height));
    if (x1 >= x2 || y1 >= y2) return;
    const uint32_t sr = (rgb >> 16) & 0xFF, sg = (rgb >> 8) & 0xFF, sb = rgb & 0xFF;
    for (int yy = y1; yy < y2; ++yy) {
        const uint8_t* m = mask + static_cast<size_t>(yy - y) * stride + (x1 - x);
        uint32_t* d = target.Row(yy) + x1;
        for (int xx = x1; xx < x2; ++xx, ++m, ++d) {
            const uint32_t a = *m;
            if (a == 0) continue;
            if (a == 255) {
                *d = 0xFF000000u | (rgb & 0xFFFFFFu);
                continue;
            }
            // Source over, straight alpha: the target's colour counts by its own
            // alpha, so text on a transparent screen keeps its colour.
            const uint32_t p = *d;
            const uint32_t da = p >> 24, dr = (p >> 16) & 0xFF, dg = (p >> 8) & 0xFF, db = p & 0xFF;
            const uint32_t dw = da * (255 - a);  // the target's weight, scaled by 255
            const uint32_t ow = a * 255 + dw;    // the result's alpha, scaled by 255
            const uint32_t oa = (ow + 127) / 255;
            const uint32_t orr = (sr * a * 255 + dr * dw + ow / 2) / ow;
            const uint32_t og = (sg * a * 255 + dg * dw + ow / 2) / ow;
            const uint32_t ob = (sb * a * 255 + db * dw + ow / 2) / ow;
            *d = (oa << 24) | (orr << 16) | (og << 8) | ob;
        }
    }
}
