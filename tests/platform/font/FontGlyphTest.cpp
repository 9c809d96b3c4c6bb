#include "platform/font/FontGlyph.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Each pixel takes the strongest coverage within the round pen, pixel by pixel.
std::vector<uint8_t> DilateByHand(const std::vector<uint8_t>& plane, int w, int h, int radius) {
    std::vector<uint8_t> out(plane.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h || dx * dx + dy * dy > radius * radius + radius)
                        continue;
                    out[y * w + x] = std::max(out[y * w + x], plane[yy * w + xx]);
                }
    return out;
}

}  // namespace

TEST(FontGlyph, DilationIsARoundPen) {
    std::mt19937 rng(7);
    for (int radius = 0; radius <= 9; ++radius) {
        SCOPED_TRACE(radius);
        const int w = 23, h = 17;
        std::vector<uint8_t> plane(w * h, 0);
        for (auto& v : plane) v = rng() % 9 == 0 ? static_cast<uint8_t>(rng()) : 0;
        EXPECT_EQ(FontGlyph_Dilate(plane, w, h, radius), DilateByHand(plane, w, h, radius));
    }
    // One lit pixel grows into the pen's own shape: radius 1 is the 3 x 3 square,
    // radius 2 leaves out the corners.
    std::vector<uint8_t> dot(25, 0);
    dot[12] = 255;
    std::vector<uint8_t> two = FontGlyph_Dilate(dot, 5, 5, 2);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 255);
    EXPECT_EQ(two[10], 255);
    std::vector<uint8_t> one = FontGlyph_Dilate(dot, 5, 5, 1);
    EXPECT_EQ(one[6], 255);
    EXPECT_EQ(one[1], 0);
}
