// Frames per second of 200 moving, turning, zoomed pictures at 640 x 480 over
// a full-screen layer standing in for the map, through the whole picture path
// (update and draw), and the ratio of that frame's cost to 200 plain opaque
// copies of the same images (the drawing layer's floor). Run a release build:
//   cmake --build build/rel --target vorn_bench && build/rel/bench/vorn_bench --benchmark_filter=Picture
#include <benchmark/benchmark.h>

#include <chrono>

#include "gamedata/GameData.h"
#include "picture/GamePicture.h"
#include "platform/BackBuffer.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/ShellGlobals.h"

namespace {

constexpr int kCount = 200, kSize = 64, kWidth = 640, kHeight = 480;

Surface Image(int w, int h, uint32_t alpha) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.Set(x, y, alpha << 24 | static_cast<uint32_t>(x * 4 & 255) << 16 | static_cast<uint32_t>(y * 4 & 255) << 8 |
                            0x60);
    return s;
}

// Seconds for one frame of the map layer and 200 plain copies.
double CopySeconds(int map, int image) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rounds = 50;
    for (int r = 0; r < rounds; ++r) {
        KitDraw_SetBlendMode(0, 255);
        KitDraw_Graph(0, 0, map, 0);
        for (int i = 0; i < kCount; ++i) KitDraw_Graph((i * 37) % kWidth, (i * 53) % kHeight, image, 0);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

void BM_PictureFrame(benchmark::State& state) {
    Plat_ResizeBackBuffer(kWidth, kHeight);
    KitScreen_SetDrawTarget(-2);
    g_ScreenWidth = kWidth;
    g_ScreenHeight = kHeight;
    g_ScreenScale = 1;
    g_FramesPerUpdate = 1;
    g_GameData.SetDefaults();
    g_GameData.Value(VAL_DATA_VERSION) = 314;
    const int map = KitGraph_CreateFromPixels(Image(kWidth, kHeight, 255), false);
    const int image = KitGraph_CreateFromPixels(Image(kSize, kSize, 255), true);
    g_Pictures.Clear(false);
    for (int i = 0; i < kCount; ++i) {
        Game_Picture p;
        p.number = i;
        p.blank = 0;
        p.graphic = image;
        p.cells = {image};
        p.cellWidth = p.previousCellWidth = p.cellHeight = p.previousCellHeight = kSize;
        p.targetAnchor = p.startAnchor = 1;
        p.targetOpacity = p.startOpacity = 255;
        p.targetX = p.startX = (i * 37) % kWidth;
        p.targetY = p.startY = (i * 53) % kHeight;
        g_Pictures.pictures.push_back(std::move(p));
    }
    g_Pictures.RebuildIndex();
    // Long moves: every picture drifts, turns and changes its zoom all along.
    for (Game_Picture& p : g_Pictures.pictures)
        p.Move(static_cast<int32_t>(p.targetX) + 300, static_cast<int32_t>(p.targetY) - 200, PICTURE_KEEP,
               PICTURE_KEEP, 15, 1000000, 150, 60, 36000, PICTURE_KEEP_TONE_BIT, 0, false);
    const double floor = CopySeconds(map, image);
    double spent = 0;
    int frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        KitDraw_SetBlendMode(0, 255);
        KitDraw_Graph(0, 0, map, 0);
        Picture_UpdateAll();
        Picture_DrawClass(0);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    state.counters["fps"] = frames / spent;
    state.counters["ratio_to_copies"] = spent / frames / floor;
    g_Pictures.Clear(false);
    KitHandle_Delete(map);
    KitHandle_Delete(image);
}
BENCHMARK(BM_PictureFrame)->Unit(benchmark::kMillisecond);

}  // namespace
