/*
 * Rasterises boxes, lines, ovals and triangles in one opaque colour onto the current draw target.
 * Every shape is broken into horizontal runs handed to Painter::Span, so clipping to the target
 * and the screen mask are applied in one place before each run is blended with the current op.
 * Coordinates are widened to long long. Lines, ovals and triangles with any coordinate or radius
 * beyond 65536 draw nothing. Each call answers -1 when the target view is empty and 0 otherwise.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/Blend.h"
#include "platform/graphics/DrawState.h"
#include "platform/graphics/KitDraw.h"

namespace {

struct Painter {
    Gfx_View t;
    Gfx_BlendOp op;
    uint32_t argb;

    explicit Painter(uint32_t color) : t(Gfx_TargetView()), op(Gfx_CurrentOp(true, t.hasAlpha)) {
        // The colour's top byte is dropped and alpha is forced to 255.
        argb = 0xFF000000u | (color & 0xFFFFFFu);
    }

    // Pixels x0..x1-1 of row y, clipped, through the mask.
    void Span(long long x0, long long x1, long long y) {
        if (y < 0 || y >= t.h) return;
        x0 = std::max<long long>(x0, 0);
        x1 = std::min<long long>(x1, t.w);
        if (x0 >= x1) return;
        int row = static_cast<int>(y), a = static_cast<int>(x0), n = static_cast<int>(x1 - x0);
        int maskWidth = 0;
        const uint8_t* mask = Gfx_MaskRow(row, &maskWidth);
        // When the mask row is narrower than the run, the part past the mask is blended unmasked.
        // Example: a run over 10..19 with a mask width of 15 draws 15..19 without the mask and
        // 10..14 through it; with a mask width below a, all of the run goes unmasked.
        if (mask && maskWidth < a + n) {
            int split = std::max(a, maskWidth);
            Gfx_BlendSolidSpan(t.Row(row) + split, argb, nullptr, a + n - split, op, nullptr);
            n = split - a;
        }
        if (n > 0) Gfx_BlendSolidSpan(t.Row(row) + a, argb, nullptr, n, op, mask ? mask + a : nullptr);
    }
    void Dot(long long x, long long y) { Span(x, x + 1, y); }
};

// Bresenham from (x1, y1) towards (x2, y2), the end point left out so that joined
// lines meet without drawing a pixel twice.
void Line(Painter& p, long long x1, long long y1, long long x2, long long y2) {
    long long dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
    long long stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
    // dy is negative, so err starts as dx - |dy|. Tracing (0,0) to (3,1): dx = 3, dy = -1, err =
    // 2, and the dots come out at (0,0), (1,0) and (2,1), after which the loop stops on reaching
    // (3,1).
    long long err = dx + dy;
    long long x = x1, y = y1;
    while (x != x2 || y != y2) {
        p.Dot(x, y);
        long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y += stepY;
        }
    }
}

// Half width of the ellipse row dy (largest |dx| inside), -1 outside.
long long OvalHalfWidth(long long rx, long long ry, long long dy) {
    if (std::llabs(dy) > ry) return -1;
    // A flat oval is only row 0, at its full half width.
    if (ry == 0) return rx;
    // dx^2 ry^2 + dy^2 rx^2 <= rx^2 ry^2
    long double limit = static_cast<long double>(rx) * rx * ry * ry - static_cast<long double>(dy) * dy * rx * rx;
    long double ry2 = static_cast<long double>(ry) * ry;
    // The square root is only a first guess; the two loops correct it against the exact
    // inequality. Example: rx = 3, ry = 2, dy = 1 gives limit = 36 - 9 = 27 and a guess of
    // sqrt(6.75) = 2. Since 16 <= 27 and 36 > 27, the result stays 2.
    long long hw = static_cast<long long>(std::sqrt(static_cast<double>(limit / ry2)));
    while (hw > 0 && static_cast<long double>(hw) * hw * ry2 > limit) --hw;
    while (static_cast<long double>(hw + 1) * (hw + 1) * ry2 <= limit) ++hw;
    return hw;
}

}  // namespace

int KitDraw_Box(int x1, int y1, int x2, int y2, uint32_t color, int fill) {
    Painter p(color);
    if (p.t.Empty()) return -1;
    long long left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    // A box with zero width or height draws nothing and still succeeds.
    if (left == right || top == bottom) return 0;
    if (fill) {
        for (long long y = std::max<long long>(top, 0); y < std::min<long long>(bottom, p.t.h); ++y)
            p.Span(left, right, y);
        return 0;
    }
    p.Span(left, right, top);
    // The bottom row is skipped when it is the top row, and the right side when it is the left
    // one: a box from (0,0) to (1,5) draws rows 0 and 4 plus the left dots on rows 1..3.
    if (bottom - 1 > top) p.Span(left, right, bottom - 1);
    for (long long y = std::max<long long>(top + 1, 0); y < std::min<long long>(bottom - 1, p.t.h); ++y) {
        p.Dot(left, y);
        if (right - 1 > left) p.Dot(right - 1, y);
    }
    return 0;
}

int KitDraw_Line(int x1, int y1, int x2, int y2, uint32_t color, int) {
    Painter p(color);
    if (p.t.Empty()) return -1;
    // Clip the run to a generous box first so a huge line cannot loop for long.
    const long long far = 1LL << 16;
    // Any end point beyond the bound returns 0 without drawing.
    if (std::max({std::llabs(x1), std::llabs(x2), std::llabs(y1), std::llabs(y2)}) > far) return 0;
    Line(p, x1, y1, x2, y2);
    return 0;
}

int KitDraw_Oval(int cx, int cy, int rx, int ry, uint32_t color, int fill, int) {
    Painter p(color);
    if (p.t.Empty()) return -1;
    // Negative radii are taken as their absolute values.
    long long arx = std::llabs(static_cast<long long>(rx)), ary = std::llabs(static_cast<long long>(ry));
    if (arx > (1 << 16) || ary > (1 << 16)) return 0;
    for (long long dy = -ary; dy <= ary; ++dy) {
        long long y = cy + dy;
        if (y < 0 || y >= p.t.h) continue;
        long long hw = OvalHalfWidth(arx, ary, dy);
        if (fill) {
            p.Span(cx - hw, cx + hw + 1, y);
            continue;
        }
        // Outline: pixels of the row with a neighbour outside the ellipse.
        long long inner = std::min({OvalHalfWidth(arx, ary, dy - 1), OvalHalfWidth(arx, ary, dy + 1), hw - 1});
        if (inner < 0) {
            p.Span(cx - hw, cx + hw + 1, y);
        } else {
            p.Span(cx - hw, cx - inner, y);
            p.Span(cx + inner + 1, cx + hw + 1, y);
        }
    }
    return 0;
}

int KitDraw_Triangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill) {
    Painter p(color);
    if (p.t.Empty()) return -1;
    const long long far = 1LL << 16;
    if (std::max({std::llabs(x1), std::llabs(x2), std::llabs(x3), std::llabs(y1), std::llabs(y2), std::llabs(y3)}) >
        far)
        return 0;
    if (!fill) {
        Line(p, x1, y1, x2, y2);
        Line(p, x2, y2, x3, y3);
        Line(p, x3, y3, x1, y1);
        return 0;
    }
    long long vx[3] = {x1, x2, x3}, vy[3] = {y1, y2, y3};
    long long area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vy[1] - vy[0]) * (vx[2] - vx[0]);
    if (area == 0) return 0;
    // Swapping two vertices makes the winding positive, so inside means non-negative edge
    // functions.
    if (area < 0) {
        std::swap(vx[1], vx[2]);
        std::swap(vy[1], vy[2]);
    }
    // Edge functions in doubled coordinates so pixel centres are whole numbers. An
    // edge pixel centre belongs to the triangle on its top and left edges only.
    long long ex[3], ey[3], ec[3];
    bool inclusive[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        long long dx = vx[j] - vx[i], dy = vy[j] - vy[i];
        ex[i] = -dy;  // E(X, Y) = dx (Y - y_i) - dy (X - x_i), X and Y doubled
        ey[i] = dx;
        // In doubled units, the centre of pixel (x, y) lies at (2x+1, 2y+1), and E = dx(Y - 2y_i)
        // - dy(X - 2x_i).
        ec[i] = 2 * (dy * vx[i] - dx * vy[i]);
        inclusive[i] = (dy == 0 && dx > 0) || dy < 0;
    }
    long long top = std::max<long long>(std::min({vy[0], vy[1], vy[2]}), 0);
    long long bottom = std::min<long long>(std::max({vy[0], vy[1], vy[2]}), p.t.h);
    long long left = std::max<long long>(std::min({vx[0], vx[1], vx[2]}), 0);
    long long right = std::min<long long>(std::max({vx[0], vx[1], vx[2]}), p.t.w);
    for (long long y = top; y < bottom; ++y) {
        long long start = -1;
        for (long long x = left; x <= right; ++x) {
            // The extra column at x == right counts as outside, which closes any run still open at
            // the end of the row.
            bool in = x < right;
            for (int i = 0; i < 3 && in; ++i) {
                long long e = ex[i] * (2 * x + 1) + ey[i] * (2 * y + 1) + ec[i];
                in = inclusive[i] ? e >= 0 : e > 0;
            }
            if (in && start < 0) start = x;
            if (!in && start >= 0) {
                p.Span(start, x, y);
                start = -1;
            }
        }
    }
    return 0;
}
