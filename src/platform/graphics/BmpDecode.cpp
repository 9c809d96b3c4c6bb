/*
 * Decodes a Windows bitmap held in memory into a straight 0xAARRGGBB surface. Gfx_DecodeBmp reads
 * the file header and the core or info header with the little-endian helpers. It then chooses the
 * palette, fixed-layout or bit-field path and checks each size against the buffer before
 * allocating the output surface. Rows are converted one pixel at a time, and Field scales each
 * masked channel to 0..255.
 */
#include <cstring>

#include "platform/graphics/ImageCodec.h"

// Windows bitmaps: the core (12-byte) and info (40-byte and later) headers,
// 1/4/8-bit palettes and 16/24/32-bit pixels, uncompressed, and 16/32-bit pixels
// with bit-field masks.
// Compressed (RLE) bitmaps are refused.

namespace {

// Little-endian reads with no bounds check: callers must already know the bytes lie inside the
// buffer.
uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

// Expands a masked field to 0..255.
uint32_t Field(uint32_t v, uint32_t mask) {
    // A zero mask gives full intensity, and returning here also keeps the bit search below from
    // looping forever.
    if (mask == 0) return 255;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t bits = mask >> shift;
    uint32_t x = (v & mask) >> shift;
    // Scales with rounding: mask 0x7C00 gives shift 10 and bits 31, so a field of 16 becomes
    // (16*255+15)/31 = 132 and a field of 31 becomes 255.
    return static_cast<uint32_t>((static_cast<uint64_t>(x) * 255 + bits / 2) / bits);
}

}  // namespace

bool Gfx_DecodeBmp(const uint8_t* data, size_t size, Gfx_DecodedImage& out) {
    // 26 bytes hold the 14-byte file header and the 12-byte core header, the smallest that is
    // read.
    if (size < 26) return false;
    uint32_t pixelOffset = U32(data + 10);
    uint32_t headerSize = U32(data + 14);
    // The 14ull keeps the sum from wrapping in 32 bits when a header size is huge.
    if (headerSize < 12 || 14ull + headerSize > size) return false;
    long long w, h;
    uint32_t bpp, compression = 0, paletteCount = 0;
    uint32_t maskR = 0, maskG = 0, maskB = 0, maskA = 0;
    size_t paletteEntry = 4;
    // The core header has a 16-bit width, a signed 16-bit height and three-byte (B, G, R) palette
    // entries.
    if (headerSize == 12) {
        w = U16(data + 18);
        h = static_cast<int16_t>(U16(data + 20));
        bpp = U16(data + 24);
        paletteEntry = 3;
    } else {
        if (headerSize < 40) return false;
        w = static_cast<int32_t>(U32(data + 18));
        h = static_cast<int32_t>(U32(data + 22));
        bpp = U16(data + 28);
        compression = U32(data + 30);
        paletteCount = U32(data + 46);
        if (compression == 3 || compression == 6) {
            // Bit fields describe 16- and 32-bit pixels only: a mask read of
            // four bytes from a row sized for three would pass its end.
            if (bpp != 16 && bpp != 32) return false;
            // Masks follow a 40-byte header, or sit inside a longer one.
            if (14ull + 40 + 12 > size) return false;
            maskR = U32(data + 54);
            maskG = U32(data + 58);
            maskB = U32(data + 62);
            // The alpha mask is read only when the header is long enough to hold it (56 bytes or
            // more) or compression 6 implies it.
            if (headerSize >= 56 || compression == 6) {
                if (14ull + 40 + 16 > size) return false;
                maskA = U32(data + 66);
            }
        } else if (compression != 0) {
            return false;
        }
    }
    // A negative height marks rows stored top first; otherwise the first stored row is the bottom
    // one.
    bool topDown = h < 0;
    if (topDown) h = -h;
    if (!Gfx_ImageSizeOk(w, h)) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;

    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        // A palette count of 0 means the full 1 << bpp entries, for example 16 at 4 bits.
        uint32_t count = paletteCount ? paletteCount : (1u << bpp);
        if (count > 256) return false;
        size_t at = 14 + headerSize;
        // Each palette entry is stored as B, G, R and becomes an opaque ARGB value.
        if (at + count * paletteEntry > size) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = data + at + i * paletteEntry;
            palette.push_back(0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) |
                              p[0]);
        }
    }
    // Uncompressed 16-bit pixels use the 5-5-5 layout, and these masks let them share the
    // bit-field path.
    if (compression == 0 && bpp == 16) {
        maskR = 0x7C00;
        maskG = 0x03E0;
        maskB = 0x001F;
    }
    bool masked = compression == 3 || compression == 6 || bpp == 16;

    // Rows are padded to a multiple of 4 bytes: a width of 3 at 24 bits needs 9 bytes, which
    // rounds up to 12.
    uint64_t rowBytes = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
    // The pixel array must fit after the offset; comparing against size - pixelOffset avoids an
    // overflowing sum.
    if (pixelOffset > size || rowBytes * static_cast<uint64_t>(h) > size - pixelOffset) return false;

    out.pixels = Surface(static_cast<int>(w), static_cast<int>(h), 0);
    out.hasAlpha = maskA != 0;
    for (long long row = 0; row < h; ++row) {
        const uint8_t* src = data + pixelOffset + rowBytes * static_cast<uint64_t>(row);
        // In a bottom-up file, file row 0 is written to the last surface row.
        uint32_t* dst = out.pixels.Row(static_cast<int>(topDown ? row : h - 1 - row));
        for (long long x = 0; x < w; ++x) {
            uint32_t p;
            if (bpp <= 8) {
                uint32_t bitPos = static_cast<uint32_t>(x * bpp);
                // The leftmost pixel sits in the high bits: at 4 bits, pixel 0 shifts by 4 (high
                // nibble) and pixel 1 by 0 (low nibble).
                uint32_t index = (src[bitPos / 8] >> (8 - bpp - bitPos % 8)) & ((1u << bpp) - 1);
                // An index past the palette ends the decode with false.
                if (index >= palette.size()) return false;
                p = palette[index];
            } else if (masked) {
                uint32_t v = bpp == 16 ? U16(src + x * 2) : U32(src + x * 4);
                // Without an alpha mask the pixel is opaque.
                p = (maskA ? Field(v, maskA) << 24 : 0xFF000000u) | (Field(v, maskR) << 16) |
                    (Field(v, maskG) << 8) | Field(v, maskB);
            } else if (bpp == 24) {
                const uint8_t* s = src + x * 3;
                p = 0xFF000000u | (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[1]) << 8) | s[0];
            } else {
                const uint8_t* s = src + x * 4;
                // Uncompressed 32-bit pixels ignore their fourth byte and are drawn opaque.
                p = 0xFF000000u | (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[1]) << 8) | s[0];
            }
            dst[x] = p;
        }
    }
    return true;
}
