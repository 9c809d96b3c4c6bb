#include "platform/graphics/Blend.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graphics/DrawState.h"

namespace {

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Straight "over" of colour s with weight a (0..255) onto d with alpha da.
inline void Over(uint32_t a, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t d, uint32_t& out) {
    uint32_t da = d >> 24;
    uint32_t ws = a * 255;
    uint32_t wd = da * (255 - a);
    uint32_t total = ws + wd;
    if (total == 0) {
        out = 0;
        return;
    }
    uint32_t half = total / 2;
    uint32_t r = (sr * ws + ((d >> 16) & 255) * wd + half) / total;
    uint32_t g = (sg * ws + ((d >> 8) & 255) * wd + half) / total;
    uint32_t b = (sb * ws + (d & 255) * wd + half) / total;
    out = Pack(Gfx_Div255(total), r, g, b);
}

template <int MODE, class Source>
void Run(uint32_t* dst, int n, const Gfx_BlendOp& op, const uint8_t* mask, Source source) {
    const uint32_t param = static_cast<uint32_t>(std::clamp(op.param, 0, 255));
    const uint32_t br = static_cast<uint32_t>(std::clamp(op.br, 0, 255));
    const uint32_t bg = static_cast<uint32_t>(std::clamp(op.bg, 0, 255));
    const uint32_t bb = static_cast<uint32_t>(std::clamp(op.bb, 0, 255));
    const bool bright = br != 255 || bg != 255 || bb != 255;
    for (int i = 0; i < n; ++i) {
        if (mask && mask[i]) continue;
        uint32_t s = source(i);
        uint32_t sa = op.useSrcAlpha ? (s >> 24) : 255;
        uint32_t sr = (s >> 16) & 255, sg = (s >> 8) & 255, sb = s & 255;
        if (bright) {
            sr = Gfx_Div255(sr * br);
            sg = Gfx_Div255(sg * bg);
            sb = Gfx_Div255(sb * bb);
        }
        uint32_t d = dst[i];
        uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
        uint32_t da = op.dstAlpha ? (d >> 24) : 255;
        if constexpr (MODE == 0) {
            if (sa == 255) {
                dst[i] = Pack(255, sr, sg, sb);
            } else if (sa != 0) {
                if (op.dstAlpha) {
                    Over(sa, sr, sg, sb, d, dst[i]);
                } else {
                    dst[i] = Pack(255, Gfx_Div255(sr * sa + dr * (255 - sa)), Gfx_Div255(sg * sa + dg * (255 - sa)),
                                  Gfx_Div255(sb * sa + db * (255 - sa)));
                }
            }
            continue;
        } else if constexpr (MODE == 4) {
            if (sa == 0) continue;
            dst[i] = Pack(da, Gfx_Div255(dr * sr), Gfx_Div255(dg * sg), Gfx_Div255(db * sb));
            continue;
        } else {
            uint32_t a = Gfx_Div255(sa * param);
            if (a == 0) continue;
            if constexpr (MODE == 1 || MODE == 10) {
                if constexpr (MODE == 10) {
                    sr = 255 - sr;
                    sg = 255 - sg;
                    sb = 255 - sb;
                }
                if (op.dstAlpha) {
                    Over(a, sr, sg, sb, d, dst[i]);
                } else {
                    dst[i] = Pack(255, Gfx_Div255(sr * a + dr * (255 - a)), Gfx_Div255(sg * a + dg * (255 - a)),
                                  Gfx_Div255(sb * a + db * (255 - a)));
                }
            } else if constexpr (MODE == 2) {
                dst[i] = Pack(da, std::min<uint32_t>(255, dr + Gfx_Div255(sr * a)),
                              std::min<uint32_t>(255, dg + Gfx_Div255(sg * a)),
                              std::min<uint32_t>(255, db + Gfx_Div255(sb * a)));
            } else if constexpr (MODE == 3) {
                uint32_t xr = Gfx_Div255(sr * a), xg = Gfx_Div255(sg * a), xb = Gfx_Div255(sb * a);
                dst[i] = Pack(da, dr > xr ? dr - xr : 0, dg > xg ? dg - xg : 0, db > xb ? db - xb : 0);
            } else if constexpr (MODE == 11) {
                uint32_t fr = Gfx_Div255(sr * a + 255 * (255 - a));
                uint32_t fg = Gfx_Div255(sg * a + 255 * (255 - a));
                uint32_t fb = Gfx_Div255(sb * a + 255 * (255 - a));
                dst[i] = Pack(da, Gfx_Div255(dr * fr), Gfx_Div255(dg * fg), Gfx_Div255(db * fb));
            }
        }
    }
}

// Branch-free kernels for the hot cases (no mask, a destination without alpha):
// simple enough for the compiler to vectorise. They round exactly as the
// per-pixel loop above does (the source is scaled by the brightness first), so
// a span gives the same pixels whichever road it takes; at full brightness the
// scaling leaves every channel as it is.
template <int MODE, bool SRC_ALPHA>
void FastSpan(uint32_t* __restrict dst, const uint32_t* __restrict src, int n, uint32_t param, uint32_t br,
              uint32_t bg, uint32_t bb) {
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i], d = dst[i];
        uint32_t sa = SRC_ALPHA ? (s >> 24) : 255;
        uint32_t a = MODE == 0 ? sa : Gfx_Div255(sa * param);
        uint32_t sr = Gfx_Div255(((s >> 16) & 255) * br), sg = Gfx_Div255(((s >> 8) & 255) * bg),
                 sb = Gfx_Div255((s & 255) * bb);
        uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
        uint32_t r, g, b;
        if constexpr (MODE == 2) {
            r = dr + Gfx_Div255(sr * a);
            g = dg + Gfx_Div255(sg * a);
            b = db + Gfx_Div255(sb * a);
            r = r > 255 ? 255 : r;
            g = g > 255 ? 255 : g;
            b = b > 255 ? 255 : b;
        } else {
            uint32_t keep = 255 - a;
            r = Gfx_Div255(sr * a + dr * keep);
            g = Gfx_Div255(sg * a + dg * keep);
            b = Gfx_Div255(sb * a + db * keep);
        }
        dst[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

#if defined(__SSE2__)
// The same on four pixels at a time in 16-bit lanes (every intermediate of the
// blend fits in 16 bits); SSE2 is part of every x86-64 processor.
inline __m128i Div255v(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

template <int MODE, bool SRC_ALPHA, bool BRIGHT>
inline __m128i BlendHalf(__m128i sv, __m128i dv, __m128i p, __m128i bright) {
    __m128i sa = SRC_ALPHA ? _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF) : _mm_set1_epi16(255);
    __m128i a = MODE == 0 ? sa : Div255v(_mm_mullo_epi16(sa, p));
    if constexpr (BRIGHT) sv = Div255v(_mm_mullo_epi16(sv, bright));
    if constexpr (MODE == 2) {
        // The pack below saturates at 255.
        return _mm_add_epi16(dv, Div255v(_mm_mullo_epi16(sv, a)));
    } else {
        __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return Div255v(_mm_add_epi16(_mm_mullo_epi16(sv, a), _mm_mullo_epi16(dv, keep)));
    }
}

template <int MODE, bool SRC_ALPHA, bool BRIGHT>
void VectorSpan(uint32_t* __restrict dst, const uint32_t* __restrict src, int n, uint32_t param, uint32_t br,
                uint32_t bg, uint32_t bb) {
    // Lanes hold B G R A of two pixels; the alpha lanes are forced to 255 at the end.
    const __m128i bright = _mm_setr_epi16(static_cast<short>(bb), static_cast<short>(bg), static_cast<short>(br), 255,
                                          static_cast<short>(bb), static_cast<short>(bg), static_cast<short>(br), 255);
    const __m128i p = _mm_set1_epi16(static_cast<short>(param));
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = BlendHalf<MODE, SRC_ALPHA, BRIGHT>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), p, bright);
        __m128i hi = BlendHalf<MODE, SRC_ALPHA, BRIGHT>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), p, bright);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
    FastSpan<MODE, SRC_ALPHA>(dst + i, src + i, n - i, param, br, bg, bb);
}
#else
template <int MODE, bool SRC_ALPHA, bool BRIGHT>
void VectorSpan(uint32_t* dst, const uint32_t* src, int n, uint32_t param, uint32_t br, uint32_t bg, uint32_t bb) {
    FastSpan<MODE, SRC_ALPHA>(dst, src, n, param, br, bg, bb);
}
#endif

