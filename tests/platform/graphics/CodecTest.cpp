/*
 * Encodes small test images as PNG (through both the simplified and the full libpng interfaces),
 * JPEG, BMP and TIFF, loads them through the graph API, and compares the decoded pixels with the
 * source surface, using a tolerance for lossy formats. Decoded wraps a load, a pixel copy and a
 * handle delete, and can run a second decode to read the alpha flag. Further tests feed damaged or
 * missing input and expect -1 with no handle left behind, route loads through an installed file
 * reader, and read back screens saved as JPEG and PNG.
 */
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>

#include "GfxTestSupport.h"

namespace {

// Fills a gradient whose channels stay within a byte for the sizes used; at 5 x 3 red reaches 200,
// green 140 and alpha 240. With alpha, pixel (2,1) is 0x78644633; without it, alpha is 0xFF.
Surface Pattern(int w, int h, bool alpha) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.Set(x, y, (alpha ? static_cast<uint32_t>(x * 60) << 24 : 0xFF000000u) | static_cast<uint32_t>(x * 50) << 16 |
                            static_cast<uint32_t>(y * 70) << 8 | 0x33);
    return s;
}

Surface Decoded(const std::vector<uint8_t>& bytes, bool* hasAlpha = nullptr) {
    int g = KitGraph_CreateFromMemory(bytes.data(), bytes.size());
    Surface out;
    // A failed load is recorded as a test failure and returns an empty surface instead of copying
    // from handle -1.
    EXPECT_NE(g, -1);
    if (g == -1) return out;
    Gfx_CopyGraphPixels(g, out);
    // The alpha flag comes from a separate Gfx_DecodeImage of the same bytes.
    if (hasAlpha) {
        Gfx_DecodedImage img;
        Gfx_DecodeImage(bytes.data(), bytes.size(), img);
        *hasAlpha = img.hasAlpha;
    }
    // Deleting the handle keeps each decode from adding to the handle count.
    KitHandle_Delete(g);
    return out;
}

// A 16-bit RGB PNG through the full libpng interface.
std::vector<uint8_t> Png16(int w, int h) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng calls this for each piece of output; it appends the bytes to the vector passed as the
    // io pointer, and no flush function is set.
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
    }, nullptr);
    png_set_IHDR(png, info, w, h, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 6);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t v[3] = {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 70), 0x33};
            // Each 8-bit value fills both bytes of its 16-bit sample (v x 257), so reducing to 8
            // bits gives v back and the result can be compared exactly with the 8-bit Pattern.
            for (int c = 0; c < 3; ++c) row[x * 6 + c * 2] = row[x * 6 + c * 2 + 1] = v[c];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> SimplePng(png_uint_32 format, const void* pixels, int w, int h, const void* colormap = nullptr,
                               int entries = 0) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = format;
    image.colormap_entries = entries;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size needed; the second writes into a
    // buffer of that size and may report a smaller final size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap);
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
    out.resize(size);
    return out;
}

// An opaque RGB PNG (no alpha channel in the file).
std::vector<uint8_t> RgbPng(const Surface& s) {
    std::vector<uint8_t> bgr;
    for (uint32_t p : s.pixels) {
        // Blue is pushed first because PNG_FORMAT_BGR takes its bytes in B, G, R order; alpha is
        // dropped.
        bgr.push_back(p & 255);
        bgr.push_back((p >> 8) & 255);
        bgr.push_back((p >> 16) & 255);
    }
    return SimplePng(PNG_FORMAT_BGR, bgr.data(), s.width, s.height);
}

std::vector<uint8_t> Bmp24(int w, int h, const Surface& s) {
    // Rows are padded to a multiple of four bytes, so a 5-pixel row of 15 bytes takes 16.
    int rowBytes = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + static_cast<size_t>(rowBytes) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 255; };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);  // bottom-up
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // File row 0 holds the bottom image row, matching the positive height written in the
            // header.
            uint32_t p = s.At(x, h - 1 - y);
            size_t at = 54 + static_cast<size_t>(y) * rowBytes + x * 3;
            b[at] = p & 255;
            b[at + 1] = (p >> 8) & 255;
            b[at + 2] = (p >> 16) & 255;
        }
    return b;
}

