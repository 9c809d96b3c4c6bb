/*
 * Drawing helpers for the demo game's painted images: packing and shading 0xAARRGGBB colours, a
 * position hash for speckles that repeat from build to build, clipped rectangle and ellipse fills,
 * copying one surface onto another, and saving a surface as a PNG. Each pixel write is
 * bounds-checked, directly or through FillRect, so shapes may hang off the surface.
 */
#include "demo/DemoPaint.h"

#include <algorithm>
#include <filesystem>

#include "platform/PngWrite.h"

namespace demo {

uint32_t Rgb(int r, int g, int b, int a) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    // Each channel is clamped to 0..255 before packing, e.g. Rgb(300, -5, 16) gives 0xFFFF0010.
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Alpha stays as it was; Rgb clamps the shifted channels, e.g. Shade(0xFF10F000, 32) gives
// 0xFF30FF20.
uint32_t Shade(uint32_t colour, int amount) {
    const int a = static_cast<int>(colour >> 24);
    const int r = static_cast<int>((colour >> 16) & 0xFF) + amount;
    const int g = static_cast<int>((colour >> 8) & 0xFF) + amount;
    const int b = static_cast<int>(colour & 0xFF) + amount;
    return Rgb(r, g, b, a);
}

uint32_t Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps, so the result depends only on x, y and seed.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

void FillRect(Surface& s, int x, int y, int w, int h, uint32_t colour) {
    // A zero or negative width or height leaves an empty range, so nothing is drawn.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(s.width, x + w), y1 = std::min(s.height, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) s.Set(xx, yy, colour);
}

void FrameRect(Surface& s, int x, int y, int w, int h, uint32_t colour) {
    FillRect(s, x, y, w, 1, colour);
    FillRect(s, x, y + h - 1, w, 1, colour);
    FillRect(s, x, y, 1, h, colour);
    FillRect(s, x + w - 1, y, 1, h, colour);
}

void FillEllipse(Surface& s, int cx, int cy, int rx, int ry, uint32_t colour) {
    if (rx <= 0 || ry <= 0) return;
    for (int yy = cy - ry; yy <= cy + ry; ++yy) {
        for (int xx = cx - rx; xx <= cx + rx; ++xx) {
            // 64-bit because the products overflow int for larger radii: rx = ry = 300 gives 300^4
            // = 8.1e9.
            const int64_t dx = xx - cx, dy = yy - cy;
            // Inside when dx²/rx² + dy²/ry² <= 1, kept in integers.
            if (dx * dx * ry * ry + dy * dy * rx * rx <= int64_t{rx} * rx * ry * ry && xx >= 0 && yy >= 0 &&
                xx < s.width && yy < s.height)
                s.Set(xx, yy, colour);
        }
    }
}

void Speckle(Surface& s, int x, int y, int w, int h, uint32_t colour, int every, int seed) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            if (Hash(xx, yy, seed) % static_cast<uint32_t>(std::max(1, every)) == 0) FillRect(s, xx, yy, 1, 1, colour);
}

void Blit(Surface& to, const Surface& from, int x, int y) {
    for (int yy = 0; yy < from.height; ++yy)
        for (int xx = 0; xx < from.width; ++xx) {
            const uint32_t c = from.At(xx, yy);
            // Only fully clear pixels are skipped; any other alpha replaces the target pixel
            // without blending.
            if ((c >> 24) != 0) FillRect(to, x + xx, y + yy, 1, 1, c);
        }
}

bool SavePng(const Surface& s, const std::string& folder, const std::string& relative, std::string* error) {
    const std::filesystem::path path = std::filesystem::path(folder) / relative;
    std::error_code ec;
    // The error code is not checked, so the result comes only from Plat_WritePng.
    std::filesystem::create_directories(path.parent_path(), ec);
    return Plat_WritePng(s, path.string(), error);
}

}  // namespace demo
