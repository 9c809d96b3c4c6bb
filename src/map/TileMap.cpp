/*
 * Draws the map's tile layers through Game_TileMap. The constructor and BuildTileFlags load the
 * tile-set and auto-tile images into the graphic cache, and derive a draw class per chip from
 * g_Map.tileFlags. DrawLayers walks a window of cells around the origin and draws each cell's
 * layers in order until one has a class above the current pass. layerProgress remembers, per
 * window cell, the last layer drawn, so pass 0 (cleared each time it runs) and the per-row pass-1
 * calls continue where the other stopped. DrawRect applies the screen scale and zoom, DrawAutoTile
 * assembles auto-tiles from quarter pieces, and QueryTile reports that same arithmetic for one
 * cell.
 */
#include "map/TileMap.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "catalog/MessageCatalog.h"
#include "map/GameMap.h"
#include "map/MapUnits.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/Format.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"

// The scene keeps the drawing tile map and the window in the system record;
// these are the names the renderer and the interpreter use for them.
Game_TileMap*& g_TileMap = g_System.tileMap;
int (&g_MapViewWindow)[6] = g_System.tileView;
uint8_t g_ChipLinksDirty = 0;
// These are two names for one flag, so a write through either is seen by both.
uint8_t& g_TileCacheReset = g_ChipLinksDirty;
// While this is null, DrawLayers leaves the mask as it is.
int (*g_TileMapMaskOn)() = nullptr;

namespace {

constexpr int32_t AUTO_TILE_LIMIT = 3300000;  // values from here on name no auto-tile image

// The block digit (0..9) of quarter 0..3 (top-left, top-right, bottom-left,
// bottom-right) of a quarter code.
int QuarterDigit(int32_t q, int quarter) {
    // For example, q = 1234 gives 1 for quarter 0 and 4 for quarter 3. A negative q gives the
    // absolute value of the digit.
    static constexpr int32_t kPlace[4] = {1000, 100, 10, 1};
    const int32_t digit = (q / kPlace[quarter & 3]) % 10;
    return digit < 0 ? -digit : digit;
}

// NaN fails the first test and becomes INT_MIN. Values at or above INT_MAX become INT_MAX.
int ClampToInt(double v) {
    if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// A corner coordinate p (drawn pixels) moved away from the zoom centre.
double ZoomCorner(double p, double centre, int zoom) { return p + (p - centre) * (zoom - 100) / 100.0; }

// A tile image of the wrong size: drawing goes on with what it holds.
void ReportImageSize(std::string line1) {
    Err_Report(true, std::move(line1), Msg_Translate("このままでは強制終了の可能性があります。"),
               Msg_Translate("「タイルセット設定」で適切なタイル用ファイルを選択してください"));
}

}  // namespace

// Flag 0x10 wins over 0x100, so a chip with both gets class 2. DrawLayers draws a layer only in a
// pass at least equal to its class.
uint8_t TileMap_DrawClass(int32_t flags) {
    if ((flags & 0x10) != 0) return 2;
    if ((flags & 0x100) != 0) return 1;
    return 0;
}

// layers points into g_Map's map data, so the tile map always reads the current map. The progress
// tables start at -1, meaning no layer drawn yet.
Game_TileMap::Game_TileMap()
    : layers(&g_Map.mapData.layers),
      layerProgress(TILEMAP_WINDOW * TILEMAP_WINDOW, -1),
      chipLayerProgress(TILEMAP_WINDOW * TILEMAP_WINDOW, -1),
      chipColumnLinks(TILEMAP_WINDOW * TILEMAP_WINDOW, 0) {
    autoTileEntries.fill(-1);
    // drawClass is sized first, and BuildTileFlags then resizes and fills it after loading the
    // images, which may grow tileFlags.
    drawClass.assign(g_Map.tileFlags.size(), 0);
    BuildTileFlags();
    originX = originY = 0;
    animationStep = 0;
}

void Game_TileMap::BuildTileFlags() {
    LoadTileImages();
    const std::vector<int32_t>& flags = g_Map.tileFlags;
    drawClass.resize(flags.size(), 0);
    for (size_t i = 0; i < flags.size(); ++i) drawClass[i] = TileMap_DrawClass(flags[i]);
}

void Game_TileMap::LoadTileImages() {
    // The screen state keeps the chip-image mode under its system-variable name.
    const int32_t mode = g_Screen.mapExpansionOnZoomOut;
    // Any mode other than 0 or 1 loads nothing.
    if (mode == 0) LoadTileSetImages();
    else if (mode == 1) LoadChipImages();
}

void Game_TileMap::LoadTileSetImages() {
    const int tile = Map_TileSize();
    // The name is copied so that DrawLayers can notice when g_Map.baseChipImage changes and
    // rebuild.
    tileSetImage = g_Map.baseChipImage;
    std::copy_n(g_Map.autoTileImages.begin(), TILEMAP_AUTO_TILES, autoTileImages.begin());

    // A tile set without an image draws no tiles (not those of the one before).
    tileSetEntry = -1;
    if (!tileSetImage.empty()) {
        if (Graphic_LoadCached(tileSetImage, tile, tile, 1)) {
            tileSetEntry = Graphic_Entry(tileSetImage);
            int w = 0, h = 0;
            if (tileSetEntry >= 0 && KitGraph_GetSize(Graphic_Handle(tileSetEntry, 0), &w, &h) == 0) {
                // A width other than 8 tiles is reported, but the image is still used.
                if (w != 8 * tile) {
                    ReportImageSize(Fmt_Format(
                        Msg_Translate("基本タイルセットの横サイズが%dピクセルになっていません！ => 横%dピクセル"), 8 * tile, w));
                }
                // The flag table is grown to 32 entries plus 8 per tile-set row, since chip v
                // reads flag v + 32 in DrawLayers. With tile 16 and a height of 256 there are 16
                // rows, so 160 entries.
                const size_t needed = 32 + 8 * static_cast<size_t>(h / tile);
                if (g_Map.tileFlags.size() < needed) g_Map.tileFlags.resize(needed, 0);
            }
        }
    }

    for (int k = 0; k < TILEMAP_AUTO_TILES; ++k) {
        const size_t i = static_cast<size_t>(k);
        const std::string& name = autoTileImages[i];
        autoTilePresent[i] = 0;
        // Auto-tiles are cut into half-tile cells, the quarter pieces that DrawAutoTile picks by
        // handle.
        if (name.empty() || !Graphic_LoadCached(name, tile / 2, tile / 2, 1)) continue;
        const int entry = Graphic_Entry(name);
        int w = 0, h = 0;
        if (entry < 0 || KitGraph_GetSize(Graphic_Handle(entry, 0), &w, &h) != 0) continue;
        autoTileEntries[i] = entry;
        // Each frame is one tile wide, so a 96-pixel-wide image at tile 16 has 6 frames.
        autoTileFrames[i] = w / tile;
        if (w < tile || h < 5 * tile) {
            ReportImageSize(Fmt_Format(
                Msg_Translate("オートタイル「%s」が既定値より小さいサイズです！ => 横%d x 縦%dピクセル(既定 %d x %d)"),
                name.c_str(), w, h, tile, 5 * tile));
        }
        // An image narrower than one tile has no frame to show.
        autoTilePresent[i] = autoTileFrames[i] >= 1 ? 1 : 0;
    }
}

// A missing layer table, or an out-of-range layer, column or row, reads as MAP_EMPTY_CELL.
int32_t Game_TileMap::CellValue(int layer, int64_t x, int64_t y) const {
    if (layers == nullptr || layer < 0 || layer >= MAP_LAYERS) return MAP_EMPTY_CELL;
    const auto& columns = (*layers)[static_cast<size_t>(layer)];
    if (x < 0 || static_cast<size_t>(x) >= columns.size()) return MAP_EMPTY_CELL;
    const auto& column = columns[static_cast<size_t>(x)];
    if (y < 0 || static_cast<size_t>(y) >= column.size()) return MAP_EMPTY_CELL;
    return column[static_cast<size_t>(y)];
}

uint8_t Game_TileMap::ClassOf(int64_t chip) const {
    // Chips past the flag table (tile-set images wider than 8 tiles) lie on the ground.
    if (chip < 0 || static_cast<size_t>(chip) >= drawClass.size()) return 0;
    return drawClass[static_cast<size_t>(chip)];
}

void Game_TileMap::ReportNegativeTile(int32_t value, int layer, int64_t column, int64_t row) {
    // The cell is skipped; the map goes on being drawn.
    if (negativeTileReported) return;
    // Only the first negative value in this tile map's life is reported. The layer is shown
    // counted from 1, with the unwrapped column and row clamped for the message.
    negativeTileReported = true;
    Err_Report(true, Msg_Translate("【エラー】"),
               Msg_Translate(
                   "存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください"),
               Fmt_Format(Msg_Translate("　=>　タイルID %d 　座標(レイヤー%d X:%d Y:%d)"), value, layer + 1,
                          Map_ClampInt(column), Map_ClampInt(row)));
}

void Game_TileMap::DrawRect(int graph, int left, int top, int w, int h) const {
    // At scale 1 and zoom 100 the graph is drawn at its own size. Otherwise each corner is scaled
    // and pushed away from the view centre. At scale 1, zoom 200 and centre x 160, left 100
    // becomes 100 + (100 - 160) = 40.
    const int scale = Map_ScreenScale();
    const int zoom = g_Map.viewZoomPercent;
    if (scale == 1 && zoom == 100) {
        KitDraw_Graph(left, top, graph, 1);
        return;
    }
    const double cx = static_cast<double>(g_Map.viewCenterX) * scale;
    const double cy = static_cast<double>(g_Map.viewCenterY) * scale;
    const double x1 = ZoomCorner(static_cast<double>(left) * scale, cx, zoom);
    const double y1 = ZoomCorner(static_cast<double>(top) * scale, cy, zoom);
    const double x2 = ZoomCorner(static_cast<double>(left + w) * scale, cx, zoom);
    const double y2 = ZoomCorner(static_cast<double>(top + h) * scale, cy, zoom);
    // With smooth drawing on, the bottom edge gains half a scaled and zoomed pixel.
    if (g_Screen.smoothMap == 1) {
        KitDraw_GraphStretchedF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                static_cast<float>(y2 + 0.5 * scale * zoom / 100.0), graph, 1);
    } else {
        KitDraw_GraphStretched(ClampToInt(x1), ClampToInt(y1), ClampToInt(x2), ClampToInt(y2), graph, 1);
    }
}

