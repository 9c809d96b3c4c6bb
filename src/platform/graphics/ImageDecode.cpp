#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics/GraphStore.h"
#include "platform/graphics/ImageCodec.h"

size_t Gfx_ByteSource::Take(void* out, size_t n) {
    size_t take = std::min(n, size - pos);
    if (take) std::memcpy(out, data + pos, take);
    pos += take;
    return take;
}

bool Gfx_ImageSizeOk(long long w, long long h) {
    if (w <= 0 || h <= 0 || w > GFX_MAX_IMAGE_SIDE || h > GFX_MAX_IMAGE_SIDE || w * h > GFX_MAX_IMAGE_PIXELS)
        return false;
    // One image may fit on its own yet not beside the others already held.
    return Gfx_LiveImageBytes() + w * h * 4 <= Gfx_ImageBudget();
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

namespace {

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    if (static_cast<Gfx_ByteSource*>(png_get_io_ptr(png))->Take(out, n) != n) png_error(png, "truncated");
}

void QuietWarning(png_structp, png_const_charp) {}

// A damaged file is the caller's to report, with its name: libpng's own line
// on stderr would name nothing and come once for every try.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The full interface rather than the simplified one: that one takes 16-bit files
// for linear light and would brighten them when narrowing to 8 bits. Samples are
// narrowed as they stand; no gamma is applied. Only plain data lives across the
// error jump: the surface is sized by the caller before rows are read.
bool ReadPng(Gfx_ByteSource* src, Surface* out, bool* hasAlpha) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;  // set after setjmp, read on the error path
    if (!info || setjmp(png_jmpbuf(png))) {
        png_free(png, rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, src, ReadFromMemory);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!Gfx_ImageSizeOk(w, h)) png_error(png, "too large");
    int colorType = png_get_color_type(png, info);
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    *hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);  // B G R A in memory is a 0xAARRGGBB word
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "unexpected layout");
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    out->stride = static_cast<int>(w);
    out->pixels.resize(static_cast<size_t>(w) * h);
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(out->Row(static_cast<int>(y)));
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool Gfx_DecodePng(const uint8_t* data, size_t size, Gfx_DecodedImage& out) {
    Gfx_ByteSource src{data, size, 0};
    return ReadPng(&src, &out.pixels, &out.hasAlpha);
}