TEST_F(GfxTest, PngKeepsPixelsAndAlphaInEveryColourType) {
    Surface rgba = Pattern(5, 3, true);
    std::vector<uint8_t> bytes = PngBytes(rgba);
    bool alpha = false;
    EXPECT_TRUE(FrameMatches(Decoded(bytes, &alpha), rgba, "png_rgba"));
    EXPECT_TRUE(alpha);

    Surface rgb = Pattern(5, 3, false);
    bytes = RgbPng(rgb);
    EXPECT_TRUE(FrameMatches(Decoded(bytes, &alpha), rgb, "png_rgb"));
    EXPECT_FALSE(alpha);

    const uint8_t grey[4] = {0, 85, 170, 255};
    Surface greyRef(2, 2);
    // Each grey level is copied into all three channels; for example, 85 becomes 0xFF555555.
    for (int i = 0; i < 4; ++i) greyRef.pixels[i] = 0xFF000000u | grey[i] * 0x010101u;
    EXPECT_TRUE(FrameMatches(Decoded(SimplePng(PNG_FORMAT_GRAY, grey, 2, 2)), greyRef, "png_grey"));

    // Palette with a transparent entry (tRNS).
    const uint8_t index[4] = {0, 1, 1, 0};
    // The palette has two RGBA entries: opaque red, and blue with alpha 0. The blue entry must
    // come back as 0x000000FF, keeping its colour under zero alpha.
    const uint8_t palette[8] = {255, 0, 0, 255, 0, 0, 255, 0};
    Surface palRef(2, 2);
    palRef.pixels = {0xFFFF0000u, 0x000000FFu, 0x000000FFu, 0xFFFF0000u};
    EXPECT_TRUE(FrameMatches(Decoded(SimplePng(PNG_FORMAT_RGBA_COLORMAP, index, 2, 2, palette, 2), &alpha), palRef,
                             "png_palette"));
    EXPECT_TRUE(alpha);

    EXPECT_TRUE(FrameMatches(Decoded(Png16(5, 3)), rgb, "png_16bit"));
}

TEST_F(GfxTest, JpegRoundTripsCloselyAndBmpExactly) {
    Surface flat(16, 16, 0xFF4080C0u);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(Gfx_EncodeJpeg(flat, 95, true, jpeg));
    EXPECT_TRUE(FrameMatches(Decoded(jpeg), flat, "jpeg", 3));

    Surface rgb = Pattern(5, 3, false);
    EXPECT_TRUE(FrameMatches(Decoded(Bmp24(5, 3, rgb)), rgb, "bmp24"));
}

