/*
 * Draws graphs onto the current target, either copied 1:1 or through an affine map. Each KitDraw
 * entry resolves the graph handle, returning -1 when it is unknown and 0 otherwise, even when
 * nothing is drawn. Unscaled rectangles go to Gfx_CompositeImage after clipping. Turned,
 * stretched, quad and tiled draws build a Gfx_AffineDraw instead: an inverse map from screen pixel
 * to image point, linear limits and a bounding box, all handed to Gfx_DrawAffine. A quad is split
 * into two triangles whose limits in image space share the diagonal without overlap.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/Affine.h"
#include "platform/graphics/Composite.h"
#include "platform/graphics/DrawState.h"
#include "platform/graphics/KitDraw.h"

namespace {

// 1:1 copy of the clipped source rectangle (sx, sy, w, h) of a graph to (dx, dy).
int DrawRect(int dx, int dy, int sx, int sy, int w, int h, int graph, int trans) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    Gfx_View v = Gfx_ViewOf(*g);
    // Clipping works in long long because w and h may be INT32_MAX (from KitDraw_Graph), so sx + w
    // would overflow int.
    long long x0 = std::max(sx, 0), y0 = std::max(sy, 0);
    long long x1 = std::min<long long>(v.w, static_cast<long long>(sx) + w);
    long long y1 = std::min<long long>(v.h, static_cast<long long>(sy) + h);
    if (x0 >= x1 || y0 >= y1) return 0;
    // The destination moves by whatever was clipped off the top-left: sx = -3 and dx = 10 give x0
    // = 0 and tx = 13.
    long long tx = static_cast<long long>(dx) + (x0 - sx), ty = static_cast<long long>(dy) + (y0 - sy);
    // Destinations beyond GFX_LIMIT are dropped before narrowing back to int.
    if (tx < -GFX_LIMIT || ty < -GFX_LIMIT || tx > GFX_LIMIT || ty > GFX_LIMIT) return 0;
    Gfx_CompositeImage(v.Row(static_cast<int>(y0)) + x0, v.stride, static_cast<int>(x1 - x0),
                       static_cast<int>(y1 - y0), static_cast<int>(tx), static_cast<int>(ty), trans && v.hasAlpha);
    return 0;
}

// Image point (cx, cy) on (x, y), scaled by (sx, sy) and turned clockwise by angle.
int DrawTurned(double x, double y, double cx, double cy, double sx, double sy, double angle, int graph, int trans,
               bool flipX, bool flipY) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    // A zero or non-finite scale, or a non-finite angle, draws nothing but still reports success;
    // this also keeps the divisions below finite.
    if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(angle)) return 0;
    const double w = g->w, h = g->h;
    const double cs = std::cos(angle), sn = std::sin(angle);
    Gfx_AffineDraw d;
    // Inverse of P = (x, y) + R(angle) S (U - cx, V - cy).
    d.a = cs / sx;
    d.b = sn / sx;
    d.c = -(cs * x + sn * y) / sx + cx;
    d.d = -sn / sy;
    d.e = cs / sy;
    d.f = (sn * x - cs * y) / sy + cy;
    // Mirroring maps u to w - u, so the row is negated and its constant becomes w - c; the v flip
    // does the same with h.
    if (flipX) {
        d.a = -d.a;
        d.b = -d.b;
        d.c = w - d.c;
    }
    if (flipY) {
        d.d = -d.d;
        d.e = -d.e;
        d.f = h - d.f;
    }
    d.LimitToSource(g->w, g->h);
    // The bounds come from the forward map of the image's four corners, so the box encloses the
    // turned, scaled image.
    const double cornersU[4] = {0, w, w, 0}, cornersV[4] = {0, 0, h, h};
    d.minX = d.minY = INFINITY;
    d.maxX = d.maxY = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        double du = (cornersU[i] - cx) * sx, dv = (cornersV[i] - cy) * sy;
        double px = x + cs * du - sn * dv, py = y + sn * du + cs * dv;
        d.minX = std::min(d.minX, px);
        d.maxX = std::max(d.maxX, px);
        d.minY = std::min(d.minY, py);
        d.maxY = std::max(d.maxY, py);
    }
    Gfx_DrawAffine(*g, d, trans);
    return 0;
}

int DrawStretched(double x1, double y1, double x2, double y2, int graph, int trans) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    // A zero width or height draws nothing. Reversed corners give a negative scale and so mirror
    // the image.
    if (x1 == x2 || y1 == y2) return 0;
    // An integral position at the graph's own size is a 1:1 copy, so it takes the exact rectangle
    // road; the GFX_LIMIT test keeps the int casts in range.
    if (x2 - x1 == g->w && y2 - y1 == g->h && x1 == std::floor(x1) && y1 == std::floor(y1) &&
        std::fabs(x1) < GFX_LIMIT && std::fabs(y1) < GFX_LIMIT)
        return DrawRect(static_cast<int>(x1), static_cast<int>(y1), 0, 0, g->w, g->h, graph, trans);
    Gfx_AffineDraw d;
    // u = (X - x1) w / (x2 - x1): with x1 10, x2 30 and w 10, a is 0.5 and c is -5, so X 20
    // samples u 5.
    d.a = g->w / (x2 - x1);
    d.c = -x1 * d.a;
    d.e = g->h / (y2 - y1);
    d.f = -y1 * d.e;
    d.LimitToSource(g->w, g->h);
    // min/max keep the bounds ordered when the corners are reversed.
    d.minX = std::min(x1, x2);
    d.maxX = std::max(x1, x2);
    d.minY = std::min(y1, y2);
    d.maxY = std::max(y1, y2);
    Gfx_DrawAffine(*g, d, trans);
    return 0;
}

// One triangle of a quadrangle: the dest points P0..P2 show the image points T0..T2.
// `keep` holds the constraints (in image coordinates) that decide which pixels are its.
void DrawTriangle(Gfx_Graph& g, const double P[3][2], const double T[3][2], int trans, int half) {
    double e1x = P[1][0] - P[0][0], e1y = P[1][1] - P[0][1];
    double e2x = P[2][0] - P[0][0], e2y = P[2][1] - P[0][1];
    double det = e1x * e2y - e1y * e2x;
    // Nearly collinear destination points give no triangle, and nothing is drawn.
    if (std::fabs(det) < 1e-9) return;
    // Barycentric l1 = cross(X - P0, E2) / det, l2 = cross(E1, X - P0) / det, both linear in X, Y.
    double l1p = e2y / det, l1q = -e2x / det, l1r = -(P[0][0] * e2y - P[0][1] * e2x) / det;
    double l2p = -e1y / det, l2q = e1x / det, l2r = -(e1x * P[0][1] - e1y * P[0][0]) / det;
    Gfx_AffineDraw d;
    double du1 = T[1][0] - T[0][0], du2 = T[2][0] - T[0][0];
    double dv1 = T[1][1] - T[0][1], dv2 = T[2][1] - T[0][1];
    // Substituting the barycentric forms into u = T0 + du1 l1 + du2 l2 yields u's coefficients; v
    // follows the same way.
    d.a = du1 * l1p + du2 * l2p;
    d.b = du1 * l1q + du2 * l2q;
    d.c = T[0][0] + du1 * l1r + du2 * l2r;
    d.d = dv1 * l1p + dv2 * l2p;
    d.e = dv1 * l1q + dv2 * l2q;
    d.f = T[0][1] + dv1 * l1r + dv2 * l2r;
    const double w = g.w, h = g.h;
    // Both halves are bounded in image space, so an untouched rectangle quad draws
    // exactly like a stretched one; the diagonal u h = v w belongs to the upper half.
    double diagP = d.a * h - d.d * w, diagQ = d.b * h - d.e * w, diagR = d.c * h - d.f * w;
    // For the upper half, v >= 0, u < w and u h - v w >= 0 together imply u >= 0 and v < h, so
    // three limits suffice. The lower half mirrors them with the diagonal strict, so no pixel is
    // drawn by both halves.
    if (half == 0) {
        d.Limit(-d.a, -d.b, w - d.c, true);  // u < w
        d.Limit(d.d, d.e, d.f, false);       // v >= 0
        d.Limit(diagP, diagQ, diagR, false);
    } else {
        d.Limit(d.a, d.b, d.c, false);         // u >= 0
        d.Limit(-d.d, -d.e, h - d.f, true);    // v < h
        d.Limit(-diagP, -diagQ, -diagR, true);
    }
    // The bounding box is that of the three destination points.
    d.minX = std::min({P[0][0], P[1][0], P[2][0]});
    d.maxX = std::max({P[0][0], P[1][0], P[2][0]});
    d.minY = std::min({P[0][1], P[1][1], P[2][1]});
    d.maxY = std::max({P[0][1], P[1][1], P[2][1]});
    Gfx_DrawAffine(g, d, trans);
}

}  // namespace

// INT32_MAX extents ask for the whole graph, and DrawRect clips them to its size.
int KitDraw_Graph(int x, int y, int graph, int trans) { return DrawRect(x, y, 0, 0, INT32_MAX, INT32_MAX, graph, trans); }

int KitDraw_GraphRect(int dx, int dy, int sx, int sy, int w, int h, int graph, int trans) {
    // An empty rectangle draws nothing but still reports whether the handle exists.
    if (w <= 0 || h <= 0) return Gfx_FindGraph(graph) ? 0 : -1;
    return DrawRect(dx, dy, sx, sy, w, h, graph, trans);
}

int KitDraw_GraphStretched(int x1, int y1, int x2, int y2, int graph, int trans) {
    return DrawStretched(x1, y1, x2, y2, graph, trans);
}

int KitDraw_GraphStretchedF(float x1, float y1, float x2, float y2, int graph, int trans) {
    return DrawStretched(x1, y1, x2, y2, graph, trans);
}

int KitDraw_GraphRotatedF(float x, float y, double scale, double angle, int graph, int trans, int flipX, int flipY) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    // The pivot is the graph's centre, with one scale for both axes.
    return DrawTurned(x, y, g->w / 2.0, g->h / 2.0, scale, scale, angle, graph, trans, flipX, flipY);
}

int KitDraw_GraphRotatedAt(int x, int y, int cx, int cy, double sx, double sy, double angle, int graph, int trans,
                           int flipX, int flipY) {
    return DrawTurned(x, y, cx, cy, sx, sy, angle, graph, trans, flipX, flipY);
}

int KitDraw_GraphRotatedAtFast(float x, float y, float cx, float cy, float sx, float sy, float angle, int graph,
                               int trans, int flipX, int flipY) {
    return DrawTurned(x, y, cx, cy, sx, sy, angle, graph, trans, flipX, flipY);
}

int KitDraw_GraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int graph,
                       int trans) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    const double w = g->w, h = g->h;
    // Corners 1 to 4 show the image's top-left, top-right, bottom-right and bottom-left, and the
    // two triangles share the 1-3 diagonal.
    const double upper[3][2] = {{x1, y1}, {x2, y2}, {x3, y3}};  // TL, TR, BR
    const double upperT[3][2] = {{0, 0}, {w, 0}, {w, h}};
    const double lower[3][2] = {{x1, y1}, {x3, y3}, {x4, y4}};  // TL, BR, BL
    const double lowerT[3][2] = {{0, 0}, {w, h}, {0, h}};
    DrawTriangle(*g, upper, upperT, trans, 0);
    DrawTriangle(*g, lower, lowerT, trans, 1);
    return 0;
}

int KitDraw_GraphTiled(int x1, int y1, int x2, int y2, int ox, int oy, double scale, double angle, int graph,
                       int trans) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    if (scale == 0 || !std::isfinite(scale) || !std::isfinite(angle)) return 0;
    // The corners are normalised, so either order gives the same rectangle.
    int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (left == right || top == bottom) return 0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    Gfx_AffineDraw d;
    // Samples wrap around the graph, so the rectangle is filled with repeats of it.
    d.wrap = true;
    // Q = R(-angle) (X - left, Y - top) / scale; u = Q.x - ox, v = Q.y - oy, wrapped.
    d.a = cs / scale;
    d.b = sn / scale;
    d.c = -(cs * left + sn * top) / scale - ox;
    d.d = -sn / scale;
    d.e = cs / scale;
    d.f = (sn * left - cs * top) / scale - oy;
    // These four limits keep the screen rectangle left <= X < right and top <= Y < bottom.
    d.Limit(1, 0, -static_cast<double>(left), false);
    d.Limit(-1, 0, static_cast<double>(right), true);
    d.Limit(0, 1, -static_cast<double>(top), false);
    d.Limit(0, -1, static_cast<double>(bottom), true);
    d.minX = left;
    d.maxX = right;
    d.minY = top;
    d.maxY = bottom;
    Gfx_DrawAffine(*g, d, trans);
    return 0;
}
