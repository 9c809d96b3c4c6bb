#include "platform/BackBuffer.h"
#include "platform/font/KitFont.h"

#include <benchmark/benchmark.h>

#include <cstring>

// Text drawing with a warm glyph cache, in glyphs per second. The width
// measurement walks the same text and cache without drawing: the baseline.
namespace {

const char* kLine = "The quick brown fox jumps over the lazy dog. こんにちは、世界";

int WarmFont(int type, int edge) {
    Plat_ResizeBackBuffer(640, 480);
    int h = CreateFontToHandle("DejaVu Sans", 24, 5, type, KITCHARSET_UTF8, edge, 0, -1);
    if (h > 0) KitString_Draw(0, 0, kLine, 0xFFFFFF, h, 0);  // fills the glyph cache
    return h;
}

int Glyphs() {
    int n = 0;
    for (const char* p = kLine; *p; ++p) n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return n;
}

void Run(benchmark::State& state, int type, int edge, double scale) {
    int h = WarmFont(type, edge);
    if (h <= 0) {
        state.SkipWithError("no font: install fonts-dejavu-core");
        return;
    }
    for (auto _ : state) {
        if (scale == 1.0)
            benchmark::DoNotOptimize(KitString_Draw(8, 100, kLine, 0xFFFFFF, h, 0x000080));
        else
            benchmark::DoNotOptimize(KitString_DrawScaled(8, 100, scale, scale, kLine, 0xFFFFFF, h, 0x000080));
    }
    state.SetItemsProcessed(state.iterations() * Glyphs());
    KitFont_DeleteAll();
}

}  // namespace

static void BM_FontWidthWarm(benchmark::State& state) {
    int h = WarmFont(KITFONT_ANTIALIAS_8X8, 0);
    if (h <= 0) {
        state.SkipWithError("no font: install fonts-dejavu-core");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(KitString_GetWidth(kLine, -1, h));
    state.SetItemsProcessed(state.iterations() * Glyphs());
    KitFont_DeleteAll();
}
BENCHMARK(BM_FontWidthWarm);

static void BM_FontDrawPlainWarm(benchmark::State& state) { Run(state, KITFONT_NORMAL, 0, 1.0); }
BENCHMARK(BM_FontDrawPlainWarm);

static void BM_FontDrawAntialiasEdgeWarm(benchmark::State& state) { Run(state, KITFONT_ANTIALIAS_EDGE_8X8, 2, 1.0); }
BENCHMARK(BM_FontDrawAntialiasEdgeWarm);

static void BM_FontDrawScaledWarm(benchmark::State& state) { Run(state, KITFONT_ANTIALIAS_8X8, 0, 1.5); }
BENCHMARK(BM_FontDrawScaledWarm);
