// Frames per second of the whole map scene as the frame loop draws it: a
// 640 x 480 view of a 3-layer map with 32-pixel tiles and animated auto tiles,
// a panorama behind it, 100 walking characters among the tile rows and a fog
// over all, drawn headless into the back buffer. Baseline: one opaque
// 640 x 480 image drawn over the whole back buffer, so the counter
// "frame_vs_blit" reads as full-screen blits per scene frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "gamedata/DataFolders.h"
#include "gamedata/GameData.h"
#include "map/GameMap.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Scene.h"
#include "shell/ShellGlobals.h"

namespace {

constexpr int kTile = 32, kW = 640, kH = 480, kMap = 60, kCharacters = 100;

void WriteImage(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, pixel(x, y));
    Plat_WritePng(s, path);
}

// The map world of the benchmark in a temporary game folder.
struct MapSceneWorld {
    std::string root;

    MapSceneWorld() {
        root = (std::filesystem::temp_directory_path() / ("vorn_scene_bench_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root);
        g_DataRoot = root + "/";
        g_GameData.SetDefaults();
        g_GameData.Option(1) = 4;  // four-direction sheets
        g_TileSize = kTile;
        g_ScreenScale = 1;
        g_ScreenWidth = kW;
        g_ScreenHeight = kH;
        g_SoftModeFlag = 0;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Screen = Game_Screen();
        Graphic_ClearCache();

        WriteImage(root + "/tiles.png", 8 * kTile, 8 * kTile, [](int x, int y) {
            return 0xFF000000u | static_cast<uint32_t>((x * 3) & 255) << 16 | static_cast<uint32_t>((y * 5) & 255) << 8 |
                   ((x ^ y) & 1 ? 0x30u : 0x50u);
        });
        WriteImage(root + "/auto.png", 3 * kTile, 5 * kTile, [](int x, int y) {
            return 0xFF2040A0u + static_cast<uint32_t>(((x / kTile) * 40 + y / 8) & 63);
        });
        WriteImage(root + "/chara.png", 3 * kTile, 4 * kTile, [](int x, int y) {
            const int lx = x % kTile, ly = y % kTile;
            return lx > 6 && lx < 26 && ly > 2 ? 0xFFC04020u + static_cast<uint32_t>(ly) : 0u;
        });
        WriteImage(root + "/pano.png", kW, kH, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>((x + y) & 255); });
        WriteImage(root + "/fog.png", kW, kH, [](int x, int y) { return 0x80FFFFFFu - static_cast<uint32_t>((x * y) & 63); });

        g_Map = Game_Map();
        g_Map.mapId = 1;
        g_Map.mapData.header.width = kMap;
        g_Map.mapData.header.height = kMap;
        g_Map.mapData.InitLayers();
        for (int x = 0; x < kMap; ++x)
            for (int y = 0; y < kMap; ++y) {
                g_Map.mapData.layers[0][x][y] = (x * 7 + y * 3) % 16;
                if ((x + y) % 5 == 0) g_Map.mapData.layers[1][x][y] = 200000 + 1234;  // auto tile 1
                if ((x * y) % 11 == 0) g_Map.mapData.layers[2][x][y] = 20 + (x % 4);  // upper tiles
            }
        g_Map.baseChipImage = "tiles.png";
        g_Map.autoTileImages[0] = "auto.png";
        g_Map.tileFlags.assign(32 + 64, 0);
        for (int c = 52; c < 56; ++c) g_Map.tileFlags[c] = 0x10;  // upper tiles above the characters
        g_Map.displayX = 10 * kTile * 4;
        g_Map.displayY = 10 * kTile * 4;

        g_Map.events.resize(kCharacters);
        for (int i = 0; i < kCharacters; ++i) {
            Game_Event& e = g_Map.events[i];
            e.graphicName = "chara.png";
            e.x = 2 * (10 + (i * 7) % 20);
            e.y = 2 * (10 + (i * 3) % 15);
            e.pixelX = e.x * 2 * kTile;
            e.pixelY = e.y * 2 * kTile;
            e.moving = 1;
            e.direction = static_cast<int16_t>(2 + 2 * (i % 4));
        }
        g_Player = Game_Player();
        g_Player.graphicName = "chara.png";
        g_Player.x = g_Player.y = 40;
        g_Player.pixelX = g_Player.pixelY = 40 * 2 * kTile;

        g_Screen.panoramaFile = "pano.png";
        g_PanoramaByFile = 1;
        g_Screen.fogFile = "fog.png";
        g_FogByFile = 1;
        Plat_ResizeBackBuffer(kW, kH);
        KitScreen_SetDrawTarget(-2);
    }
    ~MapSceneWorld() {
        Graphic_ClearCache();
        g_Map = Game_Map();
        g_Player = Game_Player();
        std::filesystem::remove_all(root);
    }
};

void BM_MapSceneFrame(benchmark::State& state) {
    MapSceneWorld world;
    Game_Scene scene;
    const int blit = KitGraph_CreateFromPixels(Surface(kW, kH, 0xFF336699u), false);
    // The baseline first, the same number of times.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        KitDraw_SetBlendMode(0, 255);
        KitDraw_Graph(0, 0, blit, 0);
    }
    const double blitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 200;
    int frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Every character walks a pixel, turning round every 32 frames.
        const int step = (frame++ / 32) % 2 == 0 ? 4 : -4;
        for (Game_Event& e : g_Map.events) e.pixelX += step;
        scene.DrawFrame();
        benchmark::ClobberMemory();
    }
    const double frameSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / std::max<int64_t>(1, state.iterations());
    KitHandle_Delete(blit);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frame_vs_blit"] = frameSeconds / std::max(1e-9, blitSeconds);
}
BENCHMARK(BM_MapSceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