void Game_TileMap::DrawAutoTile(int k, int32_t q, int left, int top) const {
    const size_t i = static_cast<size_t>(k);
    const int32_t frames = autoTileFrames[i];
    const int32_t entry = autoTileEntries[i];
    if (frames < 1 || entry < 0 || static_cast<size_t>(entry) >= g_GraphicHandles.size()) return;
    const std::vector<int>& handles = g_GraphicHandles[static_cast<size_t>(entry)];
    const int half = Map_TileSize() / 2;
    const int64_t f = animationStep % frames;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int right = quarter & 1, bottom = quarter >> 1;
        const int64_t d = QuarterDigit(q, quarter);
        if (d > 4) continue;  // no such block
        // The handle for block d (0..4), half-row bottom, frame f and half-column right is 1 + (2d
        // + bottom) * 2 * frames + 2f + right. With 3 frames, d = 2, the bottom-right quarter and
        // f = 1, that is 1 + 30 + 2 + 1 = 34.
        const int64_t handle = 1 + (2 * d + bottom) * 2 * frames + 2 * f + right;
        if (handle < 1 || static_cast<size_t>(handle) >= handles.size()) continue;  // image too small for it
        DrawRect(handles[static_cast<size_t>(handle)], left + right * half, top + bottom * half, half, half);
    }
}

