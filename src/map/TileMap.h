#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/MapData.h"

// The tile-map renderer of the map scene: draws the three tile layers of g_Map
// in three passes per frame (ground, one map row at a time among the
// characters, above everything), plain tiles cut from the tile-set image and
// animated auto tiles composed from four half-tile quarters. A second road, the
// chip-image mode (screen state), draws every chip from an image of its own.
//
// Tile values: 0..99,999 a tile number n (chip index n + 32); 100,000 x T + q an
// auto-tile cell (T = 1 the empty auto tile, T = 2..32 auto tile image T - 2,
// chip index T - 1; the four decimal digits of q pick the block 0..4 of each
// quarter); below 0 no tile (reported once per tile map, skipped).

constexpr int TILEMAP_AUTO_TILES = 31;
constexpr int TILEMAP_WINDOW = 200;  // the window's cells per row and column
constexpr int32_t TILEMAP_RECOMPUTE_WINDOW = -99999;

// Draw class of a chip from its tile flags: 2 above the characters (0x10), 1
// between them by map row (0x100), else 0 on the ground.
uint8_t TileMap_DrawClass(int32_t flags);

class Game_TileMap {
public:
    // Loads the current map's images (through BuildTileFlags).
    Game_TileMap();
    Game_TileMap(const Game_TileMap&) = delete;
    Game_TileMap& operator=(const Game_TileMap&) = delete;
    Game_TileMap(Game_TileMap&&) noexcept = default;
    Game_TileMap& operator=(Game_TileMap&&) noexcept = default;
    // Releases memory only: the images belong to the graphic cache.
    ~Game_TileMap() = default;

    // Reloads the images, then sets the draw class of every chip index of the
    // map's tileFlags.
    void BuildTileFlags();
    // The tile-set and auto-tile images (chip-image mode 0) or the chip images
    // (mode 1) of the current map; nothing for other modes.
    void LoadTileImages();
    // Pass 0 the ground, pass 1 the one map row `mapRow` among the characters,
    // pass 2 what is left. Each layer of a cell is drawn once per frame, in the
    // pass of its draw class.
    void DrawLayers(uint8_t pass, int32_t mapRow);
    // The same in the chip-image mode (called by DrawLayers).
    void DrawChipImageLayers(uint8_t pass, int32_t mapRow);
    // The interpreter's auto-tile questions about half-tile (x, y) of a layer:
    // kind 0 block digits, 1 current frame, 2 frames, 3 handle position of the
    // quarter, 4 cycle in map frames, 5 `value`; other kinds come back.
    int32_t QueryTile(int32_t kind, int32_t value, int32_t x, int32_t y, int32_t layer, bool byPiece) const;
    // Forgets the chip-image column links; the next pass 0 rebuilds them.
    void ResetDrawCache();

    const std::array<std::vector<std::vector<int32_t>>, MAP_LAYERS>* layers = nullptr;
    std::string tileSetImage;
    std::array<std::string, TILEMAP_AUTO_TILES> autoTileImages;
    int32_t tileSetEntry = -1;
    std::array<int32_t, TILEMAP_AUTO_TILES> autoTileEntries{};
    std::array<int32_t, TILEMAP_AUTO_TILES> autoTileFrames{};
    std::vector<uint8_t> drawClass;
    std::array<uint8_t, TILEMAP_AUTO_TILES> autoTilePresent{};
    int32_t animationStep = 0;
    std::vector<int32_t> layerProgress;
    std::vector<int32_t> chipLayerProgress;
    std::vector<int32_t> chipColumnLinks;
    std::vector<int32_t> chipImages;
    std::vector<std::vector<int32_t>> chipImageCells;
    int32_t originX = 0, originY = 0;

    // Set once a negative tile value was reported, so a map shows it once.
    bool negativeTileReported = false;
    // The window (top-left map cell, column and row end) the column links were built for.
    int64_t chipLinksColumn = INT64_MIN, chipLinksRow = INT64_MIN;
    int64_t chipLinksEnd[2] = {INT64_MIN, INT64_MIN};

private:
    void LoadTileSetImages();
    void LoadChipImages();
    void ReportNegativeTile(int32_t value, int layer, int64_t column, int64_t row);
    // Draws one tile, quarter or chip image rectangle at game pixels (left, top).
    void DrawRect(int graph, int left, int top, int w, int h) const;
    void DrawAutoTile(int k, int32_t q, int left, int top) const;
    // Draws a chip image at the tile (left, top) shifted by (dx, dy) drawn pixels.
    void DrawChipImage(int graph, int left, int top, int dx, int dy) const;
    void BuildChipColumnLinks();
    bool ChipCellHasContent(int64_t mapX, int64_t mapY) const;
    int32_t CellValue(int layer, int64_t x, int64_t y) const;
    uint8_t ClassOf(int64_t chip) const;
};

// The tile map that drew last (null before the first draw); the interpreter's
// tile queries go through it.
extern Game_TileMap*& g_TileMap;
// The visible window of the frame: first column, first row, column end, row
// end, column bias, row bias. The scene sets the first column to
// TILEMAP_RECOMPUTE_WINDOW before pass 0 of every frame.
extern int (&g_MapViewWindow)[6];
// Set when a script changed map chips in the chip-image mode: the next pass 0
// rebuilds the column links and clears it.
extern uint8_t g_ChipLinksDirty;
// The same request under the name the map-chip commands use.
extern uint8_t& g_TileCacheReset;
// Installed by the screen-mask owner: nonzero once the mask screen exists.
// Without it the tile layers never touch the kit's mask switch.
extern int (*g_TileMapMaskOn)();

// Whether a character standing on half tile (x, y) shows its lower half
// translucent because of the tiles under its feet: the first layer from the
// top where both cells (x, y + 1) and (x + 1, y + 1) have tile flag 0x40
// decides. An index past the flag table reads its last entry; an empty table
// makes nothing translucent.
bool TileMap_LowerHalfOnTranslucentTiles(int32_t x, int32_t y);
