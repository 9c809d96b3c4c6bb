#include "GfxTestSupport.h"

namespace {

// A small bitmap writer for the test: 3 x 2 pixels in the given layout.
struct BmpLayout {
    const char* name;
    int bpp;
    bool topDown;
    uint32_t compression;        // 0 plain, 3 bit fields
    uint32_t masks[4];           // R G B A for bit fields
};

const uint32_t kColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};

std::vector<uint8_t> WriteBmp(const BmpLayout& layout, const uint32_t* alpha = nullptr) {
    const int w = 3, h = 2;
    const bool fields = layout.compression == 3;
    const uint32_t infoSize = fields ? 56 : 40;
    const uint32_t paletteCount = layout.bpp <= 8 ? 6 : 0;
    const uint32_t rowBytes = (w * layout.bpp + 31) / 32 * 4;
    const uint32_t offset = 14 + infoSize + paletteCount * 4;
    std::vector<uint8_t> b(offset + rowBytes * h, 0);
    auto put16 = [&](size_t at, uint32_t v) { b[at] = v & 255; b[at + 1] = (v >> 8) & 255; };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, offset);
    put32(14, infoSize);
    put32(18, w);
    put32(22, static_cast<uint32_t>(layout.topDown ? -h : h));
    put16(26, 1);
    put16(28, layout.bpp);
    put32(30, layout.compression);
    put32(46, paletteCount);
    if (fields)
        for (int i = 0; i < 4; ++i) put32(54 + i * 4, layout.masks[i]);
    for (uint32_t i = 0; i < paletteCount; ++i) put32(14 + infoSize + i * 4, kColours[i] & 0xFFFFFF);
    for (int y = 0; y < h; ++y) {
        int fileRow = layout.topDown ? y : h - 1 - y;
        uint8_t* row = b.data() + offset + static_cast<size_t>(fileRow) * rowBytes;
        for (int x = 0; x < w; ++x) {
            int i = y * w + x;
            uint32_t c = kColours[i];
            uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, bl = c & 255, a = alpha ? alpha[i] : 255;
            if (layout.bpp <= 8) {
                int bit = x * layout.bpp;
                row[bit / 8] |= static_cast<uint8_t>(i << (8 - layout.bpp - bit % 8));
            } else if (layout.bpp == 16) {
                put16(static_cast<size_t>(row - b.data()) + x * 2, ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3));
            } else if (layout.bpp == 24) {
                row[x * 3] = bl;
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = r;
            } else if (fields) {
                // Masks R 0x0000FF00, G 0x00FF0000, B 0xFF000000, A 0x000000FF: a shuffled layout.
                put32(static_cast<size_t>(row - b.data()) + x * 4, (r << 8) | (g << 16) | (bl << 24) | a);
            } else {
                put32(static_cast<size_t>(row - b.data()) + x * 4, (r << 16) | (g << 8) | bl);
            }
        }
    }
    return b;
}

TEST_F(GfxTest, BmpLayoutsDecodeToTheSamePixels) {
    const BmpLayout layouts[] = {
        {"4-bit palette", 4, false, 0, {}},
        {"8-bit palette top-down", 8, true, 0, {}},
        {"24-bit", 24, false, 0, {}},
        {"32-bit plain", 32, true, 0, {}},
        {"32-bit bit fields", 32, false, 3, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}},
    };
    Surface expected(3, 2);
    for (int i = 0; i < 6; ++i) expected.pixels[i] = kColours[i];
    for (const BmpLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<uint8_t> bytes = WriteBmp(layout);
        int g = KitGraph_CreateFromMemory(bytes.data(), bytes.size());
        ASSERT_NE(g, -1);
        Surface px;
        Gfx_CopyGraphPixels(g, px);
        EXPECT_TRUE(FrameMatches(px, expected, std::string("bmp_") + std::to_string(layout.bpp)));
    }
    // 16-bit 5-5-5 keeps five bits a channel.
    std::vector<uint8_t> bytes = WriteBmp({"16-bit", 16, false, 0, {}});
    int g = KitGraph_CreateFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(g, -1);
    Surface px;
    Gfx_CopyGraphPixels(g, px);
    EXPECT_TRUE(FrameMatches(px, expected, "bmp_16", 8));
}

TEST_F(GfxTest, BmpAlphaFieldGivesTransparency) {
    const uint32_t alpha[6] = {0, 64, 128, 255, 255, 255};
    std::vector<uint8_t> bytes =
        WriteBmp({"alpha", 32, false, 3, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}}, alpha);
    Gfx_DecodedImage img;
    ASSERT_TRUE(Gfx_DecodeImage(bytes.data(), bytes.size(), img));
    EXPECT_TRUE(img.hasAlpha);
    EXPECT_EQ(img.pixels.At(0, 0) >> 24, 0u);
    EXPECT_EQ(img.pixels.At(1, 0) >> 24, 64u);
    // A palette index past the palette is refused rather than read out of bounds.
    std::vector<uint8_t> pal = WriteBmp({"8-bit", 8, false, 0, {}});
    pal[14 + 40 + 6 * 4 + 0] = 200;  // first stored row, first pixel
    EXPECT_EQ(KitGraph_CreateFromMemory(pal.data(), pal.size()), -1);
}

}  // namespace
