// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/ImageCodec.h"
#include "platform/FileWorkRates.h"
#include "platform/ScriptWork.h"

// libjpeg reports fatal errors through a callback that must not return: it jumps
// back to the set-up point. Only plain data lives between setjmp and longjmp.

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) {
    JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}

void QuietJpegMessage(j_common_ptr) {}

// Routes libjpeg's fatal errors to our jump and silences its warnings.
jpeg_error_mgr* QuietErrors(JpegError& err) {
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.output_message = QuietJpegMessage;
    return &err.mgr;
}

// Decodes into `out`, sized from the header once it passed the size limit. The
// surface belongs to the caller, so nothing of this frame is skipped by the jump.
bool ReadJpeg(const uint8_t* data, size_t size, Surface* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = QuietErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        !Gfx_ImageSizeOk(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->stride = out->width;
    out->pixels.assign(static_cast<size_t>(cinfo.output_width) * cinfo.output_height, 0xFF000000u);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out->Row(static_cast<int>(cinfo.output_scanline)));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool WriteJpeg(const Surface& image, int quality, bool fullChroma, unsigned char** buffer, unsigned long* length) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = QuietErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, length);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (fullChroma) {
        for (int i = 0; i < cinfo.num_components; ++i) {
            cinfo.comp_info[i].h_samp_factor = 1;
            cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(image.Row(static_cast<int>(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool Gfx_DecodeJpeg(const uint8_t* data, size_t size, Gfx_DecodedImage& out) {
    out.hasAlpha = false;
    return ReadJpeg(data, size, &out.pixels);
}

bool Gfx_EncodeJpeg(const Surface& image, int quality, bool fullChroma, std::vector<uint8_t>& out) {
    if (image.Empty()) return false;
    if (quality < 0) quality = 0;
    if (quality > 100) quality = 100;
    // A script's captures in a loop are held by the pixels they encode.
    ScriptWork_Charge(FILE_WORK_JPEG_CALL_UNITS + FileWork_JpegPixelUnits(uint64_t{static_cast<uint32_t>(image.width)} *
                                                                          static_cast<uint32_t>(image.height)));
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    bool ok = WriteJpeg(image, quality, fullChroma, &buffer, &length);
    if (ok) out.assign(buffer, buffer + length);
    std::free(buffer);
    return ok;
}
