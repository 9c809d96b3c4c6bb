/*
 * Blends spans of straight ARGB pixels in each mode Gfx_BlendOp names, by one of three roads.
 * Gfx_BlendSpan first tries a plain opaque copy. Then, when there is no mask and no destination
 * alpha, it sends modes 0 to 3 through Fast, which picks a VectorSpan specialisation. VectorSpan
 * runs the widest enabled vector kernel, then the SSE2 kernel on what is left, then FastSpan on
 * the tail. Every other case, and every solid-colour span, goes through Dispatch to Run, which
 * reads each source pixel through a callable. The active instruction set lives in one static that
 * Gfx_UseSimd may narrow, but never beyond the detected best.
 */
#include "platform/graphics/Blend.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/graphics/DrawState.h"

namespace {

// Each component must already lie in 0..255; nothing is masked, so a larger value would spill into
// the next channel.
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Straight "over" of colour s with weight a (0..255) onto d with alpha da.
inline void Over(uint32_t a, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t d, uint32_t& out) {
    // Weights the source colour by a x 255 and the destination's by da x (255 - a). The result
    // alpha is their sum / 255 and each channel is their weighted mean. Example: a = 128 onto da =
    // 255 gives 32640 + 32385 = 65025, alpha 255; onto da = 0 the colour is the source's and the
    // alpha is a.
    uint32_t da = d >> 24;
    uint32_t ws = a * 255;
    uint32_t wd = da * (255 - a);
    uint32_t total = ws + wd;
    // The sum is zero only when both weights are, and then the pixel becomes transparent black
    // instead of dividing by zero.
    if (total == 0) {
        out = 0;
        return;
    }
    // Adding half the divisor rounds each channel to nearest; the largest numerator, 255 x 65025
    // twice, still fits in 32 bits.
    uint32_t half = total / 2;
    uint32_t r = (sr * ws + ((d >> 16) & 255) * wd + half) / total;
    uint32_t g = (sg * ws + ((d >> 8) & 255) * wd + half) / total;
    uint32_t b = (sb * ws + (d & 255) * wd + half) / total;
    out = Pack(Gfx_Div255(total), r, g, b);
}

// General per-pixel road. MODE is a compile-time constant, so each instantiation holds one mode's
// arithmetic. Source is a callable giving the pixel for index i, so one loop serves images and
// solid colours alike.
template <int MODE, class Source>
void Run(uint32_t* dst, int n, const Gfx_BlendOp& op, const uint8_t* mask, Source source) {
    // Parameter and brightness are clamped here, so callers may pass any int.
    const uint32_t param = static_cast<uint32_t>(std::clamp(op.param, 0, 255));
    const uint32_t br = static_cast<uint32_t>(std::clamp(op.br, 0, 255));
    const uint32_t bg = static_cast<uint32_t>(std::clamp(op.bg, 0, 255));
    const uint32_t bb = static_cast<uint32_t>(std::clamp(op.bb, 0, 255));
    // With all three brightness values at 255 the scaling is skipped; Gfx_Div255(x x 255) would
    // give x back anyway.
    const bool bright = br != 255 || bg != 255 || bb != 255;
    for (int i = 0; i < n; ++i) {
        // A nonzero mask byte protects the pixel, and source(i) is never called for it.
        if (mask && mask[i]) continue;
        uint32_t s = source(i);
        // Without useSrcAlpha every pixel counts as opaque, which also means a solid span's
        // coverage has no effect.
        uint32_t sa = op.useSrcAlpha ? (s >> 24) : 255;
        uint32_t sr = (s >> 16) & 255, sg = (s >> 8) & 255, sb = s & 255;
        if (bright) {
            sr = Gfx_Div255(sr * br);
            sg = Gfx_Div255(sg * bg);
            sb = Gfx_Div255(sb * bb);
        }
        uint32_t d = dst[i];
        uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
        // Without a destination alpha channel da reads as 255, so modes that keep the destination
        // alpha write opaque pixels.
        uint32_t da = op.dstAlpha ? (d >> 24) : 255;
        if constexpr (MODE == 0) {
            // Mode 0 ignores param. An opaque source replaces the pixel, a fully transparent one
            // leaves it untouched, and anything between blends by source alpha alone.
            if (sa == 255) {
                dst[i] = Pack(255, sr, sg, sb);
            } else if (sa != 0) {
                if (op.dstAlpha) {
                    Over(sa, sr, sg, sb, d, dst[i]);
                } else {
                    // A plain lerp by sa, with the result forced opaque.
                    dst[i] = Pack(255, Gfx_Div255(sr * sa + dr * (255 - sa)), Gfx_Div255(sg * sa + dg * (255 - sa)),
                                  Gfx_Div255(sb * sa + db * (255 - sa)));
                }
            }
            continue;
        } else if constexpr (MODE == 4) {
            // Multiply ignores param too: only pixels whose source alpha is zero are skipped, and
            // any other alpha multiplies fully.
            if (sa == 0) continue;
            dst[i] = Pack(da, Gfx_Div255(dr * sr), Gfx_Div255(dg * sg), Gfx_Div255(db * sb));
            continue;
        } else {
            // Effective weight is source alpha scaled by the parameter, e.g. sa 255 and param 128
            // give 128. A zero weight leaves the pixel alone in every mode below.
            uint32_t a = Gfx_Div255(sa * param);
            if (a == 0) continue;
            if constexpr (MODE == 1 || MODE == 10) {
                if constexpr (MODE == 10) {
                    // The brightened source is inverted, so brightness applies before inversion.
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
                // Each channel saturates at 255: dr 200 plus source 255 at a 128 gives 328, stored
                // as 255.
                dst[i] = Pack(da, std::min<uint32_t>(255, dr + Gfx_Div255(sr * a)),
                              std::min<uint32_t>(255, dg + Gfx_Div255(sg * a)),
                              std::min<uint32_t>(255, db + Gfx_Div255(sb * a)));
            } else if constexpr (MODE == 3) {
                uint32_t xr = Gfx_Div255(sr * a), xg = Gfx_Div255(sg * a), xb = Gfx_Div255(sb * a);
                // Each channel floors at 0 instead of wrapping around.
                dst[i] = Pack(da, dr > xr ? dr - xr : 0, dg > xg ? dg - xg : 0, db > xb ? db - xb : 0);
            } else if constexpr (MODE == 11) {
                // The factor runs from 255 (a = 0, no change) to the source channel (a = 255, full
                // multiply) and then scales the destination.
                uint32_t fr = Gfx_Div255(sr * a + 255 * (255 - a));
                uint32_t fg = Gfx_Div255(sg * a + 255 * (255 - a));
                uint32_t fb = Gfx_Div255(sb * a + 255 * (255 - a));
                dst[i] = Pack(da, Gfx_Div255(dr * fr), Gfx_Div255(dg * fg), Gfx_Div255(db * fb));
            }
        }
    }
}

// Branch-free kernels for the hot cases (no mask, a destination without alpha).
// Brightness is folded into a per-channel weight, so full brightness costs
// nothing extra. This is the plain loop the vector kernels must match bit for bit.
template <int MODE, bool SRC_ALPHA>
void FastSpan(uint32_t* __restrict dst, const uint32_t* __restrict src, int n, uint32_t param, uint32_t br,
              uint32_t bg, uint32_t bb) {
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i], d = dst[i];
        uint32_t sa = SRC_ALPHA ? (s >> 24) : 255;
        uint32_t sr = (s >> 16) & 255, sg = (s >> 8) & 255, sb = s & 255;
        uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
        uint32_t r, g, b;
        if constexpr (MODE == 3) {
            // Subtraction brightens the source first and leaves the pixel alone
            // where nothing is taken away, as the general road does.
            uint32_t a = Gfx_Div255(sa * param);
            // A zero weight leaves the destination pixel as it was, alpha included.
            if (a == 0) continue;
            // Brightness is rounded first and the weight second, the same two roundings Run
            // performs.
            uint32_t xr = Gfx_Div255(Gfx_Div255(sr * br) * a), xg = Gfx_Div255(Gfx_Div255(sg * bg) * a);
            uint32_t xb = Gfx_Div255(Gfx_Div255(sb * bb) * a);
            r = dr > xr ? dr - xr : 0;
            g = dg > xg ? dg - xg : 0;
            b = db > xb ? db - xb : 0;
        } else {
            // Mode 0 weighs by source alpha alone, as Run does; modes 1 and 2 also scale it by the
            // parameter.
            uint32_t a = MODE == 0 ? sa : Gfx_Div255(sa * param);
            // The source is scaled by the brightness first, as the per-pixel loop does.
            const uint32_t bsr = Gfx_Div255(sr * br), bsg = Gfx_Div255(sg * bg), bsb = Gfx_Div255(sb * bb);
            if constexpr (MODE == 2) {
                r = dr + Gfx_Div255(bsr * a);
                g = dg + Gfx_Div255(bsg * a);
                b = db + Gfx_Div255(bsb * a);
                r = r > 255 ? 255 : r;
                g = g > 255 ? 255 : g;
                b = b > 255 ? 255 : b;
            } else {
                // Shared by modes 0 and 1: a lerp of the brightened source over the destination.
                uint32_t keep = 255 - a;
                r = Gfx_Div255(bsr * a + dr * keep);
                g = Gfx_Div255(bsg * a + dg * keep);
                b = Gfx_Div255(bsb * a + db * keep);
            }
        }
        // Every written pixel is opaque, since these kernels serve only destinations without
        // alpha.
        dst[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// The vector kernels work in 16-bit lanes (every intermediate of a blend fits in
// 16 bits), as many pixels at a time as the registers hold. Each instruction set
// gets its own copy of the kernel body (BlendKernel.inc) compiled for it by
// function attributes, so the build keeps the baseline target and the processor
// check at run time picks the widest. SSE2 has no byte shuffle and gets the body
// that splits channels by masks and shifts; the wider sets get the one built on
// byte shuffles and byte multiply-adds.
#if defined(__SSE2__)
namespace sse2 {
// Without a target attribute these helpers compile for the build's baseline, so the SSE2 kernel
// needs no run-time check beyond __SSE2__.
#define KERNEL_ATTR __attribute__((always_inline)) inline
#define SPAN_ATTR
using V = __m128i;
// Four 32-bit pixels per 128-bit register.
constexpr int LANES = 4;
KERNEL_ATTR V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
KERNEL_ATTR void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
KERNEL_ATTR V Zero() { return _mm_setzero_si128(); }
// The cast keeps the low 16 bits, so unsigned 16-bit constants broadcast with their bit pattern
// intact.
KERNEL_ATTR V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
KERNEL_ATTR V Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
KERNEL_ATTR V Add16(V a, V b) { return _mm_add_epi16(a, b); }
KERNEL_ATTR V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
KERNEL_ATTR V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
// Unsigned high half of each 16 x 16 product, i.e. (a x b) >> 16 per lane.
KERNEL_ATTR V MulHigh16(V a, V b) { return _mm_mulhi_epu16(a, b); }
KERNEL_ATTR V And(V a, V b) { return _mm_and_si128(a, b); }
KERNEL_ATTR V Or(V a, V b) { return _mm_or_si128(a, b); }
KERNEL_ATTR V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
KERNEL_ATTR V SubSat8(V a, V b) { return _mm_subs_epu8(a, b); }
KERNEL_ATTR V Shr32(V a, int n) { return _mm_srli_epi32(a, n); }
KERNEL_ATTR V Shl32(V a, int n) { return _mm_slli_epi32(a, n); }
KERNEL_ATTR V Shr16(V a, int n) { return _mm_srli_epi16(a, n); }
// Signed compare: all-ones in lanes above zero, zero elsewhere.
KERNEL_ATTR V Positive16(V a) { return _mm_cmpgt_epi16(a, _mm_setzero_si128()); }
// True only when all four alpha bytes are zero: each masked lane must compare equal to zero,
// setting all 16 move-mask bits.
KERNEL_ATTR bool NoAlpha(V s) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, Set32(0xFF000000u)), _mm_setzero_si128())) == 0xFFFF;
}
// True only when all four alpha bytes are 0xFF.
KERNEL_ATTR bool FullAlpha(V s) {
    const V a = Set32(0xFF000000u);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, a), a)) == 0xFFFF;
}
// Narrows with signed saturation, so values above 32767 clamp.
KERNEL_ATTR V Pack32To16(V a, V b) { return _mm_packs_epi32(a, b); }
KERNEL_ATTR V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
KERNEL_ATTR V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
KERNEL_ATTR V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
KERNEL_ATTR int MoveMask8(V a) { return _mm_movemask_epi8(a); }
#include "platform/graphics/BlendKernel.inc"
#undef KERNEL_ATTR
#undef SPAN_ATTR
}  // namespace sse2