TEST_F(GfxTest, TiffDecodesWithAlpha) {
    std::string path = TempPath("image.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    // The row holds two R, G, B, A pixels, opaque red and opaque green 200, expected back as
    // 0xFFFF0000 and 0xFF00C800.
    uint8_t row[8] = {255, 0, 0, 255, 0, 200, 0, 255};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);
    // Named .png on purpose: the bytes decide the format, not the name.
    std::string misnamed = TempPath("image_tif.png");
    std::filesystem::rename(path, misnamed);
    int g = KitGraph_LoadFile(misnamed);
    ASSERT_NE(g, -1);
    Surface px;
    Gfx_CopyGraphPixels(g, px);
    EXPECT_EQ(px.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(px.At(1, 0), 0xFF00C800u);
}

TEST_F(GfxTest, DamagedImagesFailCleanly) {
    Surface rgb = Pattern(5, 3, false);
    std::vector<uint8_t> png = RgbPng(rgb);
    std::vector<uint8_t> jpeg;
    Gfx_EncodeJpeg(rgb, 90, false, jpeg);
    std::vector<uint8_t> bmp = Bmp24(5, 3, rgb);
    std::vector<uint8_t> hugeBmp = bmp;
    hugeBmp[18] = 0xFF;
    hugeBmp[19] = 0xFF;
    hugeBmp[20] = 0xFF;  // width 16 million
    std::vector<uint8_t> shortBmp(bmp.begin(), bmp.end() - 10);
    std::vector<uint8_t> rleBmp = bmp;
    // Byte 30 is the compression field; value 1 selects run-length coding, which is expected to be
    // refused.
    rleBmp[30] = 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"unknown", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"png cut short", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"jpeg cut short", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"bmp too large", hugeBmp},
        {"bmp cut short", shortBmp},
        {"bmp compressed", rleBmp},
        {"tiff header only", {'I', 'I', 42, 0, 8, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KitGraph_CreateFromMemory(c.bytes.data(), c.bytes.size()), -1);
    }
    EXPECT_EQ(KitGraph_CreateFromMemory(nullptr, 10), -1);
    EXPECT_EQ(KitGraph_LoadFile(TempPath("missing.png")), -1);
    // A folder opens as a stream on Linux and once claimed an absurd size.
    std::filesystem::create_directories(TempPath("folder.png"));
    EXPECT_EQ(KitGraph_LoadFile(TempPath("folder.png")), -1);
    // A count of zero shows that none of the failed loads left a handle behind.
    EXPECT_EQ(KitGraph_GetHandleCount(), 0);
}

TEST_F(GfxTest, LoadsGoThroughTheInstalledReader) {
    std::vector<uint8_t> png = RgbPng(Pattern(2, 2, false));
    std::string asked;
    // The reader replaces file access: it records the requested path and returns the in-memory
    // PNG, so the paths below need not exist.
    Gfx_SetFileReader([&](const std::string& path, std::vector<uint8_t>& out) {
        asked = path;
        out = png;
        return true;
    });
    int g = KitGraph_LoadFile("Data/Picture/none.png");
    EXPECT_NE(g, -1);
    EXPECT_EQ(asked, "Data/Picture/none.png");
    // Reloading into an existing handle goes through the same reader and returns 0.
    EXPECT_EQ(KitGraph_ReloadFile("Data/Picture/other.png", g), 0);
    EXPECT_EQ(asked, "Data/Picture/other.png");
}

TEST_F(GfxTest, SavedScreensDecodeBack) {
    KitDraw_Box(0, 0, 4, 8, 0x3366CC, 1);
    std::string jpegPath = TempPath("shot.jpg"), pngPath = TempPath("shot.png");
    ASSERT_EQ(KitScreen_SaveJpeg(0, 0, 8, 8, jpegPath, 95, 1), 0);
    int screen = KitGraph_CreateScreen(8, 8, 0);
    KitGraph_CaptureScreen(0, 0, 8, 8, screen);
    ASSERT_EQ(KitGraph_SavePng(pngPath, screen, 6), 0);
    int fromPng = KitGraph_LoadFile(pngPath);
    Surface png;
    Gfx_CopyGraphPixels(fromPng, png);
    EXPECT_TRUE(FrameMatches(png, Plat_BackBuffer(), "saved_png"));
    int fromJpeg = KitGraph_LoadFile(jpegPath);
    Surface jpeg;
    ASSERT_TRUE(Gfx_CopyGraphPixels(fromJpeg, jpeg));
    // The green channel of a pixel inside the box should come back near the 0x66 of colour
    // 0x3366CC after JPEG, within 6.
    EXPECT_NEAR(static_cast<int>((jpeg.At(1, 4) >> 8) & 255), 0x66, 6);
    EXPECT_EQ(KitScreen_SaveJpeg(0, 0, 8, 8, TempPath("no/such/dir/shot.jpg")), -1);
}

}  // namespace
