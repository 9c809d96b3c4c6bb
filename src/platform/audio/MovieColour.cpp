#include "platform/audio/MovieColour.h"

#include <libyuv/convert_argb.h>
#include <libyuv/row.h>

#include <bit>
#include <cstddef>
#include <cstdint>

// libyuv writes "ARGB" as B, G, R, A bytes: our pixels, 0xAARRGGBB, on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "pixels are written as little-endian 0xAARRGGBB");

namespace {

// libyuv's BT.601 studio-range constants, but for blue's weight of Cb: libyuv
// rounds 2.018 down to 128 / 64 so that the weight fits a signed byte on
// every SIMD path, which leaves a saturated blue up to three steps darker than
// the matrix gives. Its x86 paths take the weight as an unsigned byte, so
// 129 / 64 (as libyuv builds it for data of any range) keeps every channel
// within a step of the matrix. Other layouts keep libyuv's own.
const libyuv::YuvConstants& Bt601Studio() {
    alignas(64) static const libyuv::YuvConstants constants = [] {
        libyuv::YuvConstants c = libyuv::kYuvI601Constants;
#if !defined(__aarch64__) && !defined(__arm__)
        for (size_t i = 0; i < sizeof c.kUVToB; i += 2)
            if (c.kUVToB[i] == 128) c.kUVToB[i] = 129;
#endif
        return c;
    }();
    return constants;
}

struct Span {
    int from, count;
};

// The picture's columns (or rows) split where a chroma sample begins: when
// the picture starts on the second pixel of a sample, its first column takes
// that sample alone and the rest start on a sample of their own, so that each
// span, handed to libyuv from its first pixel, steps through chroma as the
// frame does.
int Spans(int offset, int length, int decimation, Span out[2]) {
    if (decimation == 0 || (offset & 1) == 0 || length == 1) {
        out[0] = {0, length};
        return 1;
    }
    out[0] = {0, 1};
    out[1] = {1, length - 1};
    return 2;
}

}  // namespace

bool Movie_ConvertPicture(const th_img_plane planes[3], th_pixel_fmt format, int picX, int picY, Surface& surface) {
    if (format != TH_PF_420 && format != TH_PF_422 && format != TH_PF_444) return false;
    const int xdec = format == TH_PF_444 ? 0 : 1;
    const int ydec = format == TH_PF_420 ? 1 : 0;
    const int w = surface.width, h = surface.height;
    if (w <= 0 || h <= 0 || picX < 0 || picY < 0) return false;
    // The planes hold the picture and the chroma of its last pixel.
    const int64_t right = int64_t{picX} + w, bottom = int64_t{picY} + h;
    if (planes[0].width < right || planes[0].height < bottom) return false;
    for (int c = 1; c < 3; ++c)
        if (planes[c].width < ((right - 1) >> xdec) + 1 || planes[c].height < ((bottom - 1) >> ydec) + 1) return false;
    const libyuv::YuvConstants& matrix = Bt601Studio();
    Span cols[2], rows[2];
    const int ncols = Spans(picX, w, xdec, cols), nrows = Spans(picY, h, ydec, rows);
    for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < ncols; ++c) {
            const int fx = picX + cols[c].from, fy = picY + rows[r].from;
            const uint8_t* y = planes[0].data + static_cast<ptrdiff_t>(fy) * planes[0].stride + fx;
            const uint8_t* u = planes[1].data + static_cast<ptrdiff_t>(fy >> ydec) * planes[1].stride + (fx >> xdec);
            const uint8_t* v = planes[2].data + static_cast<ptrdiff_t>(fy >> ydec) * planes[2].stride + (fx >> xdec);
            uint8_t* out = reinterpret_cast<uint8_t*>(surface.Row(rows[r].from) + cols[c].from);
            const int outStride = surface.stride * 4;
            const int cw = cols[c].count, rh = rows[r].count;
            const int ys = planes[0].stride, us = planes[1].stride, vs = planes[2].stride;
            if (format == TH_PF_420) libyuv::I420ToARGBMatrix(y, ys, u, us, v, vs, out, outStride, &matrix, cw, rh);
            else if (format == TH_PF_422) libyuv::I422ToARGBMatrix(y, ys, u, us, v, vs, out, outStride, &matrix, cw, rh);
            else libyuv::I444ToARGBMatrix(y, ys, u, us, v, vs, out, outStride, &matrix, cw, rh);
        }
    return true;
}
