// Full-screen layers per second for the hot drawing paths, each with its ratio to
// a plain memcpy of the same bytes (the memory-bandwidth floor), and one busy map
// frame. Run a release build:
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF
//   cmake --build build/rel --target vorn_bench && build/rel/bench/vorn_bench --benchmark_filter=Draw
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/BackBuffer.h"
#include "platform/graphics/Blend.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"

namespace {

// Seconds for one memcpy of a w x h frame: the median of many, so that a busy
// machine slows the baseline as it slows the draws.
double MemcpySeconds(int w, int h) {
    std::vector<uint32_t> a(static_cast<size_t>(w) * h, 1), b(a.size());
    std::vector<double> times;
    for (int i = 0; i < 201; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + 100, times.end());
    return times[100];
}

Surface Layer(int w, int h, bool translucent) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.Set(x, y, (translucent ? static_cast<uint32_t>((x + y) & 255) << 24 : 0xFF000000u) |
                            static_cast<uint32_t>(x * 7 & 255) << 16 | static_cast<uint32_t>(y * 3 & 255) << 8 | 0x40);
    return s;
}

// 1 alpha 200 with brightness (200, 180, 255), 2 additive, 5 alpha 200, 6 subtractive.
enum Kind { OPAQUE_COPY, ALPHA_BRIGHT, ADDITIVE, STRETCH_2X, BILINEAR_TURN, ALPHA, SUBTRACT };

