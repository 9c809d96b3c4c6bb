/*
 * Makes and manages graph handles. Decoded bytes, blank or screen surfaces and pixel copies each
 * get a fresh Gfx_Pixels store through AddWhole, while derived cells share their parent's store
 * and differ only in their rectangle. Reload overwrites the shared store, so every cell sees the
 * new pixels. KitHandle_Delete sends each handle to its owner by its tag bits and moves the draw
 * target back to the back buffer (-2) when that graph goes. Capture and PNG saving read and write
 * pixels through views of a graph's rectangle.
 */
#include <algorithm>
#include <cstring>

#include "platform/PngWrite.h"
#include "platform/audio/KitSound.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/DrawState.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitGraph.h"

namespace {

// Empty until Gfx_SetOtherHandleDeleter installs one; while empty, KitHandle_Delete answers -1 for
// handles with unknown tags.
std::function<int(int)>& OtherDeleter() {
    static std::function<int(int)> deleter;
    return deleter;
}

// The new graph's rectangle covers the whole surface. The surface is moved into the store before
// Recount and the alpha setting run. `loaded` picks Gfx_SetLoadedAlpha for decoded files; other
// images keep the flag exactly as given.
int AddWhole(Surface pixels, bool hasAlpha, bool isScreen, bool loaded = false) {
    Gfx_Graph g;
    g.store = std::make_shared<Gfx_Pixels>();
    g.w = pixels.width;
    g.h = pixels.height;
    g.store->surface = std::move(pixels);
    g.store->Recount();
    if (loaded)
        Gfx_SetLoadedAlpha(*g.store, hasAlpha);
    else
        g.store->hasAlpha = hasAlpha;
    g.isScreen = isScreen;
    return Gfx_AddGraph(std::move(g));
}

// Null data fails here, before the decoder runs.
bool Decode(const void* data, size_t size, Gfx_DecodedImage& img) {
    return data && Gfx_DecodeImage(static_cast<const uint8_t*>(data), size, img);
}

// Puts new pixels under a graph: the store shared with its cells is overwritten,
// so every cell shows them. The graph's own rectangle follows the new size.
int Reload(int graph, Gfx_DecodedImage& img) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    g->store->surface = std::move(img.pixels);
    g->store->Recount();
    // A screen keeps the flag as given: it decides how drawing into it blends.
    if (g->isScreen) {
        g->store->hasAlpha = img.hasAlpha;
        g->store->opaqueByScan = false;
    } else {
        Gfx_SetLoadedAlpha(*g->store, img.hasAlpha);
    }
    // The origin is reset, so a handle that was a derived cell now covers the whole new image;
    // other cells keep their own rectangles over the store.
    g->x = g->y = 0;
    g->w = g->store->surface.width;
    g->h = g->store->surface.height;
    return 0;
}

}  // namespace

int KitGraph_LoadFile(const std::string& path, int) {
    std::vector<uint8_t> bytes;
    Gfx_DecodedImage img;
    if (!Gfx_ReadFile(path, bytes)) return -1;
    // A movie opens as a graph whose pixels the movie player writes.
    if (!Decode(bytes.data(), bytes.size(), img)) return Plat_MovieOpen(std::move(bytes));
    return AddWhole(std::move(img.pixels), img.hasAlpha, false, true);
}

int KitGraph_CreateFromMemory(const void* data, size_t size, const void*, size_t, int, int) {
    Gfx_DecodedImage img;
    if (!Decode(data, size, img))
        return data ? Plat_MovieOpen(static_cast<const uint8_t*>(data), size) : -1;
    return AddWhole(std::move(img.pixels), img.hasAlpha, false, true);
}

int KitGraph_ReloadFile(const std::string& path, int graph, int) {
    // The handle is checked before the file is read, so a bad handle costs no read.
    if (!Gfx_FindGraph(graph)) return -1;
    std::vector<uint8_t> bytes;
    Gfx_DecodedImage img;
    // Reload runs only after a successful decode, so on any failure the graph keeps its old
    // pixels.
    if (!Gfx_ReadFile(path, bytes) || !Decode(bytes.data(), bytes.size(), img)) return -1;
    return Reload(graph, img);
}

int KitGraph_ReloadFromMemory(const void* data, size_t size, int graph, const void*, size_t, int, int) {
    if (!Gfx_FindGraph(graph)) return -1;
    Gfx_DecodedImage img;
    if (!Decode(data, size, img)) return -1;
    return Reload(graph, img);
}

int KitGraph_Create(int w, int h, int) {
    // The size is checked against the side, pixel and memory limits before any allocation.
    if (!Gfx_ImageSizeOk(w, h)) return -1;
    return AddWhole(Surface(w, h), false, false);
}

int KitGraph_CreateScreen(int w, int h, int alpha) {
    if (!Gfx_ImageSizeOk(w, h)) return -1;
    // Alpha screens start as 0 (fully transparent); the others start as 0xFF000000 (opaque black).
    return AddWhole(Surface(w, h, alpha ? 0u : 0xFF000000u), alpha != 0, true);
}

int KitGraph_CreateFromPixels(const Surface& pixels, bool hasAlpha) {
    if (!Gfx_ImageSizeOk(pixels.width, pixels.height)) return -1;
    Surface copy(pixels.width, pixels.height, 0);
    // The rows are copied through Row, so the source may have any stride.
    for (int y = 0; y < pixels.height; ++y) std::copy_n(pixels.Row(y), pixels.width, copy.Row(y));
    return AddWhole(std::move(copy), hasAlpha, false);
}

