#pragma once
#include <cstdint>

// The per-pixel blend of one source span onto one destination span. Pixels are
// straight (not premultiplied) 0xAARRGGBB. With s the source colour times the
// brightness / 255 and a = source alpha x parameter / 255:
//   0 none:      copy; a source whose alpha counts composites "over" with its own alpha
//   1 alpha:     d + (s - d) a
//   2 add:       min(255, d + s a)
//   3 subtract:  max(0, d - s a)
//   4 multiply:  d s (fully transparent source pixels skipped)
//   10 inverted: d + ((255 - s) - d) a
//   11 multiply respecting alpha: d lerp(255, s, a)
// On destinations with an alpha channel, modes 0, 1 and 10 use a proper straight
// "over", so drawing into an empty alpha screen reproduces the source; the other
// modes change the colour and keep the destination's alpha.
struct Gfx_BlendOp {
    int mode = 0;
    int param = 255;
    int br = 255, bg = 255, bb = 255;
    bool useSrcAlpha = true;  // false: every source pixel counts as opaque
    bool dstAlpha = false;    // the destination keeps an alpha channel
};

// Blends n source pixels onto dst. mask (may be null) holds one byte per pixel;
// a nonzero byte leaves the destination pixel alone.
void Gfx_BlendSpan(uint32_t* dst, const uint32_t* src, int n, const Gfx_BlendOp& op, const uint8_t* mask);

// The same with one source colour for every pixel and a per-pixel coverage that
// scales its alpha (coverage null: full).
void Gfx_BlendSolidSpan(uint32_t* dst, uint32_t argb, const uint8_t* coverage, int n, const Gfx_BlendOp& op,
                        const uint8_t* mask);

// Rounded x / 255 for x in 0..65535.
inline uint32_t Gfx_Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The instruction sets the blend kernels can use, narrowest first. The widest
// the processor runs is chosen on first use; tests and benchmarks may pick a
// narrower one to compare (every set gives the same pixels).
enum Gfx_Simd { GFX_SIMD_PLAIN, GFX_SIMD_SSE2, GFX_SIMD_AVX2, GFX_SIMD_AVX512 };
Gfx_Simd Gfx_BestSimd();
Gfx_Simd Gfx_CurrentSimd();
// False (and nothing changes) when the processor lacks the set.
bool Gfx_UseSimd(Gfx_Simd simd);

// The blend operation the global state gives for this draw.
Gfx_BlendOp Gfx_CurrentOp(bool useSrcAlpha, bool dstAlpha);
