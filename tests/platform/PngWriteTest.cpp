/*
 * Checks the PNG writer against libpng's own simplified reader. A small Surface is encoded,
 * decoded back and compared pixel by pixel, including partial and zero alpha. It is then written
 * to a file, to a folder that does not exist, and from an empty surface.
 */
#include "platform/PngWrite.h"

#include "data/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

namespace {

// Decodes with libpng's simplified reader into 0xAARRGGBB words.
bool DecodePng(const std::string& data, Surface& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.data(), data.size())) return false;
    img.format = PNG_FORMAT_BGRA;  // little-endian bytes of 0xAARRGGBB
    out = Surface(static_cast<int>(img.width), static_cast<int>(img.height));
    // A row stride of 0 lets libpng use the packed width, so out must already hold width times
    // height words.
    return png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

}  // namespace

TEST(PngWrite, RoundTripsColoursAndAlpha) {
    Surface s(3, 2);
    // 0x80102030 has half alpha and 0x00000000 none, so any change made to colour or alpha on the
    // way through shows up in the comparison.
    const uint32_t px[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80102030u, 0x00000000u, 0xFFFFFFFFu};
    for (int i = 0; i < 6; ++i) s.Set(i % 3, i / 3, px[i]);
    std::string data;
    ASSERT_TRUE(Plat_EncodePng(s, data));
    Surface back;
    ASSERT_TRUE(DecodePng(data, back));
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.At(i % 3, i / 3), px[i]) << i;
}

TEST(PngWrite, WritesFileAndRefusesBadTargets) {
    TempDir temp;
    const std::filesystem::path dir = temp.Path();
    Surface s(4, 4, 0xFF336699u);
    const std::string path = (dir / "frame.png").string();
    std::string error;
    ASSERT_TRUE(Plat_WritePng(s, path, &error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 8u);
    // A write that succeeded leaves no ".tmp" file beside its result.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    EXPECT_FALSE(Plat_WritePng(s, (dir / "no/such/folder/x.png").string(), &error));
    EXPECT_FALSE(error.empty());
    Surface empty;
    // An empty surface is refused even when the target path is good.
    EXPECT_FALSE(Plat_WritePng(empty, path, &error));
}
