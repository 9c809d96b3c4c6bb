/*
 * Turns a surface into PNG bytes in memory and, optionally, writes them to a file. Plat_EncodePng
 * checks that the pixel buffer covers the stated size, charges the script's work, and repacks each
 * 0xAARRGGBB word into R, G, B, A bytes. Png_Encode then drives libpng with a sink that appends
 * every chunk to the output string. A libpng failure jumps back through Png_Error to its setjmp.
 * Plat_WritePng writes the result to a path, and Plat_WritePngBelow writes it under a base folder.
 */
#include "platform/PngWrite.h"

#include "platform/FileWorkRates.h"
#include "platform/SafeFile.h"
#include "platform/ScriptWork.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Given to libpng as its io pointer, so Png_WriteToString can find the string to append to.
struct PngSink {
    std::string* out;
};

void Png_WriteToString(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->append(reinterpret_cast<const char*>(data), length);
}

// The output is already in memory, so a flush has nothing to do.
void Png_Flush(png_structp) {}

// Stores libpng's message in the string passed at creation, then jumps back to the setjmp in
// Png_Encode, since a libpng error handler must not return.
void Png_Error(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message ? message : "libpng error";
    png_longjmp(png, 1);
}

// Warnings are dropped and never fail the encode.
void Png_Warning(png_structp, png_const_charp) {}

// Encodes in a function of its own so no C++ object with a destructor lives
// across the setjmp.
bool Png_Encode(const Surface& s, const std::vector<png_bytep>& rows, std::string& out, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, Png_Error, Png_Warning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    PngSink sink{&out};
    // Reached again by png_longjmp from Png_Error: the structs are freed and error already holds
    // the message.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, Png_WriteToString, Png_Flush);
    png_set_compression_level(png, 6);
    // The image uses 8 bits per channel in RGBA order, which matches the 4-byte groups
    // Plat_EncodePng builds.
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool Plat_EncodePng(const Surface& s, std::string& out, std::string* error) {
    std::string why;
    out.clear();
    // The last row needs only width words, not a whole stride. For example, width 3, stride 4 and
    // height 2 need 4*1+3 = 7 words.
    if (s.Empty() || s.stride < s.width ||
        s.pixels.size() < static_cast<size_t>(s.stride) * static_cast<size_t>(s.height - 1) + static_cast<size_t>(s.width)) {
        if (error) *error = "the surface is empty or smaller than its size says";
        return false;
    }
    // A script's pictures written in a loop are held by the pixels they encode.
    ScriptWork_Charge(FILE_WORK_PNG_CALL_UNITS + FileWork_PngPixelUnits(uint64_t{static_cast<uint32_t>(s.width)} *
                                                                        static_cast<uint32_t>(s.height)));
    // 0xAARRGGBB words -> R, G, B, A bytes.
    const size_t rowBytes = static_cast<size_t>(s.width) * 4;
    // The rows are packed tightly at width*4 bytes each, with no stride padding.
    std::vector<unsigned char> bytes(rowBytes * static_cast<size_t>(s.height));
    std::vector<png_bytep> rows(static_cast<size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        unsigned char* d = bytes.data() + rowBytes * static_cast<size_t>(y);
        rows[static_cast<size_t>(y)] = d;
        const uint32_t* p = s.Row(y);
        for (int x = 0; x < s.width; ++x) {
            const uint32_t c = p[x];
            // For example, 0x80FF0010 becomes R 0xFF, G 0x00, B 0x10 and A 0x80.
            d[0] = static_cast<unsigned char>(c >> 16);
            d[1] = static_cast<unsigned char>(c >> 8);
            d[2] = static_cast<unsigned char>(c);
            d[3] = static_cast<unsigned char>(c >> 24);
            d += 4;
        }
    }
    if (!Png_Encode(s, rows, out, why)) {
        // Bytes appended before the failure are discarded, so a failed encode leaves out empty.
        out.clear();
        if (error) *error = why;
        return false;
    }
    return true;
}

bool Plat_WritePng(const Surface& s, const std::string& path, std::string* error) {
    std::string data;
    if (!Plat_EncodePng(s, data, error)) return false;
    const SafeFileError e = SafeFile_WritePath(path, data.data(), data.size());
    if (e != SAFE_OK) {
        if (error) *error = "cannot write " + path + ": " + SafeFile_ErrorText(e);
        return false;
    }
    return true;
}

bool Plat_WritePngBelow(const Surface& s, const std::string& base, const std::string& name, std::string* error) {
    std::string data;
    if (!Plat_EncodePng(s, data, error)) return false;
    // Unlike Plat_WritePng, the name is written relative to base, with folder creation requested.
    const SafeFileError e = SafeFile_Write(base, name, data.data(), data.size(), SAFE_MAKE_FOLDERS);
    if (e != SAFE_OK) {
        if (error) *error = "cannot write " + name + ": " + SafeFile_ErrorText(e);
        return false;
    }
    return true;
}