namespace avx2 {
// The target attribute compiles these helpers for AVX2 while the rest of the file keeps the
// baseline. always_inline lets them fold into the AVX2 Span, which carries the same target.
#define KERNEL_ATTR __attribute__((target("avx2"), always_inline)) inline
#define SPAN_ATTR __attribute__((target("avx2")))
using V = __m256i;
// Eight pixels per 256-bit register.
constexpr int LANES = 8;
KERNEL_ATTR V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
KERNEL_ATTR void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
KERNEL_ATTR V Zero() { return _mm256_setzero_si256(); }
KERNEL_ATTR V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
KERNEL_ATTR V Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
KERNEL_ATTR V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
KERNEL_ATTR V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
KERNEL_ATTR V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
KERNEL_ATTR V MulHigh16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
KERNEL_ATTR V And(V a, V b) { return _mm256_and_si256(a, b); }
KERNEL_ATTR V Or(V a, V b) { return _mm256_or_si256(a, b); }
KERNEL_ATTR V AddSat8(V a, V b) { return _mm256_adds_epu8(a, b); }
KERNEL_ATTR V SubSat8(V a, V b) { return _mm256_subs_epu8(a, b); }
KERNEL_ATTR V Shr32(V a, int n) { return _mm256_srli_epi32(a, n); }
KERNEL_ATTR V Shl32(V a, int n) { return _mm256_slli_epi32(a, n); }
KERNEL_ATTR V Positive16(V a) { return _mm256_cmpgt_epi16(a, _mm256_setzero_si256()); }
// testz is true when s AND the alpha mask is zero in every bit, i.e. no pixel has alpha.
KERNEL_ATTR bool NoAlpha(V s) { return _mm256_testz_si256(s, Set32(0xFF000000u)) != 0; }
// testc is true when every alpha-mask bit is set in s, i.e. all pixels are opaque.
KERNEL_ATTR bool FullAlpha(V s) { return _mm256_testc_si256(s, Set32(0xFF000000u)) != 0; }
KERNEL_ATTR V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
// Keeps bits in each 32-bit lane where x is nonzero and zeroes the rest.
KERNEL_ATTR V WhereNonZero32(V x, V bits) {
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(x, _mm256_setzero_si256()), bits);
}
KERNEL_ATTR V Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
// The byte shuffle works within each 128-bit half, so one 16-byte pattern is copied into both
// halves. The load requires the pattern to be 16-byte aligned.
KERNEL_ATTR V Pattern(const uint8_t* b) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(b)));
}
KERNEL_ATTR V Shuffle8(V a, V c) { return _mm256_shuffle_epi8(a, c); }
// The empty asm claims to change v inside a vector register. The compiler must keep it there and
// cannot fold or rematerialise it across this point.
KERNEL_ATTR void Pin(V& v) { asm("" : "+x"(v)); }
KERNEL_ATTR V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
KERNEL_ATTR V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
KERNEL_ATTR V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
// Multiplies unsigned bytes of a by signed bytes of b and sums adjacent pairs into 16-bit lanes.
KERNEL_ATTR V MaddUbs(V a, V b) { return _mm256_maddubs_epi16(a, b); }
#define KERNEL_BYTE_SHUFFLES
#include "platform/graphics/BlendKernel.inc"
#undef KERNEL_BYTE_SHUFFLES
#undef KERNEL_ATTR
#undef SPAN_ATTR
}  // namespace avx2