void Game_TileMap::DrawLayers(uint8_t pass, int32_t mapRow) {
    if (g_TileMapMaskOn != nullptr && g_TileMapMaskOn() != 0) {
        // mapMask -1 or 0 disables the mask and 1 enables it. Other values, or a hook reporting 0,
        // leave it unchanged.
        if (g_Screen.mapMask == -1 || g_Screen.mapMask == 0) KitMask_SetEnabled(0);
        else if (g_Screen.mapMask == 1) KitMask_SetEnabled(1);
    }
    // The zoom divides the window arithmetic of both roads: nothing to show at 0 or below.
    if (g_Map.viewZoomPercent <= 0) return;
    if (g_Screen.mapExpansionOnZoomOut != 0) {
        DrawChipImageLayers(pass, mapRow);
        return;
    }
    // A changed tile-set name reloads the images and rebuilds the classes before anything is
    // drawn.
    if (tileSetImage != g_Map.baseChipImage) BuildTileFlags();

    const int64_t mapW = g_Map.GetWidth(), mapH = g_Map.GetHeight();
    if (mapW < 1 || mapH < 1) return;
    g_TileMap = this;
    const int tile = Map_TileSize();
    const std::vector<int>* tileHandles = nullptr;
    if (tileSetEntry >= 0 && static_cast<size_t>(tileSetEntry) < g_GraphicHandles.size())
        tileHandles = &g_GraphicHandles[static_cast<size_t>(tileSetEntry)];
    // cellCount is the number of tile cells in the tile-set handles, not counting handle 0. A
    // value at or past it is skipped.
    const int64_t cellCount = tileHandles != nullptr ? static_cast<int64_t>(tileHandles->size()) - 1 : 0;

    const int64_t heightPx = tile * mapH;
    // Pass 0 wraps originY into 0..heightPx - 1, subtracts the shake from both origins and clears
    // layerProgress. Later passes only reduce originY modulo the map height in pixels.
    if (pass == 0) {
        int64_t oy = originY;
        if (oy < 0) oy += heightPx;
        oy %= heightPx;
        originX = Map_ClampInt(static_cast<int64_t>(originX) - g_Map.shakeOffsetX);
        originY = Map_ClampInt(oy - g_Map.shakeOffsetY);
        std::fill(layerProgress.begin(), layerProgress.end(), -1);
    } else {
        originY = static_cast<int32_t>(originY % heightPx);
    }
    // Auto-tiles advance one frame every 20 map frames.
    animationStep = g_Map.frameCount / 20;
    KitDraw_SetBlendMode(0, 255);
    g_Screen.extendedWindow = 0;

    int* win = g_MapViewWindow;
    // The window is computed only when marked: columns and rows start at -1, with biases 1 and 2
    // into the progress grid. For tile 16 and a 320-pixel width, end gives 20 + 0 + 1 = 21, and
    // since 320 - 336 + 32 = 16 > 0 one more is added, giving 22.
    if (win[0] == TILEMAP_RECOMPUTE_WINDOW) {
        const int scale = Map_ScreenScale();
        const auto end = [tile](int size) {
            int e = size / tile + (size % tile > 0 ? 1 : 0) + 1;
            if (size - e * tile + 32 > 0) ++e;  // less than 32 spare pixels past the edge
            return e;
        };
        win[0] = -1;
        win[1] = -1;
        win[2] = end(g_ScreenWidth / scale);
        win[3] = end(g_ScreenHeight / scale);
        win[4] = 1;
        win[5] = 2;
    }
    const int firstCol = win[0], colEnd = win[2], rowEnd = win[3], colBias = win[4], rowBias = win[5];
    int firstRow = win[1], lastRow = rowEnd;  // rows firstRow .. lastRow - 1

    const int64_t baseCol = originX / tile, baseRow = originY / tile;
    const int offX = originX % tile, offY = originY % tile;
    // Pass 1 draws only the window row holding map row mapRow, allowing for a negative origin. It
    // returns when that row lies past the window or off a map that does not loop vertically.
    if (pass == 1) {
        int64_t adj = originY;
        if (originY < 0 && static_cast<int64_t>(originY) + g_Map.shakeOffsetY < 0) adj += heightPx;
        const int64_t r = static_cast<int64_t>(mapRow) - adj / tile;
        if (r > rowEnd) return;
        if (!g_Map.loopY && (baseRow + r < 0 || baseRow + r >= mapH)) return;
        if (r < std::numeric_limits<int>::min() / 2) return;
        firstRow = static_cast<int>(r);
        lastRow = firstRow + 1;
    }

    for (int r = firstRow; r < lastRow; ++r) {
        // Rows that leave the progress grid end the loop, while columns outside it are only
        // skipped.
        if (r + rowBias < 0 || r + rowBias >= TILEMAP_WINDOW) break;
        const int64_t mapRowHere = baseRow + r;
        if (pass != 1 && !g_Map.loopY && (mapRowHere < 0 || mapRowHere >= mapH)) continue;
        const int64_t y = Map_Wrap(mapRowHere, mapH);
        const int top = r * tile - offY;
        for (int c = firstCol; c < colEnd; ++c) {
            if (c + colBias < 0 || c + colBias >= TILEMAP_WINDOW) continue;
            const int64_t mapCol = baseCol + c;
            if (!g_Map.loopX && (mapCol < 0 || mapCol >= mapW)) continue;
            const int64_t x = Map_Wrap(mapCol, mapW);
            const int left = c * tile - offX;
            int32_t& progress = layerProgress[static_cast<size_t>((r + rowBias) * TILEMAP_WINDOW + c + colBias)];
            // Layers resume after the last one drawn for this cell. A layer whose class is above
            // the pass stops the cell, so a later pass starts there.
            for (int layer = progress + 1; layer < MAP_LAYERS; ++layer) {
                const int32_t v = CellValue(layer, x, y);
                if (v < 0) {
                    ReportNegativeTile(v, layer, mapCol, mapRowHere);
                    continue;
                }
                if (v < MAP_EMPTY_CELL) {
                    // For a plain chip, v indexes the tile set: its image is handle v + 1 and its
                    // flag is entry v + 32.
                    if (v >= cellCount) continue;
                    if (ClassOf(static_cast<int64_t>(v) + 32) > pass) break;
                    progress = layer;
                    DrawRect((*tileHandles)[static_cast<size_t>(v) + 1], left, top, tile, tile);
                    continue;
                }
                // Values of MAP_EMPTY_CELL and above are auto-tiles. t picks auto-tile t - 2 with
                // flag t - 1, t = 1 draws nothing, and the last four digits are the quarter code.
                const int32_t t = v / MAP_EMPTY_CELL;
                if (ClassOf(t - 1) > pass) break;
                if (v >= AUTO_TILE_LIMIT || t == 1 || autoTilePresent[static_cast<size_t>(t - 2)] == 0) continue;
                progress = layer;
                DrawAutoTile(t - 2, v % 10000, left, top);
            }
        }
    }
}

