/*
 * Draws the chip-image mode of the tile map: pass 0 subtracts the shake offset from the origin,
 * clears every cell's layer progress, rebuilds the window when the scene marked it, and rebuilds
 * the per-row column links when the window's map position or ends change or a script set
 * g_ChipLinksDirty. Each pass then walks only the linked columns of its rows. It draws layers
 * bottom up until it meets a chip whose draw class is above the pass. The progress it records lets
 * passes 1 and 2 resume there, so each layer is drawn once per frame and in layer order.
 */
#include <algorithm>

#include "map/GameMap.h"
#include "map/MapUnits.h"
#include "map/TileMap.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"

// The chip-image road of the tile map: every chip is drawn from an image of its
// own (the screen state's chip-image table: file, x and y offsets, frames
// stacked vertically and the frame time), so chips may be larger than a tile and
// animate at their own pace. The window follows the zoom, capped at 150 columns
// and rows, and each window row keeps a chain of its columns that hold anything
// beyond the empty auto tile.

namespace {

// Largest end minus first of a window axis; a wider axis is recentred on its middle as 75 cells
// either side.
constexpr int CHIP_WINDOW_SPAN = 149;

// Reads an optional per-chip table: an index past its end gives the fallback, e.g. a missing frame
// count reads as 1.
int32_t TableInt(const std::vector<int32_t>& table, size_t i, int32_t fallback) {
    return i < table.size() ? table[i] : fallback;
}

// One axis of the zoomed window: first cell, end and bias, from the zoom
// centre and the drawn size (pixels of the surface).
struct ChipAxis {
    int64_t first = 0, end = 0, bias = 0;
};

// Margins grow as the view zooms out: at zoom 50, a = 2 and b = 6. Example at zoom 100, centre
// 320, surface 640, tile 16, scale 1, lead 0, minBias 1: x0 = 0 - 1 = -1, x1 = 640 / 16 + 3 = 43,
// and 640 - 688 + 32 is not above 0, so no extra column. The result is first -1, end min(148, 43)
// = 43, bias max(1, 1) = 1, making window index first + bias at least 0. The caller keeps zoom
// above 0, as both divisions need.
ChipAxis ChipWindowAxis(int64_t zoom, int64_t centre, int64_t drawnSize, int64_t tile, int64_t scale,
                        int64_t lead, int64_t minBias) {
    const int64_t near = std::min<int64_t>(zoom, 100);
    const int64_t a = 100 / near, b = 300 / near;
    int64_t x0 = ((zoom - 100) * centre / tile) / zoom - a - lead;
    int64_t x1 = ((drawnSize / scale - centre) * 100 / zoom + centre) / tile + b;
    if (drawnSize - tile * zoom * x1 / 100 + 32 > 0) x1 += 1 + a;
    if (x1 - x0 > CHIP_WINDOW_SPAN) {
        const int64_t mid = (x0 + x1) / 2;
        x0 = mid - 75;
        x1 = mid + 75;
    }
    ChipAxis axis;
    axis.first = x0;
    axis.bias = std::max(minBias, -x0);
    axis.end = std::min(x0 + CHIP_WINDOW_SPAN, x1);
    return axis;
}

}  // namespace

// Each image is loaded split into its frame count; handle 0 is the whole image and the rest are
// its frame cells. An empty name, failed load or missing cells leaves chipImages[i] at 0, which
// drawing skips. The size is stored as width x 10000 + height of the first cell, e.g. 32 by 48
// gives 320048.
void Game_TileMap::LoadChipImages() {
    const std::vector<std::string>& names = g_Screen.chipImageNames;
    const size_t n = names.size();
    chipImages.assign(n, 0);
    chipImageCells.assign(n, {});
    if (g_Screen.chipImageSizes.size() < n) g_Screen.chipImageSizes.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (names[i].empty()) continue;
        const int32_t frames = std::max(1, TableInt(g_Screen.chipImageFrameCounts, i, 1));
        if (!Graphic_LoadCached(names[i], 1, frames, 0)) continue;
        const int entry = Graphic_Entry(names[i]);
        if (entry < 0 || static_cast<size_t>(entry) >= g_GraphicHandles.size()) continue;
        const std::vector<int>& handles = g_GraphicHandles[static_cast<size_t>(entry)];
        if (handles.size() < 2) continue;
        chipImages[i] = handles[0];
        chipImageCells[i].assign(handles.begin() + 1, handles.end());
        int w = 0, h = 0;
        KitGraph_GetSize(handles[1], &w, &h);
        g_Screen.chipImageSizes[i] = Map_ClampInt(static_cast<int64_t>(w) * 10000 + h);
    }
}