namespace avx512 {
// Both foundation and byte/word AVX-512 are required, matching DetectSimd's test.
#define KERNEL_ATTR __attribute__((target("avx512f,avx512bw"), always_inline)) inline
#define SPAN_ATTR __attribute__((target("avx512f,avx512bw")))
using V = __m512i;
constexpr int LANES = 16;
KERNEL_ATTR V Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
KERNEL_ATTR void Store(uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
KERNEL_ATTR V Zero() { return _mm512_setzero_si512(); }
KERNEL_ATTR V Set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
KERNEL_ATTR V Set32(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
KERNEL_ATTR V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
KERNEL_ATTR V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
KERNEL_ATTR V Mul16(V a, V b) { return _mm512_mullo_epi16(a, b); }
KERNEL_ATTR V MulHigh16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
KERNEL_ATTR V And(V a, V b) { return _mm512_and_si512(a, b); }
KERNEL_ATTR V Or(V a, V b) { return _mm512_or_si512(a, b); }
KERNEL_ATTR V AddSat8(V a, V b) { return _mm512_adds_epu8(a, b); }
KERNEL_ATTR V SubSat8(V a, V b) { return _mm512_subs_epu8(a, b); }
KERNEL_ATTR V Shr32(V a, int n) { return _mm512_srli_epi32(a, n); }
KERNEL_ATTR V Shl32(V a, int n) { return _mm512_slli_epi32(a, n); }
// Turns the compare mask back into all-ones lanes, so the shared kernel body sees the same form as
// on the narrower sets.
KERNEL_ATTR V Positive16(V a) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(a, _mm512_setzero_si512())); }
KERNEL_ATTR bool NoAlpha(V s) { return _mm512_test_epi32_mask(s, Set32(0xFF000000u)) == 0; }
KERNEL_ATTR bool FullAlpha(V s) {
    const V a = Set32(0xFF000000u);
    // Each of the 16 lanes must have alpha 0xFF for the mask to be full.
    return _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, a), a) == 0xFFFF;
}
KERNEL_ATTR V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
// The mask from x AND x is set exactly where a lane is nonzero; the other lanes become zero.
KERNEL_ATTR V WhereNonZero32(V x, V bits) { return _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(x, x), bits); }
KERNEL_ATTR V Set64(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
KERNEL_ATTR V Pattern(const uint8_t* b) {
    // A full 0xFFFF mask copies the 16-byte pattern into all four 128-bit quarters, the unit
    // within which the byte shuffle works.
    return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(b)));
}
KERNEL_ATTR V Shuffle8(V a, V c) { return _mm512_shuffle_epi8(a, c); }
KERNEL_ATTR void Pin(V& v) { asm("" : "+v"(v)); }
KERNEL_ATTR V UnpackLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
KERNEL_ATTR V UnpackHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
KERNEL_ATTR V PackUs16(V a, V b) { return _mm512_packus_epi16(a, b); }
KERNEL_ATTR V MaddUbs(V a, V b) { return _mm512_maddubs_epi16(a, b); }
#define KERNEL_BYTE_SHUFFLES
#include "platform/graphics/BlendKernel.inc"
#undef KERNEL_BYTE_SHUFFLES
#undef KERNEL_ATTR
#undef SPAN_ATTR
}  // namespace avx512

