#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text/CodeEdit.h"
#include "text/EncodedText.h"

// Whole-text edits on texts full of matches: the time per byte should stay
// flat as the text grows (each reports its fitted complexity).

namespace {

std::string Pairs(int64_t bytes) {
    std::string s;
    s.reserve(static_cast<size_t>(bytes));
    while (static_cast<int64_t>(s.size()) < bytes) s += "ab";
    return s;
}

void BM_RemoveAll(benchmark::State& state) {
    const std::string text = Pairs(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Text_RemoveAllSkippingCodes(text, "a"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RemoveAll)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity();

void BM_ReplaceAll(benchmark::State& state) {
    const std::string text = Pairs(state.range(0));
    for (auto _ : state) {
        std::string out;
        benchmark::DoNotOptimize(Text_ReplaceAllSkippingCodes(text, "a", "xy", SIZE_MAX, &out));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplaceAll)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity();

void BM_RestoreCodes(benchmark::State& state) {
    std::string text;
    while (static_cast<int64_t>(text.size()) < state.range(0)) text += std::string("\x01\x02\x29", 3);
    for (auto _ : state) benchmark::DoNotOptimize(Text_RestoreCodes(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RestoreCodes)->RangeMultiplier(4)->Range(1 << 14, 1 << 22)->Complexity();

// A needle of a run of one letter and another letter, in a text of that
// letter: every position matches up to the needle's last byte. The search
// should stay linear in the text as the needle grows with it; the plain
// search of the standard library (the baseline) compares the whole needle at
// every position.
std::string Needle(int64_t bytes) { return std::string(static_cast<size_t>(bytes / 8), 'a') + "b"; }

void BM_FindLongNeedle(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    const std::string needle = Needle(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Text_FindSkippingCodes(text, needle, 0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindLongNeedle)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void BM_FindLongNeedleBaseline(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    const std::string needle = Needle(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(std::string_view(text).find(needle));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindLongNeedleBaseline)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace
