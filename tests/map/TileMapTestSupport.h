#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "MapTestSupport.h"
#include "map/TileMap.h"
#include "picture/GraphicLoad.h"
#include "platform/BackBuffer.h"
#include "platform/Headless.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"

// A tiny generated map world for the tile-map renderer: 16-pixel tiles on a
// 64 x 48 screen, images written as PNG into the temporary game folder whose
// every pixel tells which tile (or auto-tile cell) and which pixel of it it is:
//   tile n, pixel (lx, ly):              RGB(8n + 7, 16 lx, 16 ly); tile 6 is
//                                        transparent in its left half
//   auto-tile 8 x 8 cell (cc, rr), (px, py): RGB(200 + rr, 10 cc, 100 + 8 py + px)
// The reference below pulls each screen pixel from the map, independent of the
// renderer's push of whole tiles and quarters.

constexpr int kTile = 16;

inline uint32_t TilePixel(int n, int lx, int ly) {
    if (n == 6 && lx < kTile / 2) return 0;
    return 0xFF000000u | static_cast<uint32_t>((8 * n + 7) & 255) << 16 | static_cast<uint32_t>(16 * lx) << 8 |
           static_cast<uint32_t>(16 * ly);
}

inline uint32_t AutoPixel(int cc, int rr, int px, int py) {
    return 0xFF000000u | static_cast<uint32_t>(200 + rr) << 16 | static_cast<uint32_t>(10 * cc) << 8 |
           static_cast<uint32_t>(100 + 8 * py + px);
}

// A tile-set image `columns` x `rows` tiles.
inline Surface TileSetImage(int columns, int rows) {
    Surface s(columns * kTile, rows * kTile, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            s.Set(x, y, TilePixel((y / kTile) * columns + x / kTile, x % kTile, y % kTile));
    return s;
}

// An auto-tile image of w x h pixels, cut in 8 x 8 cells.
inline Surface AutoTileImage(int w, int h) {
    Surface s(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, AutoPixel(x / 8, y / 8, x % 8, y % 8));
    return s;
}

// A w x h map whose every cell is the empty auto tile.
inline MapData TileTestMap(int w, int h) {
    MapData m;
    m.header.width = w;
    m.header.height = h;
    m.events.clear();
    m.InitLayers();
    return m;
}

inline int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int FloorMod(int a, int b) { return a - FloorDiv(a, b) * b; }

// What the reference needs to know of the images and flags.
struct TileRefWorld {
    int tileCells = 16;              // cells of the tile-set image
    int autoFrames = 2;              // frames of auto tile 0 (image 1 of the tile set); 0: absent
    int autoRows = 10;               // 8-pixel cell rows of its image
    std::vector<int32_t> flags;      // by chip index
    std::function<int(int row)> classLimit = [](int) { return 2; };  // highest class drawn per map row
};

inline int RefClass(const TileRefWorld& w, int64_t chip) {
    if (chip < 0 || static_cast<size_t>(chip) >= w.flags.size()) return 0;
    return TileMap_DrawClass(w.flags[static_cast<size_t>(chip)]);
}

// The colour of map pixel (mx, my) in map pixels, composed bottom to top, or
// `background` where nothing opaque lies.
inline uint32_t RefMapPixel(const TileRefWorld& w, int mx, int my, uint32_t background) {
    const int mapW = g_Map.GetWidth(), mapH = g_Map.GetHeight();
    int col = FloorDiv(mx, kTile), row = FloorDiv(my, kTile);
    if (!g_Map.loopX && (col < 0 || col >= mapW)) return background;
    if (!g_Map.loopY && (row < 0 || row >= mapH)) return background;
    const int limit = w.classLimit(row);
    col = FloorMod(col, mapW);
    row = FloorMod(row, mapH);
    const int lx = FloorMod(mx, kTile), ly = FloorMod(my, kTile);
    uint32_t out = background;
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        const auto& cells = g_Map.mapData.layers[static_cast<size_t>(layer)];
        const int32_t v = cells[static_cast<size_t>(col)][static_cast<size_t>(row)];
        if (v < 0) continue;
        uint32_t p = 0;
        if (v < MAP_EMPTY_CELL) {
            if (v >= w.tileCells) continue;
            if (RefClass(w, v + 32) > limit) break;
            p = TilePixel(v, lx, ly);
        } else {
            const int t = v / MAP_EMPTY_CELL;
            if (RefClass(w, t - 1) > limit) break;
            if (t != 2 || w.autoFrames < 1) continue;
            const int q = v % 10000;
            const int right = lx >= 8, bottom = ly >= 8;
            const int place = bottom ? (right ? 1 : 10) : (right ? 100 : 1000);
            const int d = (q / place) % 10;
            const int f = (g_Map.frameCount / 20) % w.autoFrames;
            const int rr = 2 * d + bottom, cc = 2 * f + right;
            if (d > 4 || rr >= w.autoRows) continue;
            p = AutoPixel(cc, rr, lx % 8, ly % 8);
        }
        if ((p >> 24) == 255) out = p;
    }
    return out;
}

