#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gamedata/DataFolders.h"
#include "map/GameMap.h"
#include "map/TileMap.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

// Frames per second of the map's tile layers: a 640 x 480 view of a 3-layer
// 100 x 100 map with 32-pixel tiles, animated auto tiles on the middle layer and
// upper-class tiles on the top, drawn headless into the back buffer as the scene
// draws it (pass 0, one pass 1 per visible row, pass 2). Baseline: one opaque
// 640 x 480 image drawn over the whole back buffer. MapDrawWorld::betweenRows is where character sprites go
// once they are drawn here too.

namespace {

constexpr int kTile = 32;

struct MapDrawWorld {
    std::string root;
    // Called for every visible map row between the tile rows (characters).
    std::function<void(int mapRow)> betweenRows;

    MapDrawWorld() {
        root = (std::filesystem::temp_directory_path() / ("vorn_bench_map_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(root);
        Surface tiles(8 * kTile, 8 * kTile);
        for (int y = 0; y < tiles.height; ++y)
            for (int x = 0; x < tiles.width; ++x)
                tiles.Set(x, y, 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 3) << 8 | static_cast<uint32_t>(y));
        Plat_WritePng(tiles, root + "/tiles.png");
        Surface autoTile(3 * kTile, 5 * kTile);
        for (int y = 0; y < autoTile.height; ++y)
            for (int x = 0; x < autoTile.width; ++x)
                autoTile.Set(x, y, (x + y) % 5 == 0 ? 0 : 0xFF000000u | static_cast<uint32_t>(x * 2) << 16 | 0x40u);
        Plat_WritePng(autoTile, root + "/auto.png");

        g_DataRoot = root + "/";
        g_TileSize = kTile;
        g_ScreenScale = 1;
        g_ScreenWidth = 640;
        g_ScreenHeight = 480;
        g_Screen = Game_Screen();
        g_System = Game_System();
        g_Map = Game_Map();
        g_Map.mapData.header.width = 100;
        g_Map.mapData.header.height = 100;
        g_Map.mapData.InitLayers();
        for (int x = 0; x < 100; ++x) {
            for (int y = 0; y < 100; ++y) {
                g_Map.mapData.layers[0][x][y] = (x * 3 + y) % 40;
                g_Map.mapData.layers[1][x][y] = (x + y) % 3 == 0 ? 200000 + ((x * 7 + y) % 5) * 1111 : 100000;
                g_Map.mapData.layers[2][x][y] = (x * y) % 7 == 0 ? 50 + (x % 8) : 100000;
            }
        }
        g_Map.baseChipImage = "tiles.png";
        g_Map.autoTileImages[0] = "auto.png";
        g_Map.tileFlags.assign(96, 0);
        for (int c = 82; c < 90; ++c) g_Map.tileFlags[c] = 0x10;  // tiles 50..57 above the characters
        g_Map.tileFlags[40] = 0x100;
        Plat_ResizeBackBuffer(640, 480);
    }
    ~MapDrawWorld() {
        Graphic_ClearCache();
        g_Map = Game_Map();
        g_DataRoot.clear();
        std::filesystem::remove_all(root);
    }

    void DrawFrame(Game_TileMap& tm, int frame) {
        g_Map.frameCount = frame;
        g_Map.displayX = 4 * ((frame * 3) % 2000);
        g_Map.displayY = 4 * ((frame * 2) % 1500);
        g_MapViewWindow[0] = TILEMAP_RECOMPUTE_WINDOW;
        tm.originX = g_Map.displayX / 4;
        tm.originY = g_Map.displayY / 4;
        tm.DrawLayers(0, -1);
        const int firstRow = tm.originY / kTile - 1;
        for (int row = firstRow; row < firstRow + 480 / kTile + 3; ++row) {
            if (betweenRows) betweenRows(row);
            tm.DrawLayers(1, row);
        }
        tm.DrawLayers(2, -1);
    }
};

}  // namespace

static void BM_MapDrawOneScreenImage(benchmark::State& state) {
    MapDrawWorld world;
    const int screen = KitGraph_CreateFromPixels(Surface(640, 480, 0xFF336699u), false);
    KitDraw_SetBlendMode(0, 255);
    for (auto _ : state) {
        KitDraw_Graph(0, 0, screen, 1);
        benchmark::DoNotOptimize(Plat_BackBuffer().pixels.data());
    }
    KitHandle_Delete(screen);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapDrawOneScreenImage);

static void BM_MapDrawTiles640x480(benchmark::State& state) {
    MapDrawWorld world;
    Game_TileMap tm;
    int frame = 0;
    for (auto _ : state) {
        world.DrawFrame(tm, frame++);
        benchmark::DoNotOptimize(Plat_BackBuffer().pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapDrawTiles640x480);
