/*
 * Keeps off-screen pixel surfaces in one process-wide table keyed by integer handles, and copies
 * rectangles of the current draw target into them or into JPEG files. KitSoftImage_Create
 * registers a new surface. Capture, graph creation and deletion look the handle up, and an unknown
 * handle gives -1. Both screenshot entry points share ShootJpeg, which clips the rectangle to the
 * target, copies it into a temporary surface and encodes it before the bytes are written.
 */
#include <algorithm>
#include <unordered_map>

#include "platform/graphics/DrawState.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"

namespace {

// The counter only rises, so a handle that was erased is never handed out again.
struct SoftImages {
    std::unordered_map<int, Surface> images;
    int nextId = 1;
};

SoftImages& Soft() {
    static SoftImages soft;
    return soft;
}

// The pointer stays valid until that entry is erased or the table is cleared, because rehashing an
// unordered_map does not move its elements.
Surface* FindSoft(int handle) {
    auto it = Soft().images.find(handle);
    return it == Soft().images.end() ? nullptr : &it->second;
}

}  // namespace

int KitSoftImage_Create(int w, int h) {
    SoftImages& s = Soft();
    // Once the counter reaches GFX_SOFT_TAG, creation is refused, so the counter never grows to
    // that value.
    if (!Gfx_ImageSizeOk(w, h) || s.nextId >= GFX_SOFT_TAG) return -1;
    int handle = GFX_SOFT_TAG | s.nextId++;
    s.images.emplace(handle, Surface(w, h));
    return handle;
}

int KitSoftImage_CaptureScreen(int x1, int y1, int x2, int y2, int soft) {
    Surface* image = FindSoft(soft);
    if (!image) return -1;
    return Gfx_CopyFromTarget(x1, y1, x2, y2, Gfx_ViewOfSurface(*image, false)) ? 0 : -1;
}

int KitSoftImage_Delete(int soft) { return Gfx_DeleteSoftImage(soft) ? 0 : -1; }

int KitSoftImage_DeleteAll() {
    Soft().images.clear();
    return 0;
}

bool Gfx_DeleteSoftImage(int handle) { return Soft().images.erase(handle) > 0; }

int KitGraph_CreateFromSoftImage(int soft) {
    Surface* image = FindSoft(soft);
    if (!image) return -1;
    return KitGraph_CreateFromPixels(*image, false);
}

namespace {
bool ShootJpeg(int x1, int y1, int x2, int y2, int quality, int sampling, std::vector<uint8_t>& bytes) {
    Gfx_View target = Gfx_TargetView();
    // The corners may come in either order. For example, x1 = -10 and x2 = 50 on a target 40 wide
    // gives clamp(50) - clamp(-10) = 40 - 0 = 40.
    int w = std::clamp(std::max(x1, x2), 0, target.w) - std::clamp(std::min(x1, x2), 0, target.w);
    int h = std::clamp(std::max(y1, y2), 0, target.h) - std::clamp(std::min(y1, y2), 0, target.h);
    if (w <= 0 || h <= 0) return false;
    Surface shot(w, h);
    return Gfx_CopyFromTarget(x1, y1, x2, y2, Gfx_ViewOfSurface(shot, false)) &&
           Gfx_EncodeJpeg(shot, quality, sampling == 1, bytes);
}
}  // namespace

int KitScreen_SaveJpegBelow(int x1, int y1, int x2, int y2, const std::string& base, const std::string& name,
                            int quality, int sampling) {
    std::vector<uint8_t> bytes;
    // Because && binds tighter than ?:, the result is 0 only when both the shot and the write
    // succeed.
    return ShootJpeg(x1, y1, x2, y2, quality, sampling, bytes) && Gfx_WriteFileBelow(base, name, bytes) ? 0 : -1;
}

int KitScreen_SaveJpeg(int x1, int y1, int x2, int y2, const std::string& path, int quality, int sampling) {
    std::vector<uint8_t> bytes;
    return ShootJpeg(x1, y1, x2, y2, quality, sampling, bytes) && Gfx_WriteFile(path, bytes) ? 0 : -1;
}
