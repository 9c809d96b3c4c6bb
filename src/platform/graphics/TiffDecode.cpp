/*
 * Decodes a TIFF held in memory into a surface of packed ARGB pixels. libtiff is opened in "rm"
 * mode, which means read-only with no memory mapping. The callbacks below serve it from a
 * Gfx_ByteSource cursor, and the write, map and close callbacks do nothing. libtiff's RGBA reader
 * produces the pixels, and they are repacked, un-premultiplying colour when the image carries
 * extra samples.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics/ImageCodec.h"

// libtiff reads through client callbacks over the memory buffer.

namespace {

tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t n) {
    // A zero or negative request reads nothing.
    if (n <= 0) return 0;
    return static_cast<tsize_t>(static_cast<Gfx_ByteSource*>(h)->Take(buf, static_cast<size_t>(n)));
}

tsize_t MemWrite(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<Gfx_ByteSource*>(h);
    // Any whence other than SEEK_CUR or SEEK_END is treated as SEEK_SET.
    toff_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
    toff_t next = base + off;
    if (next > f->size) next = f->size;  // a backward step past the start wraps high and lands here too
    f->pos = static_cast<size_t>(next);
    return next;
}

int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<Gfx_ByteSource*>(h)->size; }
// Returning 0 tells libtiff that no mapping exists, so it falls back to the read callback.
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

}  // namespace

bool Gfx_DecodeTiff(const uint8_t* data, size_t size, Gfx_DecodedImage& out) {
    // Null handlers keep libtiff from printing its errors and warnings.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    Gfx_ByteSource file{data, size, 0};
    TIFF* tif = TIFFClientOpen("memory", "rm", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap,
                               MemUnmap);
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // A missing width or height tag leaves 0, which the size check then rejects.
    bool ok = Gfx_ImageSizeOk(w, h);
    if (ok) {
        out.hasAlpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) == 1 && extra > 0;
        // Multiplying in size_t keeps w * h from overflowing 32 bits.
        std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
        ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
        if (ok) {
            out.pixels = Surface(static_cast<int>(w), static_cast<int>(h), 0);
            for (size_t i = 0; i < raster.size(); ++i) {
                uint32_t p = raster[i];  // A B G R from the high byte down
                uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
                // Alpha of 0 is skipped to avoid dividing by zero, and 255 needs no change. For
                // example, a = 128 and r = 64 gives (16320 + 64) / 128 = 128.
                if (out.hasAlpha && a != 0 && a != 255) {
                    // The RGBA interface hands back premultiplied colour for either kind of alpha.
                    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
                }
                // Without extra samples every pixel is forced opaque.
                if (!out.hasAlpha) a = 255;
                out.pixels.pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }
    TIFFClose(tif);
    return ok;
}