int32_t Game_TileMap::QueryTile(int32_t kind, int32_t value, int32_t x, int32_t y, int32_t layer, bool byPiece) const {
    const int64_t mapW = g_Map.GetWidth(), mapH = g_Map.GetHeight();
    int32_t v = 0;
    int quarter = 0;
    if (mapW >= 1 && mapH >= 1) {
        // The half-tile position wraps like the chip lookup that found the cell.
        const int64_t hx = Map_Wrap(x, 2 * mapW), hy = Map_Wrap(y, 2 * mapH);
        v = CellValue(layer, hx / 2, hy / 2);
        quarter = static_cast<int>(hx % 2 + 2 * (hy % 2));
    }
    const int32_t t = v / MAP_EMPTY_CELL;
    const int32_t frames = t >= 2 && t - 2 < TILEMAP_AUTO_TILES ? autoTileFrames[static_cast<size_t>(t - 2)] : 0;
    const int32_t q = v % 10000;
    // Kind 0 gives the block digit + 1, or the whole quarter code + 1111. Kind 1 gives the current
    // frame counted from 1, kind 2 the frame count, and kind 3 the handle DrawAutoTile would use
    // (-1 when not by piece). Kind 4 gives frames times 20, kind 5 returns value, and any other
    // kind returns itself.
    switch (kind) {
    case 0:
        if (byPiece) return QuarterDigit(q, quarter) + 1;
        return q + 1111;
    case 1:
        return animationStep % std::max(1, frames) + 1;
    case 2:
        return frames;
    case 3: {
        if (!byPiece) return -1;
        const int64_t d = QuarterDigit(q, quarter), right = quarter & 1, bottom = quarter >> 1;
        const int64_t f = frames >= 1 ? animationStep % frames : 0;
        return Map_ClampInt(1 + (2 * d + bottom) * 2 * frames + 2 * f + right);
    }
    case 4:
        return Map_ClampInt(static_cast<int64_t>(frames) * 20);
    case 5:
        return value;
    default:
        return kind;
    }
}

bool TileMap_LowerHalfOnTranslucentTiles(int32_t x, int32_t y) {
    const std::vector<int32_t>& flags = g_Map.tileFlags;
    if (flags.empty()) return false;
    // A chip outside the flag table uses the last flag.
    const auto flagOf = [&flags](int32_t chip) {
        if (chip < 0 || static_cast<size_t>(chip) >= flags.size()) return flags.back();
        return flags[static_cast<size_t>(chip)];
    };
    const int32_t below = Map_ClampInt(static_cast<int64_t>(y) + 1);
    const int32_t nextX = Map_ClampInt(static_cast<int64_t>(x) + 1);
    // The function is true when, on any layer, the chips directly below (x, y) and below its right
    // neighbour both carry flag 0x40. The coordinates are clamped so the +1 cannot overflow.
    for (int layer = MAP_LAYERS - 1; layer >= 0; --layer) {
        if ((flagOf(g_Map.GetChipIndex(x, below, layer)) & 0x40) != 0 &&
            (flagOf(g_Map.GetChipIndex(nextX, below, layer)) & 0x40) != 0)
            return true;
    }
    return false;
}