template <int MODE>
void Fast(uint32_t* dst, const uint32_t* src, int n, const Gfx_BlendOp& op) {
    const uint32_t param = static_cast<uint32_t>(std::clamp(op.param, 0, 255));
    const uint32_t br = static_cast<uint32_t>(std::clamp(op.br, 0, 255));
    const uint32_t bg = static_cast<uint32_t>(std::clamp(op.bg, 0, 255));
    const uint32_t bb = static_cast<uint32_t>(std::clamp(op.bb, 0, 255));
    const bool bright = br != 255 || bg != 255 || bb != 255;
    if (op.useSrcAlpha) {
        if (bright)
            VectorSpan<MODE, true, true>(dst, src, n, param, br, bg, bb);
        else
            VectorSpan<MODE, true, false>(dst, src, n, param, br, bg, bb);
    } else {
        if (bright)
            VectorSpan<MODE, false, true>(dst, src, n, param, br, bg, bb);
        else
            VectorSpan<MODE, false, false>(dst, src, n, param, br, bg, bb);
    }
}

template <class Source>
void Dispatch(uint32_t* dst, int n, const Gfx_BlendOp& op, const uint8_t* mask, Source source) {
    switch (op.mode) {
    case 1: Run<1>(dst, n, op, mask, source); break;
    case 2: Run<2>(dst, n, op, mask, source); break;
    case 3: Run<3>(dst, n, op, mask, source); break;
    case 4: Run<4>(dst, n, op, mask, source); break;
    case 10: Run<10>(dst, n, op, mask, source); break;
    case 11: Run<11>(dst, n, op, mask, source); break;
    default: Run<0>(dst, n, op, mask, source); break;
    }
}

}  // namespace

