/*
 * Draws a source image onto the current target under an affine map from target pixel centres to
 * source coordinates, u = aX + bY + c and v = dX + eY + f. A Gfx_AffineDraw carries that map, a
 * bounding box and a list of half-plane limits; LimitToSource adds the four that keep samples
 * inside the source. Gfx_DrawAffine cuts each target row in the box to the run every limit allows.
 * It samples that run into a per-thread span by nearest texel or bilinear Mix, clamping or
 * wrapping indices, then blends the span into the target row.
 */
#include "platform/graphics/Affine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/Blend.h"
#include "platform/graphics/DrawState.h"

namespace {

// Sign test of one half-plane at a pixel centre; a strict limit excludes points on the line
// itself.
bool Holds(const Gfx_Linear& l, double X, double Y) {
    double v = l.p * X + l.q * Y + l.r;
    return l.strict ? v > 0 : v >= 0;
}

// Modulo that is never negative: Wrap(-1, 4) is 3, where -1 % 4 gives -1.
inline int Wrap(long long i, int n) {
    long long m = i % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

// floor rather than truncation, so t = -0.5 gives -1, which then wraps to n - 1 or clamps to 0.
inline int Index(double t, int n, bool wrap) {
    long long i = static_cast<long long>(std::floor(t));
    if (wrap) return Wrap(i, n);
    return static_cast<int>(std::clamp<long long>(i, 0, n - 1));
}

// Bilinear mix of four texels with 7-bit weights; colour weighted by alpha so that
// transparent texels do not darken the edge.
inline uint32_t Mix(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t wx, uint32_t wy, bool alpha) {
    // The four weights add up to 128 * 128 = 2^14, hence rounding with + 8192 and a shift by 14;
    // e.g. wx = wy = 64 gives 4096 each, an even average.
    uint32_t w00 = (128 - wx) * (128 - wy), w10 = wx * (128 - wy), w01 = (128 - wx) * wy, w11 = wx * wy;
    auto ch = [](uint32_t p, int s) { return (p >> s) & 255; };
    // Without alpha, or with all four texels opaque, plain weighting suffices and the result is
    // opaque.
    if (!alpha || (p00 & p10 & p01 & p11) >> 24 == 255) {
        uint32_t r = w00 * ch(p00, 16) + w10 * ch(p10, 16) + w01 * ch(p01, 16) + w11 * ch(p11, 16);
        uint32_t g = w00 * ch(p00, 8) + w10 * ch(p10, 8) + w01 * ch(p01, 8) + w11 * ch(p11, 8);
        uint32_t b = w00 * ch(p00, 0) + w10 * ch(p10, 0) + w01 * ch(p01, 0) + w11 * ch(p11, 0);
        return 0xFF000000u | (((r + 8192) >> 14) << 16) | (((g + 8192) >> 14) << 8) | ((b + 8192) >> 14);
    }
    uint32_t a00 = w00 * ch(p00, 24), a10 = w10 * ch(p10, 24), a01 = w01 * ch(p01, 24), a11 = w11 * ch(p11, 24);
    uint32_t A = a00 + a10 + a01 + a11;
    // All four texels transparent: the result is transparent black, and the division below is
    // never reached with A of zero.
    if (A == 0) return 0;
    // Each sum stays below 2^30: the alpha weights add up to at most 128 * 128 * 255.
    // One reciprocal per pixel rather than a division per channel.
    const float inv = 1.0f / static_cast<float>(A);
    auto mixc = [&](int s) {
        uint32_t sum = a00 * ch(p00, s) + a10 * ch(p10, s) + a01 * ch(p01, s) + a11 * ch(p11, s);
        return std::min<uint32_t>(255, static_cast<uint32_t>(static_cast<float>(sum) * inv + 0.5f));
    };
    // The alpha is the plain weighted alpha; each colour channel is the alpha-weighted average,
    // capped at 255 against float rounding.
    return (((A + 8192) >> 14) << 24) | (mixc(16) << 16) | (mixc(8) << 8) | mixc(0);
}

}  // namespace

// With u and v as Gfx_DrawAffine computes them and each limit read as Holds tests p, q, r, these
// say u >= 0, w - u > 0, v >= 0 and h - v > 0, so pixels whose sample would fall off the source
// are not drawn.
void Gfx_AffineDraw::LimitToSource(int w, int h) {
    Limit(a, b, c, false);
    Limit(-a, -b, w - c, true);
    Limit(d, e, f, false);
    Limit(-d, -e, h - f, true);
}

void Gfx_DrawAffine(Gfx_Graph& graph, const Gfx_AffineDraw& draw, int trans) {
    Gfx_View t = Gfx_TargetView();
    Gfx_View src = Gfx_ViewOf(graph);
    if (t.Empty() || src.Empty()) return;
    if (!std::isfinite(draw.minX) || !std::isfinite(draw.maxX) || !std::isfinite(draw.minY) ||
        !std::isfinite(draw.maxY))
        return;
    // The box grows by one pixel each way so that no partly covered pixel is lost, then is clamped
    // to the target; e.g. minX 10.3 gives bx0 9.
    int bx0 = static_cast<int>(std::clamp(std::floor(draw.minX) - 1, 0.0, static_cast<double>(t.w)));
    int bx1 = static_cast<int>(std::clamp(std::ceil(draw.maxX) + 1, 0.0, static_cast<double>(t.w)));
    int by0 = static_cast<int>(std::clamp(std::floor(draw.minY) - 1, 0.0, static_cast<double>(t.h)));
    int by1 = static_cast<int>(std::clamp(std::ceil(draw.maxY) + 1, 0.0, static_cast<double>(t.h)));
    if (bx0 >= bx1 || by0 >= by1) return;

    // Alpha counts only when transparency is asked for and the source has alpha; the blend op
    // depends on that and on whether the target has alpha.
    const bool useAlpha = trans != 0 && src.hasAlpha;
    const bool bilinear = Gfx_State().sampleMode != 0;
    Gfx_BlendOp op = Gfx_CurrentOp(useAlpha, t.hasAlpha);
    // Per-thread scratch reused across draws; each run fits, since x0 and x1 stay within [bx0,
    // bx1].
    thread_local std::vector<uint32_t> span;
    span.resize(static_cast<size_t>(bx1 - bx0));
    // Source coordinates beyond this reach are clamped anyway; keeping them small
    // keeps the fixed-point steps far from overflow.
    const double reach = 1e9;
    // Bounding the per-pixel steps over a row's width keeps the 16.16 values, up to about 6.6e13,
    // well inside long long.
    if (std::fabs(draw.a) * t.w > reach || std::fabs(draw.d) * t.w > reach) return;
    const long long stepU = std::llround(draw.a * 65536), stepV = std::llround(draw.d * 65536);
    // With b and d zero, u depends only on the column and v only on the row, so the nearest-texel
    // path looks columns up once per draw.
    const bool axisAligned = draw.b == 0 && draw.d == 0 && !draw.wrap;
    thread_local std::vector<int> columns;
    if (axisAligned && !bilinear) {
        columns.resize(static_cast<size_t>(bx1 - bx0));
        for (int x = bx0; x < bx1; ++x) columns[static_cast<size_t>(x - bx0)] = Index(draw.a * (x + 0.5) + draw.c, src.w, false);
    }

    for (int y = by0; y < by1; ++y) {
        const double Y = y + 0.5;
        // Exact test of one pixel against every limit, used to settle the run's ends.
        auto inside = [&](int x) {
            for (int i = 0; i < draw.limitCount; ++i)
                if (!Holds(draw.limits[i], x + 0.5, Y)) return false;
            return true;
        };
        // Narrow [lo, hi) by each constraint, then settle the ends exactly.
        double lo = bx0, hi = bx1;
        bool empty = false;
        for (int i = 0; i < draw.limitCount && !empty; ++i) {
            const Gfx_Linear& l = draw.limits[i];
            double rest = l.q * Y + l.r;
            // A limit with no X term holds for the whole row or for none of it.
            if (std::fabs(l.p) < 1e-12) {
                empty = l.strict ? !(rest > 0) : !(rest >= 0);
                continue;
            }
            // Example: p = 1, rest = -10.2 needs X >= 10.2, so edge is 9.7 and lo becomes 9;
            // inside(9) fails at 9.5, and x0 settles on 10. The estimate is widened by one pixel
            // so that rounding never drops an allowed pixel.
            double edge = -rest / l.p - 0.5;  // pixel index whose centre sits on the line
            if (l.p > 0)
                lo = std::max(lo, std::ceil(edge) - 1);
            else
                hi = std::min(hi, std::floor(edge) + 2);
        }
        if (empty || lo >= hi) continue;
        // The limits are half-planes, so a row's allowed pixels form one run and trimming its two
        // ends is enough.
        int x0 = static_cast<int>(lo), x1 = static_cast<int>(hi);
        while (x0 < x1 && !inside(x0)) ++x0;
        while (x1 > x0 && !inside(x1 - 1)) --x1;
        if (x0 >= x1) continue;

        const int n = x1 - x0;
        const double X = x0 + 0.5;
        double u0 = draw.a * X + draw.b * Y + draw.c, v0 = draw.d * X + draw.e * Y + draw.f;
        if (draw.wrap) {
            // Tiles repeat: start from the same phase within one tile.
            u0 = std::fmod(u0, static_cast<double>(src.w));
            v0 = std::fmod(v0, static_cast<double>(src.h));
        }
        // Written as a negated comparison so that NaN also skips the row.
        if (!(std::fabs(u0) < 1e9 && std::fabs(v0) < 1e9)) continue;
        if (!bilinear && axisAligned) {
            // A stretch: one source row, the columns looked up once per draw.
            const uint32_t* row = src.Row(Index(v0, src.h, draw.wrap));
            const int* cols = columns.data() + (x0 - bx0);
            for (int i = 0; i < n; ++i) span[i] = row[cols[i]];
        } else if (!bilinear) {
            // 16.16 fixed point steps along the row.
            long long fu = std::llround(u0 * 65536), fv = std::llround(v0 * 65536);
            for (int i = 0; i < n; ++i, fu += stepU, fv += stepV) {
                int ix = draw.wrap ? Wrap(fu >> 16, src.w) : static_cast<int>(std::clamp<long long>(fu >> 16, 0, src.w - 1));
                int iy = draw.wrap ? Wrap(fv >> 16, src.h) : static_cast<int>(std::clamp<long long>(fv >> 16, 0, src.h - 1));
                span[i] = src.Row(iy)[ix];
            }
        } else {
            // Stepping back half a texel puts texel centres on whole coordinates, so the fraction
            // is the weight toward the next texel.
            long long fu = std::llround((u0 - 0.5) * 65536), fv = std::llround((v0 - 0.5) * 65536);
            for (int i = 0; i < n; ++i, fu += stepU, fv += stepV) {
                long long cu = fu >> 16, cv = fv >> 16;
                // The 16-bit fraction becomes a 0..128 weight with rounding: 0x8000 gives 64,
                // 0xFFFF gives 128.
                uint32_t wx = static_cast<uint32_t>(((fu & 0xFFFF) + 256) >> 9);
                uint32_t wy = static_cast<uint32_t>(((fv & 0xFFFF) + 256) >> 9);
                int ix0, ix1, iy0, iy1;
                if (draw.wrap) {
                    ix0 = Wrap(cu, src.w);
                    ix1 = Wrap(cu + 1, src.w);
                    iy0 = Wrap(cv, src.h);
                    iy1 = Wrap(cv + 1, src.h);
                } else {
                    ix0 = static_cast<int>(std::clamp<long long>(cu, 0, src.w - 1));
                    // At a clamped edge both indices coincide and the edge texel is repeated.
                    ix1 = static_cast<int>(std::clamp<long long>(cu + 1, 0, src.w - 1));
                    iy0 = static_cast<int>(std::clamp<long long>(cv, 0, src.h - 1));
                    iy1 = static_cast<int>(std::clamp<long long>(cv + 1, 0, src.h - 1));
                }
                const uint32_t* r0 = src.Row(iy0);
                const uint32_t* r1 = src.Row(iy1);
                span[i] = Mix(r0[ix0], r0[ix1], r1[ix0], r1[ix1], wx, wy, useAlpha);
            }
        }
        Gfx_BlendTargetRow(t, y, x0, n, span.data(), op);
    }
}