// __builtin_cpu_init readies the data the supports queries read. The first match from widest to
// narrowest wins, and SSE2 is the floor in a build that has it.
Gfx_Simd DetectSimd() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f")) return GFX_SIMD_AVX512;
    if (__builtin_cpu_supports("avx2")) return GFX_SIMD_AVX2;
    return GFX_SIMD_SSE2;
}
#else
// Without SSE2 at build time only the plain loops exist.
Gfx_Simd DetectSimd() { return GFX_SIMD_PLAIN; }
#endif

// One function-local static holds the active set. It is initialised on first call and reassigned
// by Gfx_UseSimd, and VectorSpan reads it on every span.
Gfx_Simd& Chosen() {
    static Gfx_Simd chosen = DetectSimd();
    return chosen;
}

// Each Span returns how far it got, and that becomes the start of the next stage. A PLAIN choice
// skips every kernel, so FastSpan does the whole span.
template <int MODE, bool SRC_ALPHA, bool BRIGHT>
void VectorSpan(uint32_t* dst, const uint32_t* src, int n, uint32_t param, uint32_t br, uint32_t bg, uint32_t bb) {
    int i = 0;
#if defined(__SSE2__)
    // Each kernel is called only when a register's worth is left: the spans of
    // tiles and sprites are short, and a call that does nothing still costs.
    switch (Chosen()) {
    case GFX_SIMD_AVX512:
        if (n >= avx512::LANES) i = avx512::Span<MODE, SRC_ALPHA, BRIGHT>(dst, src, n, param, br, bg, bb);
        break;
    case GFX_SIMD_AVX2:
        if (n >= avx2::LANES) i = avx2::Span<MODE, SRC_ALPHA, BRIGHT>(dst, src, n, param, br, bg, bb);
        break;
    default: break;
    }
    // What the wide kernels leave, four at a time.
    if (Chosen() != GFX_SIMD_PLAIN && n - i >= sse2::LANES)
        i += sse2::Span<MODE, SRC_ALPHA, BRIGHT>(dst + i, src + i, n - i, param, br, bg, bb);
#endif
    // FastSpan finishes the tail, or everything when no kernel ran.
    if (i < n) FastSpan<MODE, SRC_ALPHA>(dst + i, src + i, n - i, param, br, bg, bb);
}

