#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Surface.h"

// The graph table behind the image handles. A graph is a rectangle of a shared
// pixel store: a loaded or created image owns the whole store, a derived graph
// shows a sub-rectangle of its parent's store and keeps the store alive on its
// own, so deleting the parent never frees pixels a cell still shows, and a reload
// that writes new pixels into the store is seen by every cell.

struct Gfx_Pixels {
    Surface surface;
    bool hasAlpha = false;
    // The file had an alpha channel but every pixel was opaque, so the image
    // draws as opaque (the same pixels, without the per-pixel blend). Pixels
    // written into it later bring the file's flag back.
    bool opaqueByScan = false;

    Gfx_Pixels() = default;
    Gfx_Pixels(const Gfx_Pixels&) = delete;
    Gfx_Pixels& operator=(const Gfx_Pixels&) = delete;
    ~Gfx_Pixels();
    // Brings the total of image memory up to date after `surface` was replaced.
    void Recount();
    // Counts the store as w x h pixels from now on, before they are made
    // (a movie's picture, made on its decoder's thread), so that the budget
    // sees them from the store's first frame.
    void CountAhead(int w, int h);

private:
    int64_t counted_ = 0;  // bytes of `surface` (or of what it will hold) in the total
    int64_t ahead_ = 0;    // bytes counted before the pixels are made
};

// Decoded and created images share one memory budget (VORN_IMAGE_MEMORY_MB,
// 1 GiB unless set): Gfx_ImageSizeOk refuses an image that would take the
// pixels held by all image stores past it, before anything is allocated.
int64_t Gfx_LiveImageBytes();
int64_t Gfx_ImageBudget();
// Replaces the budget from the settings (tests); 0 goes back to the setting.
void Gfx_SetImageBudget(int64_t bytes);

// Loaded pixels: the store's alpha flag, cleared when every pixel is opaque.
void Gfx_SetLoadedAlpha(Gfx_Pixels& store, bool fileHasAlpha);
// Call before writing pixels into a store other than by drawing into a screen.
void Gfx_PixelsWillChange(Gfx_Pixels& store);

struct Gfx_Graph {
    std::shared_ptr<Gfx_Pixels> store;
    int x = 0, y = 0, w = 0, h = 0;  // the rectangle shown, inside the store when it was made
    bool isScreen = false;           // may be a draw target
};

// Handles of graphs carry this tag in their high bits, so that a number given to
// KitHandle_Delete can be told apart from the handles of other kinds.
constexpr int GFX_GRAPH_TAG = 0x10000000;
constexpr int GFX_SOFT_TAG = 0x20000000;
constexpr int GFX_MASK_TAG = 0x30000000;
constexpr int GFX_TAG_MASK = 0x70000000;

// Adds a graph and returns its new handle (-1 when the id space is used up).
int Gfx_AddGraph(Gfx_Graph graph);
// The graph behind a handle, nullptr for -1, a deleted or a foreign handle.
Gfx_Graph* Gfx_FindGraph(int handle);
bool Gfx_RemoveGraph(int handle);
void Gfx_RemoveAllGraphs();
int Gfx_GraphCount();

// Loads a file's bytes through the installed reader (by default the local file system).
bool Gfx_ReadFile(const std::string& path, std::vector<uint8_t>& out);

// Writable view of a graph's pixels clipped to its store (the store may have
// shrunk under the rectangle after a reload of another size).
struct Gfx_View {
    uint32_t* pixels = nullptr;
    int stride = 0;  // in pixels
    int w = 0, h = 0;
    bool hasAlpha = false;
    bool Empty() const { return w <= 0 || h <= 0; }
    uint32_t* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(stride); }
};
Gfx_View Gfx_ViewOf(Gfx_Graph& graph);
Gfx_View Gfx_ViewOfSurface(Surface& surface, bool hasAlpha);

// Deleting the handles of the other kinds this folder owns.
bool Gfx_DeleteMaskImage(int handle);
bool Gfx_DeleteSoftImage(int handle);

// Destination positions beyond this distance draw nothing (keeps int arithmetic safe).
constexpr long long GFX_LIMIT = 1LL << 28;
