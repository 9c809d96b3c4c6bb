/*
 * Keeps all mask state in one static: the screen mask, sized from the back buffer when it is
 * created, and mask images keyed by handle. Decoded images become bitmaps with one byte per pixel,
 * which KitMask_Draw stamps onto the screen mask. Drawing code reads the screen mask row by row
 * through Gfx_MaskRow, which answers only while masking is enabled and a screen mask exists.
 * KitMask_FillScreen and KitMask_Draw fail until KitMask_CreateScreen has run.
 */
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/BackBuffer.h"
#include "platform/graphics/DrawState.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitMask.h"

namespace {

struct MaskBits {
    int w = 0, h = 0;
    std::vector<uint8_t> bits;  // one byte per pixel, 0 or 1
};

struct MaskState {
    bool screenExists = false;
    MaskBits screen;
    std::unordered_map<int, MaskBits> images;
    // Only ever increases, and DeleteAll does not reset it, so a deleted handle is not issued
    // again.
    int nextId = 1;
};

MaskState& Masks() {
    static MaskState state;
    return state;
}

}  // namespace

// Null when masking is off, no screen mask exists or y is out of range; *maskWidth is written only
// on success. The width is the back buffer's at creation, so it may differ from the current
// target's.
const uint8_t* Gfx_MaskRow(int y, int* maskWidth) {
    MaskState& m = Masks();
    if (!Gfx_State().maskEnabled || !m.screenExists || y < 0 || y >= m.screen.h) return nullptr;
    *maskWidth = m.screen.w;
    return m.screen.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(m.screen.w);
}

int KitMask_CreateScreen() {
    MaskState& m = Masks();
    const Surface& back = Plat_BackBuffer();
    m.screen.w = back.width;
    m.screen.h = back.height;
    // All zeros: nothing is blocked. Calling it again replaces any existing bits.
    m.screen.bits.assign(static_cast<size_t>(back.width) * static_cast<size_t>(back.height), 0);
    m.screenExists = true;
    return 0;
}

int KitMask_DeleteScreen() {
    MaskState& m = Masks();
    m.screenExists = false;
    m.screen = MaskBits{};
    return 0;
}

int KitMask_FillScreen(int value) {
    MaskState& m = Masks();
    if (!m.screenExists) return -1;
    std::fill(m.screen.bits.begin(), m.screen.bits.end(), value ? 1 : 0);
    return 0;
}

int KitMask_LoadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!Gfx_ReadFile(path, bytes)) return -1;
    return KitMask_LoadFromMemory(bytes.data(), bytes.size());
}

int KitMask_LoadFromMemory(const void* data, size_t size) {
    Gfx_DecodedImage img;
    if (data == nullptr || !Gfx_DecodeImage(static_cast<const uint8_t*>(data), size, img)) return -1;
    MaskState& m = Masks();
    // Handles are the tag OR'd with the counter, and none are issued once the counter reaches the
    // tag's value.
    if (m.nextId >= GFX_MASK_TAG) return -1;
    MaskBits bits;
    bits.w = img.pixels.width;
    bits.h = img.pixels.height;
    bits.bits.resize(static_cast<size_t>(bits.w) * static_cast<size_t>(bits.h));
    for (int y = 0; y < bits.h; ++y) {
        for (int x = 0; x < bits.w; ++x) {
            uint32_t p = img.pixels.At(x, y);
            // Example: p = 0x80104020 has channels 0x10, 0x40, 0x20, so bright = 64 and the bit is
            // 0, though the alpha of 0x80 (128) counts as opaque.
            uint32_t bright = std::max({(p >> 16) & 255, (p >> 8) & 255, p & 255});
            // An image decoded without alpha treats every pixel as opaque, whatever its top byte
            // holds.
            bool opaque = !img.hasAlpha || (p >> 24) >= 128;
            bits.bits[static_cast<size_t>(y) * bits.w + x] = (opaque && bright >= 128) ? 1 : 0;
        }
    }
    int handle = GFX_MASK_TAG | m.nextId++;
    m.images.emplace(handle, std::move(bits));
    return handle;
}

int KitMask_GetSize(int mask, int* w, int* h) {
    auto& images = Masks().images;
    auto it = images.find(mask);
    if (it == images.end()) return -1;
    if (w) *w = it->second.w;
    if (h) *h = it->second.h;
    return 0;
}

int KitMask_Draw(int x, int y, int mask, int mode) {
    MaskState& m = Masks();
    auto it = m.images.find(mask);
    if (!m.screenExists || it == m.images.end()) return -1;
    const MaskBits& img = it->second;
    // Clipping is done in long long so that x + img.w cannot overflow. Example: x = -5, w = 10
    // gives x0 = 0 and x1 = 5, and the source is read from column tx - x = 5.
    long long x0 = std::max<long long>(0, x), y0 = std::max<long long>(0, y);
    long long x1 = std::min<long long>(m.screen.w, static_cast<long long>(x) + img.w);
    long long y1 = std::min<long long>(m.screen.h, static_cast<long long>(y) + img.h);
    for (long long ty = y0; ty < y1; ++ty) {
        const uint8_t* src = img.bits.data() + static_cast<size_t>(ty - y) * img.w;
        uint8_t* dst = m.screen.bits.data() + static_cast<size_t>(ty) * m.screen.w;
        for (long long tx = x0; tx < x1; ++tx) {
            uint8_t b = src[tx - x];
            // Mode 0 copies zeros too, clearing blocked pixels; any other mode only sets bits.
            if (mode == 0 || b) dst[tx] = b;
        }
    }
    return 0;
}

int KitMask_DeleteAll() {
    // The screen mask is left as it is, and nextId keeps counting.
    Masks().images.clear();
    return 0;
}

int KitMask_SetEnabled(int enabled) {
    // Enabling without a screen mask changes nothing in drawing, since Gfx_MaskRow needs both.
    Gfx_State().maskEnabled = enabled != 0;
    return 0;
}

bool Gfx_DeleteMaskImage(int handle) { return Masks().images.erase(handle) > 0; }