void Gfx_BlendSpan(uint32_t* dst, const uint32_t* src, int n, const Gfx_BlendOp& op, const uint8_t* mask) {
    // The plain opaque copy is the common case of tiles and work screens.
    if (op.mode == 0 && !op.useSrcAlpha && !mask && op.br >= 255 && op.bg >= 255 && op.bb >= 255) {
        for (int i = 0; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
        return;
    }
    if (!mask && !op.dstAlpha) {
        switch (op.mode) {
        case 0: Fast<0>(dst, src, n, op); return;
        case 1: Fast<1>(dst, src, n, op); return;
        case 2: Fast<2>(dst, src, n, op); return;
        default: break;
        }
    }
    Dispatch(dst, n, op, mask, [src](int i) { return src[i]; });
}

void Gfx_BlendSolidSpan(uint32_t* dst, uint32_t argb, const uint8_t* coverage, int n, const Gfx_BlendOp& op,
                        const uint8_t* mask) {
    if (!coverage) {
        Dispatch(dst, n, op, mask, [argb](int) { return argb; });
        return;
    }
    const uint32_t alpha = argb >> 24, rgb = argb & 0xFFFFFFu;
    Dispatch(dst, n, op, mask, [=](int i) { return (Gfx_Div255(alpha * coverage[i]) << 24) | rgb; });
}

Gfx_BlendOp Gfx_CurrentOp(bool useSrcAlpha, bool dstAlpha) {
    const Gfx_DrawState& st = Gfx_State();
    Gfx_BlendOp op;
    op.mode = st.blendMode;
    op.param = st.blendParam;
    op.br = st.brightR;
    op.bg = st.brightG;
    op.bb = st.brightB;
    op.useSrcAlpha = useSrcAlpha;
    op.dstAlpha = dstAlpha;
    return op;
}
