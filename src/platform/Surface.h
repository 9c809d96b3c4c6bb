#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A 32-bit drawing surface: pixels are 0xAARRGGBB words, rows top to bottom,
// `stride` words apart. The back buffer, off-screen draw targets and loaded
// images are all Surfaces.
struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;  // in pixels
    std::vector<uint32_t> pixels;

    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0xFF000000u)
        : width(w), height(h), stride(w), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
    const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
    uint32_t At(int x, int y) const { return Row(y)[x]; }
    void Set(int x, int y, uint32_t argb) { Row(y)[x] = argb; }
};