void BM_DrawLayer(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Kind kind = static_cast<Kind>(state.range(2));
    // The instruction set of the blend kernels (the widest unless named).
    const Gfx_Simd simd = state.range(3) < 0 ? Gfx_BestSimd() : static_cast<Gfx_Simd>(state.range(3));
    if (!Gfx_UseSimd(simd)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    Plat_ResizeBackBuffer(w, h);
    KitScreen_SetDrawTarget(-2);
    KitDraw_SetSampleMode(0);
    KitDraw_SetBright(255, 255, 255);
    KitDraw_SetBlendMode(0, 255);
    int full = KitGraph_CreateFromPixels(Layer(w, h, kind != OPAQUE_COPY), true);
    int half = KitGraph_CreateFromPixels(Layer(w / 2, h / 2, false), false);
    switch (kind) {
    case ALPHA_BRIGHT:
        KitDraw_SetBlendMode(1, 200);
        KitDraw_SetBright(200, 180, 255);
        break;
    case ADDITIVE: KitDraw_SetBlendMode(2, 255); break;
    case ALPHA: KitDraw_SetBlendMode(1, 200); break;
    case SUBTRACT: KitDraw_SetBlendMode(3, 255); break;
    case BILINEAR_TURN: KitDraw_SetSampleMode(1); break;
    default: break;
    }
    for (auto _ : state) {
        switch (kind) {
        case OPAQUE_COPY: KitDraw_Graph(0, 0, full, 0); break;
        case ALPHA_BRIGHT:
        case ALPHA:
        case SUBTRACT:
        case ADDITIVE: KitDraw_Graph(0, 0, full, 1); break;
        case STRETCH_2X: KitDraw_GraphStretched(0, 0, w, h, half, 0); break;
        // A slight turn at a scale that still covers most of the screen.
        case BILINEAR_TURN: KitDraw_GraphRotatedF(w / 2.0f, h / 2.0f, 1.0, 0.05, full, 1); break;
        }
        benchmark::ClobberMemory();
    }
    double copy = MemcpySeconds(w, h);
    state.counters["layers/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_memcpy"] = benchmark::Counter(copy * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    KitDraw_SetBlendMode(0, 255);
    KitDraw_SetBright(255, 255, 255);
    KitDraw_SetSampleMode(0);
    KitGraph_DeleteAll();
    Gfx_UseSimd(Gfx_BestSimd());
}

// Kinds 0..6 with the widest instruction set (set -1), then the blends with
// each set by name (1 SSE2, 2 AVX2, 3 AVX-512BW), at both sizes.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind = OPAQUE_COPY; kind <= SUBTRACT; ++kind) {
        b->Args({640, 480, kind, -1});
        b->Args({1280, 720, kind, -1});
    }
    for (int set = GFX_SIMD_SSE2; set <= GFX_SIMD_AVX512; ++set)
        for (int kind : {ALPHA, ALPHA_BRIGHT, ADDITIVE, SUBTRACT}) {
            b->Args({640, 480, kind, set});
            b->Args({1280, 720, kind, set});
        }
    b->ArgNames({"w", "h", "kind", "set"});
}
BENCHMARK(BM_DrawLayer)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// One span of 640 pixels blended over and over while it stays in the first-level
// cache: the kernels' own cost, apart from memory and the drawing around them.
// Seconds per pixel; arguments are the kind as above and the instruction set.
void BM_BlendSpanHot(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    if (!Gfx_UseSimd(static_cast<Gfx_Simd>(state.range(1)))) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    const int n = 640;
    Surface layer = Layer(n, 1, true);
    std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) {
        src[static_cast<size_t>(x)] = layer.At(x, 0);
        dst[static_cast<size_t>(x)] = 0xFF000000u | static_cast<uint32_t>(x * 2654435761u >> 8);
    }
    Gfx_BlendOp op;
    op.mode = kind == ADDITIVE ? 2 : kind == SUBTRACT ? 3 : 1;
    op.param = kind == ALPHA || kind == ALPHA_BRIGHT ? 200 : 255;
    if (kind == ALPHA_BRIGHT) {
        op.br = 200;
        op.bg = 180;
    }
    for (auto _ : state) {
        Gfx_BlendSpan(dst.data(), src.data(), n, op, nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["s/px"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Gfx_UseSimd(Gfx_BestSimd());
}
BENCHMARK(BM_BlendSpanHot)
    ->ArgsProduct({{ALPHA, ALPHA_BRIGHT, ADDITIVE, SUBTRACT}, {GFX_SIMD_SSE2, GFX_SIMD_AVX2}})
    ->ArgNames({"kind", "set"});

// A busy map frame at 640 x 480: three layers of 16 x 16 tiles cut from a tile
// set, 100 character sprites cut from a sheet, and 50 pictures with alpha and tone.
void BM_DrawBusyFrame(benchmark::State& state) {
    Plat_ResizeBackBuffer(640, 480);
    KitScreen_SetDrawTarget(-2);
    int tiles = KitGraph_CreateFromPixels(Layer(128, 256, true), true);
    int sheet = KitGraph_CreateFromPixels(Layer(96, 192, true), true);
    std::vector<int> pictures;
    for (int i = 0; i < 50; ++i) pictures.push_back(KitGraph_CreateFromPixels(Layer(96, 96, true), true));
    for (auto _ : state) {
        KitDraw_SetBlendMode(0, 255);
        KitDraw_SetBright(230, 230, 255);
        for (int layer = 0; layer < 3; ++layer)
            for (int ty = 0; ty < 30; ++ty)
                for (int tx = 0; tx < 40; ++tx)
                    KitDraw_GraphRect(tx * 16, ty * 16, ((tx + layer) % 8) * 16, ((ty * 3 + layer) % 16) * 16, 16, 16,
                                      tiles, layer == 0 ? 0 : 1);
        for (int s = 0; s < 100; ++s)
            KitDraw_GraphRect((s * 37) % 608, (s * 53) % 432, (s % 3) * 32, (s % 4) * 48, 32, 48, sheet, 1);
        KitDraw_SetBright(255, 255, 255);
        for (int p = 0; p < 50; ++p) {
            KitDraw_SetBlendMode(1, 128 + p);
            KitDraw_Graph((p * 61) % 544, (p * 47) % 384, pictures[static_cast<size_t>(p)], 1);
        }
        benchmark::ClobberMemory();
    }
    KitDraw_SetBlendMode(0, 255);
    KitDraw_SetBright(255, 255, 255);
    KitGraph_DeleteAll();
}
BENCHMARK(BM_DrawBusyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