// A cell counts as content when any layer holds a value outside the empty auto tile's band,
// MAP_EMPTY_CELL up to twice it; negative values count too, so drawing reaches and reports them.
bool Game_TileMap::ChipCellHasContent(int64_t mapX, int64_t mapY) const {
    // Columns know no map edge: outside the map they wrap, looping or not.
    const int64_t mapW = g_Map.GetWidth(), mapH = g_Map.GetHeight();
    const int64_t x = Map_Wrap(mapX, mapW), y = Map_Wrap(mapY, mapH);
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        const int32_t v = CellValue(layer, x, y);
        if (v < MAP_EMPTY_CELL || v >= 2 * MAP_EMPTY_CELL) return true;
    }
    return false;
}

// No window key can equal INT64_MIN, so the next pass 0 always rebuilds the links.
void Game_TileMap::ResetDrawCache() {
    chipLinksColumn = chipLinksRow = INT64_MIN;
    chipLinksEnd[0] = chipLinksEnd[1] = INT64_MIN;
}

// Walking each row right to left leaves every entry pointing at the nearest content column at or
// after it. Example: count 5 with content at 1 and 3 gives 1, 1, 3, 3, 5. Entries below lo and
// rows outside 0..199 are not written.
void Game_TileMap::BuildChipColumnLinks() {
    // Per window row ri and window column ci: the first column from ci on that
    // holds something, or the row's column count.
    const int* win = g_MapViewWindow;
    const int tile = Map_TileSize();
    const int64_t baseCol = originX / tile, baseRow = originY / tile;
    const int lo = std::max(0, win[0] + win[4]);
    const int count = std::clamp(win[2] + win[4], 0, TILEMAP_WINDOW);
    for (int r = win[1]; r <= win[3]; ++r) {
        const int ri = r + win[5];
        if (ri < 0 || ri >= TILEMAP_WINDOW) continue;
        int next = count;
        for (int ci = count - 1; ci >= lo; --ci) {
            if (ChipCellHasContent(baseCol + ci - win[4], baseRow + r)) next = ci;
            chipColumnLinks[static_cast<size_t>(ri * TILEMAP_WINDOW + ci)] = next;
        }
    }
}