int KitGraph_Derive(int x, int y, int w, int h, int src) {
    Gfx_Graph* parent = Gfx_FindGraph(src);
    // The bound is written as x > parent->w - w so that x + w cannot overflow. For example, with a
    // parent 100 wide, x = 90 and w = 20: 90 > 80, so the call answers -1.
    if (!parent || w < 1 || h < 1 || x < 0 || y < 0 || x > parent->w - w || y > parent->h - h) return -1;
    Gfx_Graph cell;
    cell.store = parent->store;
    // Offsets add up, so a cell is always placed in store coordinates: a cell at (5, 5) of a
    // parent that sits at (10, 0) starts at (15, 5).
    cell.x = parent->x + x;
    cell.y = parent->y + y;
    cell.w = w;
    cell.h = h;
    cell.isScreen = parent->isScreen;
    return Gfx_AddGraph(std::move(cell));
}

int KitGraph_GetSize(int graph, int* w, int* h) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    if (w) *w = g->w;
    if (h) *h = g->h;
    return 0;
}

int KitGraph_GetHandleCount() { return Gfx_GraphCount(); }

int KitGraph_DeleteAll(int) {
    Gfx_RemoveAllGraphs();
    // -2 is the back buffer.
    if (Gfx_State().drawTarget != -2) Gfx_State().drawTarget = -2;
    return 0;
}

void Gfx_SetOtherHandleDeleter(std::function<int(int)> deleter) { OtherDeleter() = std::move(deleter); }

int KitHandle_Delete(int handle, int) {
    // 0 and -1 succeed without any lookup.
    if (handle == 0 || handle == -1) return 0;
    switch (handle & GFX_TAG_MASK) {
    case GFX_GRAPH_TAG:
        if (!Gfx_RemoveGraph(handle)) return -1;
        // Drawing into a deleted screen would write nowhere; fall back to the back buffer.
        if (Gfx_State().drawTarget == handle) Gfx_State().drawTarget = -2;
        return 0;
    case GFX_SOFT_TAG: return Gfx_DeleteSoftImage(handle) ? 0 : -1;
    case GFX_MASK_TAG: return Gfx_DeleteMaskImage(handle) ? 0 : -1;
    case KITSOUND_HANDLE_TAG: return KitSound_Delete(handle);
    default: return OtherDeleter() ? OtherDeleter()(handle) : -1;
    }
}

bool Gfx_CopyGraphPixels(int graph, Surface& out) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return false;
    Gfx_View v = Gfx_ViewOf(*g);
    // out is replaced by a packed copy of the graph's rectangle only.
    out = Surface(v.w, v.h, 0);
    for (int y = 0; y < v.h; ++y) std::copy_n(v.Row(y), v.w, out.Row(y));
    return true;
}

// Copies the clipped rectangle of the draw target into dst at (0, 0).
bool Gfx_CopyFromTarget(int x1, int y1, int x2, int y2, Gfx_View dst) {
    Gfx_View src = Gfx_TargetView();
    if (src.Empty() || dst.Empty()) return false;
    // The corners may come in any order and are clamped to the target. For x1 = 50 and x2 = -10 on
    // a target 40 wide, sx0 = 0 and sx1 = 40. The width and height are then capped by dst.
    int sx0 = std::clamp(std::min(x1, x2), 0, src.w), sy0 = std::clamp(std::min(y1, y2), 0, src.h);
    int sx1 = std::clamp(std::max(x1, x2), 0, src.w), sy1 = std::clamp(std::max(y1, y2), 0, src.h);
    int w = std::min(sx1 - sx0, dst.w), h = std::min(sy1 - sy0, dst.h);
    // A target without alpha hands over opaque pixels.
    uint32_t fill = src.hasAlpha ? 0u : 0xFF000000u;
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = src.Row(sy0 + y) + sx0;
        uint32_t* d = dst.Row(y);
        // When source and destination rows are the same memory, the row is skipped; memmove covers
        // any other overlap.
        if (s == d) continue;
        std::memmove(d, s, static_cast<size_t>(w) * 4);
        if (fill)
            for (int x = 0; x < w; ++x) d[x] |= fill;
    }
    return true;
}

int KitGraph_CaptureScreen(int x1, int y1, int x2, int y2, int graph, int) {
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g) return -1;
    // The store is told before its pixels are written by the copy.
    Gfx_PixelsWillChange(*g->store);
    return Gfx_CopyFromTarget(x1, y1, x2, y2, Gfx_ViewOf(*g)) ? 0 : -1;
}

// The level is always 6 where it is asked for, which is what the writer uses.
int KitGraph_SavePng(const std::string& path, int graph, int) {
    Surface pixels;
    Gfx_Graph* g = Gfx_FindGraph(graph);
    if (!g || !Gfx_CopyGraphPixels(graph, pixels)) return -1;
    // A store without alpha gets its alpha bytes forced to 255, so the file is opaque whatever
    // those bytes held.
    if (!g->store->hasAlpha)
        for (uint32_t& p : pixels.pixels) p |= 0xFF000000u;
    return Plat_WritePng(pixels, path) ? 0 : -1;
}
