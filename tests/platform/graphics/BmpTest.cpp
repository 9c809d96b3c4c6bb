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

// A bitmap made from its header fields alone: every pixel byte 0, a two-entry
// palette for the palette depths, bit-field masks after a 40-byte header.
// `cut` bytes are taken off the end, so a decoder that reads past the rows it
// was given touches memory outside the buffer.
std::vector<uint8_t> HeaderBmp(int32_t w, int32_t h, uint32_t bpp, uint32_t compression, size_t cut = 0) {
    const bool fields = compression == 3 || compression == 6;
    const uint32_t paletteCount = bpp <= 8 ? 2 : 0;
    const uint32_t offset = 14 + 40 + (fields ? 16 : 0) + paletteCount * 4;
    const uint64_t rowBytes = (static_cast<uint64_t>(w < 0 ? 0 : w) * bpp + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(h < 0 ? -int64_t{h} : h);
    // Dimensions past what any image may have get no pixel bytes at all.
    const uint64_t pixelBytes = rowBytes * rows > (uint64_t{1} << 24) ? 0 : rowBytes * rows;
    std::vector<uint8_t> b(offset + pixelBytes, 0);
    auto put16 = [&](size_t at, uint32_t v) { b[at] = v & 255; b[at + 1] = (v >> 8) & 255; };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    b[0] = 'B';
    b[1] = 'M';
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    put16(26, 1);
    put16(28, bpp);
    put32(30, compression);
    put32(46, paletteCount);
    if (fields) {
        const bool wide = bpp == 32;
        put32(54, wide ? 0xFF0000 : 0xF800);
        put32(58, wide ? 0xFF00 : 0x07E0);
        put32(62, wide ? 0xFF : 0x1F);
        put32(66, compression == 6 && wide ? 0xFF000000 : 0);
    }
    for (uint32_t i = 0; i < paletteCount; ++i) put32(14 + 40 + i * 4, i ? 0xFFFFFF : 0);
    b.resize(b.size() - std::min(cut, b.size()));
    return b;
}

TEST(BmpDecode, EveryDepthAndCompressionIsReadInBoundsOrRefused) {
    // Plain pixels at every depth; bit fields only where the format defines
    // them (16 and 32 bits); run-length and embedded JPEG/PNG are not read.
    for (uint32_t bpp : {1u, 4u, 8u, 16u, 24u, 32u}) {
        for (uint32_t compression = 0; compression <= 6; ++compression) {
            const bool readable =
                compression == 0 || ((compression == 3 || compression == 6) && (bpp == 16 || bpp == 32));
            for (size_t cut : {size_t{0}, size_t{1}}) {
                for (int32_t h : {5, -5}) {
                    SCOPED_TRACE(testing::Message() << bpp << " bits, compression " << compression << ", height " << h
                                                    << ", " << cut << " bytes short");
                    const std::vector<uint8_t> bytes = HeaderBmp(7, h, bpp, compression, cut);
                    Gfx_DecodedImage img;
                    const bool ok = Gfx_DecodeBmp(bytes.data(), bytes.size(), img);
                    EXPECT_EQ(ok, readable && cut == 0);
                    if (ok) {
                        EXPECT_EQ(img.pixels.width, 7);
                        EXPECT_EQ(img.pixels.height, 5);
                    }
                }
            }
        }
    }
}

TEST(BmpDecode, DimensionsOutsideTheLimitsAreRefused) {
    struct Case {
        int32_t w, h;
        bool ok;
    } cases[] = {
        {1, 1, true},         {32768, 1, true},       {1, -32768, true},   {32769, 1, false},
        {1, 32769, false},    {0, 5, false},          {5, 0, false},       {-5, 5, false},
        {INT32_MIN, 1, false}, {1, INT32_MIN, false}, {INT32_MAX, INT32_MAX, false},
        {8192, 8193, false},  // past the pixel count, within each side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const std::vector<uint8_t> bytes = HeaderBmp(c.w, c.h, 24, 0);
        Gfx_DecodedImage img;
        EXPECT_EQ(Gfx_DecodeBmp(bytes.data(), bytes.size(), img), c.ok);
    }
    // A header that claims more rows than the file holds is refused.
    std::vector<uint8_t> tall = HeaderBmp(4, 4, 32, 0);
    tall[22] = 200;
    Gfx_DecodedImage img;
    EXPECT_FALSE(Gfx_DecodeBmp(tall.data(), tall.size(), img));
}

}  // namespace