// The expected frame of a w x h screen at map origin (ox, oy) in game pixels,
// each game pixel drawn as a scale x scale block.
inline Surface RefFrame(const TileRefWorld& world, int w, int h, int ox, int oy, int scale = 1) {
    Surface s(w, h, 0xFF000000u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, RefMapPixel(world, x / scale + ox, y / scale + oy, 0xFF000000u));
    return s;
}

// Compares whole frames; on a mismatch writes both as PNG and names them.
inline ::testing::AssertionResult SameFrame(const Surface& actual, const Surface& expected, const std::string& name) {
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << name << ": frame size differs";
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            if (actual.At(x, y) == expected.At(x, y)) continue;
            // A folder of this run, so parallel runs never mix their frames.
            const std::filesystem::path dir =
                std::filesystem::temp_directory_path() / ("vorn-tilemap-frames-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            const std::string file = (dir / (name + ".png")).string();
            Plat_WritePng(actual, file);
            Plat_WritePng(expected, (dir / (name + ".expected.png")).string());
            char buf[200];
            std::snprintf(buf, sizeof buf, "%s: pixel (%d, %d) is %08X, expected %08X; frame written to ",
                          name.c_str(), x, y, actual.At(x, y), expected.At(x, y));
            return ::testing::AssertionFailure() << buf << file;
        }
    }
    return ::testing::AssertionSuccess();
}

class TileMapTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        g_TileSize = kTile;
        SetScreen(64, 48, 1);
        ResetGraphics();
        g_TileMapMaskOn = nullptr;
        g_ChipLinksDirty = 0;
    }
    void TearDown() override {
        ResetGraphics();
        MapTest::TearDown();
    }

    static void ResetGraphics() {
        Graphic_ClearCache();
        KitGraph_DeleteAll();
        KitMask_SetEnabled(0);
        KitMask_DeleteScreen();
        KitScreen_SetDrawTarget(-2);
        KitDraw_SetBlendMode(0, 255);
        KitDraw_SetBright(255, 255, 255);
        KitDraw_SetSampleMode(0);
    }

    static void SetScreen(int w, int h, int scale) {
        g_ScreenScale = scale;
        g_ScreenWidth = w * scale;
        g_ScreenHeight = h * scale;
        Plat_ResizeBackBuffer(w * scale, h * scale);
    }

    void PutImage(const std::string& name, const Surface& s) {
        std::string png;
        ASSERT_TRUE(Plat_EncodePng(s, png));
        dir.Write(name, png);
    }

    // A 5 x 4 map: layer 0 tiles (x + 5y) mod 16, the rest as the test fills it.
    static MapData SmallMap() {
        MapData m = TileTestMap(5, 4);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 4; ++y) m.layers[0][static_cast<size_t>(x)][static_cast<size_t>(y)] = (x + 5 * y) % 16;
        return m;
    }

    // Installs the map with the standard images (tiles.png 8 x 2 tiles,
    // auto.png with two frames) unless the test wrote its own first.
    void Install(const MapData& m, const std::vector<std::pair<int, int32_t>>& flags = {}, int loop = 0) {
        if (!std::filesystem::exists(dir.Path() + "/tiles.png")) PutImage("tiles.png", TileSetImage(8, 2));
        if (!std::filesystem::exists(dir.Path() + "/auto.png")) PutImage("auto.png", AutoTileImage(32, 80));
        TileSetData ts = TileSet(flags);
        ts.imageFiles[0] = "tiles.png";
        ts.imageFiles[1] = "auto.png";
        world.flags = ts.chipFlags;
        ASSERT_TRUE(MapTest::Install(m, {ts}, loop));
    }

    // One frame as the scene draws it: the origin from the display position,
    // the window recomputed, pass 0, pass 1 for the given map rows, pass 2.
    void Draw(Game_TileMap& tm, const std::vector<int>& middleRows = {}, bool upper = true) {
        Plat_ResizeBackBuffer(g_ScreenWidth, g_ScreenHeight);
        g_MapViewWindow[0] = TILEMAP_RECOMPUTE_WINDOW;
        tm.originX = g_Map.displayX / 4;
        tm.originY = g_Map.displayY / 4;
        tm.DrawLayers(0, -1);
        for (int row : middleRows) tm.DrawLayers(1, row);
        if (upper) tm.DrawLayers(2, -1);
    }

    // How many reports in the error log hold the text.
    static int ReportsHolding(const std::string& text) {
        std::ifstream in("Game_ErrorLog.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string log = ss.str();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    TileRefWorld world;
};
