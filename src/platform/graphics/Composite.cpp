/*
 * Draws caller-supplied coverage masks and ARGB images onto the current draw target. Both entry
 * points take the target view and the blend op from the global draw state. ForEachClippedRow then
 * clips the block to the target and splits each row at the mask screen's right edge, so the part
 * beyond that edge blends without a mask. Gfx_BlendTargetRow does the same split for a single row
 * that its caller has already clipped.
 */
#include "platform/graphics/Composite.h"

#include <algorithm>

#include "platform/graphics/Blend.h"
#include "platform/graphics/DrawState.h"

namespace {

// Clips the w x h block at (x, y) to the target and the given source; calls
// fn(dstRow, srcX, srcY, dstX, n) for every visible row piece, with the mask row.
template <class Fn>
void ForEachClippedRow(const Gfx_View& t, int x, int y, int w, int h, Fn fn) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    // The ends are computed in long long so that x + w cannot overflow int before clipping.
    int x1 = static_cast<int>(std::min<long long>(t.w, static_cast<long long>(x) + w));
    int y1 = static_cast<int>(std::min<long long>(t.h, static_cast<long long>(y) + h));
    for (int ty = y0; ty < y1; ++ty) {
        int maskWidth = 0;
        const uint8_t* maskRow = Gfx_MaskRow(ty, &maskWidth);
        int n = x1 - x0;
        // Example: with x0 = 0, x1 = 100 and a mask 60 wide, columns 60..99 are drawn unmasked and
        // then n = 60 masked from column 0. A mask no wider than x0 leaves n = 0 and the whole row
        // unmasked.
        if (maskRow && maskWidth < x1) {
            // Past the mask's right edge nothing is blocked: draw that piece unmasked.
            int split = std::max(x0, maskWidth);
            if (split < x1) fn(t.Row(ty) + split, split - x, ty - y, x1 - split, nullptr);
            n = split - x0;
        }
        // x0 - x and ty - y offset into the source, so a block at x = -5 starts reading at source
        // column 5.
        if (n > 0) fn(t.Row(ty) + x0, x0 - x, ty - y, n, maskRow ? maskRow + x0 : nullptr);
    }
}

}  // namespace

void Gfx_BlendTargetRow(const Gfx_View& t, int y, int x0, int n, const uint32_t* src, const Gfx_BlendOp& op) {
    int maskWidth = 0;
    const uint8_t* maskRow = Gfx_MaskRow(y, &maskWidth);
    if (maskRow && maskWidth < x0 + n) {
        int split = std::max(x0, maskWidth);
        Gfx_BlendSpan(t.Row(y) + split, src + (split - x0), x0 + n - split, op, nullptr);
        n = split - x0;
    }
    if (n > 0) Gfx_BlendSpan(t.Row(y) + x0, src, n, op, maskRow ? maskRow + x0 : nullptr);
}

void Gfx_CompositeCoverage(const uint8_t* coverage, int stride, int w, int h, int x, int y, uint32_t rgb) {
    Gfx_View t = Gfx_TargetView();
    if (t.Empty() || !coverage || w <= 0 || h <= 0) return;
    // Coverage serves as the source alpha, so the op is always built for alpha blending.
    Gfx_BlendOp op = Gfx_CurrentOp(true, t.hasAlpha);
    // The top byte is forced to opaque; transparency comes only from the coverage bytes.
    uint32_t argb = 0xFF000000u | (rgb & 0xFFFFFFu);
    ForEachClippedRow(t, x, y, w, h, [&](uint32_t* dst, int sx, int sy, int n, const uint8_t* mask) {
        Gfx_BlendSolidSpan(dst, argb, coverage + static_cast<size_t>(sy) * stride + sx, n, op, mask);
    });
}

void Gfx_CompositeImage(const uint32_t* pixels, int stride, int w, int h, int x, int y, bool useAlpha) {
    Gfx_View t = Gfx_TargetView();
    if (t.Empty() || !pixels || w <= 0 || h <= 0) return;
    Gfx_BlendOp op = Gfx_CurrentOp(useAlpha, t.hasAlpha);
    ForEachClippedRow(t, x, y, w, h, [&](uint32_t* dst, int sx, int sy, int n, const uint8_t* mask) {
        Gfx_BlendSpan(dst, pixels + static_cast<size_t>(sy) * stride + sx, n, op, mask);
    });
}

// Null pointers are skipped, so a caller may ask for only one side.
void Gfx_TargetSize(int* w, int* h) {
    Gfx_View t = Gfx_TargetView();
    if (w) *w = t.w;
    if (h) *h = t.h;
}
