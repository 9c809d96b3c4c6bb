#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface.h"

// Image file decoding (by content) and encoding. Pixels are straight 0xAARRGGBB.

struct Gfx_DecodedImage {
    Surface pixels;
    bool hasAlpha = false;  // the file carries transparency (alpha channel or a transparent colour)
};

// Larger images, and images past the memory budget for all images together
// (platform/graphics/GraphStore.h), are refused before anything is allocated.
constexpr long long GFX_MAX_IMAGE_PIXELS = 1LL << 26;
constexpr int GFX_MAX_IMAGE_SIDE = 32768;
// The largest image file worth reading: the largest image stored without
// compression (4 bytes a pixel) and room for a format's own overhead. A
// larger file cannot decode to an image the player holds.
constexpr unsigned long long GFX_MAX_IMAGE_FILE_BYTES = GFX_MAX_IMAGE_PIXELS * 4 + (16ULL << 20);
bool Gfx_ImageSizeOk(long long w, long long h);

// Bytes in memory read front to back by the decoders' read callbacks.
struct Gfx_ByteSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Copies up to n bytes to out; returns how many there were.
    size_t Take(void* out, size_t n);
};

// PNG, JPEG, TIFF or BMP, told apart by their first bytes. False for anything else
// or a damaged file; `out` is then left empty.
bool Gfx_DecodeImage(const uint8_t* data, size_t size, Gfx_DecodedImage& out);
bool Gfx_DecodePng(const uint8_t* data, size_t size, Gfx_DecodedImage& out);
bool Gfx_DecodeJpeg(const uint8_t* data, size_t size, Gfx_DecodedImage& out);
bool Gfx_DecodeTiff(const uint8_t* data, size_t size, Gfx_DecodedImage& out);
bool Gfx_DecodeBmp(const uint8_t* data, size_t size, Gfx_DecodedImage& out);

// PNG files are written by the platform's Plat_WritePng (platform/PngWrite.h).
bool Gfx_EncodeJpeg(const Surface& image, int quality, bool fullChroma, std::vector<uint8_t>& out);

// Writes bytes to a fresh temporary file beside `path` and renames it into
// place (platform/SafeFile.h). The Below form takes a name a game gave,
// below a folder the player chose, and makes its folders.
bool Gfx_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool Gfx_WriteFileBelow(const std::string& base, const std::string& name, const std::vector<uint8_t>& bytes);