// Splits the two run-time flags into four instantiations, so each kernel compiles with source
// alpha and brightness as constants. bright is false only when all channels are at 255.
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

// Unknown mode numbers fall back to mode 0.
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
        // Forcing the alpha byte to 0xFF matches what Run writes for an opaque mode-0 source;
        // op.dstAlpha makes no difference here.
        for (int i = 0; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
        return;
    }
    // Masks and alpha destinations need the per-pixel road, and modes 4, 10 and 11 have no fast
    // kernel.
    if (!mask && !op.dstAlpha) {
        switch (op.mode) {
        case 0: Fast<0>(dst, src, n, op); return;
        case 1: Fast<1>(dst, src, n, op); return;
        case 2: Fast<2>(dst, src, n, op); return;
        case 3: Fast<3>(dst, src, n, op); return;
        default: break;
        }
    }
    // The lambda captures only the source pointer, and Run asks it only for unmasked pixels.
    Dispatch(dst, n, op, mask, [src](int i) { return src[i]; });
}

void Gfx_BlendSolidSpan(uint32_t* dst, uint32_t argb, const uint8_t* coverage, int n, const Gfx_BlendOp& op,
                        const uint8_t* mask) {
    // Without coverage every pixel sees the same colour, alpha included.
    if (!coverage) {
        Dispatch(dst, n, op, mask, [argb](int) { return argb; });
        return;
    }
    const uint32_t alpha = argb >> 24, rgb = argb & 0xFFFFFFu;
    // Coverage scales the colour's alpha per pixel: alpha 200 at coverage 128 gives Div255(25600)
    // = 100.
    Dispatch(dst, n, op, mask, [=](int i) { return (Gfx_Div255(alpha * coverage[i]) << 24) | rgb; });
}

// Detected separately from Chosen, so it stays the processor's best after Gfx_UseSimd narrows the
// choice.
Gfx_Simd Gfx_BestSimd() {
    static const Gfx_Simd best = DetectSimd();
    return best;
}

Gfx_Simd Gfx_CurrentSimd() { return Chosen(); }

bool Gfx_UseSimd(Gfx_Simd simd) {
    // Accepts any set from PLAIN up to the detected best; anything else is refused and the current
    // choice is kept.
    if (simd < GFX_SIMD_PLAIN || simd > Gfx_BestSimd()) return false;
    Chosen() = simd;
    return true;
}

// Copies the global draw state's blend fields unclamped; Run and Fast clamp them later.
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
