#include <png.h>

#include <cstring>

#include "platform/graphics/ImageCodec.h"

bool Gfx_ImageSizeOk(long long w, long long h) {
    return w > 0 && h > 0 && w <= GFX_MAX_IMAGE_SIDE && h <= GFX_MAX_IMAGE_SIDE && w * h <= GFX_MAX_IMAGE_PIXELS;
}

bool Gfx_DecodeImage(const uint8_t* data, size_t size, Gfx_DecodedImage& out) {
    out = Gfx_DecodedImage{};
    if (!data || size < 4) return false;
    bool ok = false;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        ok = Gfx_DecodePng(data, size, out);
    } else if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        ok = Gfx_DecodeJpeg(data, size, out);
    } else if ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
               (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42)) {
        ok = Gfx_DecodeTiff(data, size, out);
    } else if (data[0] == 'B' && data[1] == 'M') {
        ok = Gfx_DecodeBmp(data, size, out);
    }
    if (!ok) out = Gfx_DecodedImage{};
    return ok;
}

bool Gfx_DecodePng(const uint8_t* data, size_t size, Gfx_DecodedImage& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (!Gfx_ImageSizeOk(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    out.pixels = Surface(static_cast<int>(image.width), static_cast<int>(image.height), 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}
