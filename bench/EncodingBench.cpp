#include <benchmark/benchmark.h>

#include <string>

#include "data/TextEncoding.h"

// Conversion speed of CP932 game text (mixed kana, kanji and ASCII) to UTF-8.
static void BM_Cp932ToUtf8_10MB(benchmark::State& state) {
    const std::string unit = Text_Utf8ToCodePage("村人Ａ「ようこそ、Vornの町へ！」 HP 100/100\n", "jpn_jpn.932");
    std::string text;
    while (text.size() < 10u * 1024 * 1024) text += unit;
    for (auto _ : state) {
        std::string out = Text_CodePageToUtf8(text, "jpn_jpn.932");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Cp932ToUtf8_10MB)->Unit(benchmark::kMillisecond);