void Game_TileMap::DrawChipImageLayers(uint8_t pass, int32_t mapRow) {
    const int32_t zoom = g_Map.viewZoomPercent;
    // ChipWindowAxis divides by the zoom.
    if (zoom <= 0) return;
    const int64_t mapW = g_Map.GetWidth(), mapH = g_Map.GetHeight();
    if (mapW < 1 || mapH < 1) return;
    g_TileMap = this;
    const int tile = Map_TileSize();
    const int scale = Map_ScreenScale();

    // Only the ground pass shifts the origin and clears progress, so passes 1 and 2 share that
    // frame's origin and resume where pass 0 stopped.
    if (pass == 0) {
        originX = Map_ClampInt(static_cast<int64_t>(originX) - g_Map.shakeOffsetX);
        originY = Map_ClampInt(static_cast<int64_t>(originY) - g_Map.shakeOffsetY);
        std::fill(chipLayerProgress.begin(), chipLayerProgress.end(), -1);
    }
    animationStep = g_Map.frameCount / 20;
    KitDraw_SetBlendMode(0, 255);

    int* win = g_MapViewWindow;
    // Rows start 10 cells earlier than columns and get a bias of at least 2.
    if (win[0] == TILEMAP_RECOMPUTE_WINDOW) {
        const ChipAxis cols = ChipWindowAxis(zoom, g_Map.viewCenterX, g_ScreenWidth, tile, scale, 0, 1);
        const ChipAxis rows = ChipWindowAxis(zoom, g_Map.viewCenterY, g_ScreenHeight, tile, scale, 10, 2);
        win[0] = Map_ClampInt(cols.first);
        win[1] = Map_ClampInt(rows.first);
        win[2] = Map_ClampInt(cols.end);
        win[3] = Map_ClampInt(rows.end);
        win[4] = Map_ClampInt(cols.bias);
        win[5] = Map_ClampInt(rows.bias);
    }
    const int64_t baseCol = originX / tile, baseRow = originY / tile;
    const int offX = originX % tile, offY = originY % tile;
    if (pass == 0) {
        const int64_t key[4] = {baseCol + win[0], baseRow + win[1], win[2], win[3]};
        if (g_ChipLinksDirty != 0 || key[0] != chipLinksColumn || key[1] != chipLinksRow ||
            key[2] != chipLinksEnd[0] || key[3] != chipLinksEnd[1]) {
            BuildChipColumnLinks();
            chipLinksColumn = key[0];
            chipLinksRow = key[1];
            chipLinksEnd[0] = key[2];
            chipLinksEnd[1] = key[3];
            g_ChipLinksDirty = 0;
        }
    }

    int64_t firstRow = win[1], lastRow = win[3];
    // Pass 1 draws the single window row of mapRow, r = mapRow - baseRow, as the range r to r + 1.
    if (pass == 1) {
        const int64_t r = static_cast<int64_t>(mapRow) - originY / tile;
        if (r > win[3]) return;
        firstRow = r;
        lastRow = r + 1;
    }
    const int lo = std::max(0, win[0] + win[4]);
    const int count = std::clamp(win[2] + win[4], 0, TILEMAP_WINDOW);
    const size_t images = chipImages.size();

    for (int64_t r = firstRow; r < lastRow; ++r) {
        const int64_t ri = r + win[5];
        // The window index only grows with r, so no later row fits either.
        if (ri < 0 || ri >= TILEMAP_WINDOW) break;
        const int64_t mapRowHere = baseRow + r;
        if (!g_Map.loopY && (mapRowHere < 0 || mapRowHere >= mapH)) continue;
        const int64_t y = Map_Wrap(mapRowHere, mapH);
        const int top = static_cast<int>(r) * tile - offY;
        const int32_t* links = &chipColumnLinks[static_cast<size_t>(ri * TILEMAP_WINDOW)];
        // Following links visits only content columns: start at links[lo], then jump from ci to
        // links[ci + 1] until count.
        for (int ci = lo < count ? links[lo] : count; ci < count; ci = ci + 1 < count ? links[ci + 1] : count) {
            const int c = ci - win[4];
            const int64_t x = Map_Wrap(baseCol + c, mapW);
            const int left = c * tile - offX;
            int32_t& progress = chipLayerProgress[static_cast<size_t>(ri * TILEMAP_WINDOW + ci)];
            // Empty cells and bad images leave progress alone. A chip whose class is above the
            // pass stops the cell here, keeping it and the layers above it for a later pass.
            for (int layer = progress + 1; layer < MAP_LAYERS; ++layer) {
                const int32_t v = CellValue(layer, x, y);
                if (v == MAP_EMPTY_CELL || v == MAP_EMPTY_CELL + 4444) continue;
                if (v < 0) {
                    ReportNegativeTile(v, layer, baseCol + c, mapRowHere);
                    continue;
                }
                // With the header's 100,000, tile 5 gives image 38 and chip 37; auto value 300,012
                // gives T = 3, image 3 and chip 2.
                const int64_t i = v < MAP_EMPTY_CELL ? static_cast<int64_t>(v) + 33 : v / MAP_EMPTY_CELL;
                const int64_t chip = v < MAP_EMPTY_CELL ? static_cast<int64_t>(v) + 32 : v / MAP_EMPTY_CELL - 1;
                if (static_cast<size_t>(i) >= images || chipImages[static_cast<size_t>(i)] == 0) continue;
                if (ClassOf(chip) > pass) break;
                progress = layer;
                const size_t e = static_cast<size_t>(i);
                const int64_t frames = std::max(1, TableInt(g_Screen.chipImageFrameCounts, e, 1));
                const int64_t time = std::max(1, TableInt(g_Screen.chipImageFrameTimes, e, 1));
                // Example: frame time 10, 4 frames, map frame 57 gives 57 / 10 = 5, wrapped to
                // frame 1.
                const int64_t frame = Map_Wrap(g_Map.frameCount / time, frames);
                if (static_cast<size_t>(frame) >= chipImageCells[e].size()) continue;
                const int graph = chipImageCells[e][static_cast<size_t>(frame)];
                const int dx = TableInt(g_Screen.chipImageOffsetX, e, 0);
                const int dy = TableInt(g_Screen.chipImageOffsetY, e, 0);
                DrawChipImage(graph, left, top, dx, dy);
            }
        }
    }
}

// At scale 1 and zoom 100 the image is drawn as is. Otherwise each corner is scaled, then pushed
// from the scaled view centre by (zoom - 100)%; the offsets are added after scaling. Example: zoom
// 200, centre 100, corner 150 gives 200.
void Game_TileMap::DrawChipImage(int graph, int left, int top, int dx, int dy) const {
    const int scale = Map_ScreenScale();
    const int zoom = g_Map.viewZoomPercent;
    if (scale == 1 && zoom == 100) {
        KitDraw_Graph(left + dx, top + dy, graph, 1);
        return;
    }
    int w = 0, h = 0;
    KitGraph_GetSize(graph, &w, &h);
    const double cx = static_cast<double>(g_Map.viewCenterX) * scale;
    const double cy = static_cast<double>(g_Map.viewCenterY) * scale;
    const auto corner = [zoom](double p, double centre) { return p + (p - centre) * (zoom - 100) / 100.0; };
    const double x1 = corner(static_cast<double>(left) * scale + dx, cx);
    const double y1 = corner(static_cast<double>(top) * scale + dy, cy);
    const double x2 = corner(static_cast<double>(left + w) * scale + dx, cx);
    const double y2 = corner(static_cast<double>(top + h) * scale + dy, cy);
    KitDraw_GraphStretchedF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                            static_cast<float>(y2), graph, 1);
}
