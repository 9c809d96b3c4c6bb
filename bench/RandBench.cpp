#include "platform/MsRand.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// Our run-time-compatible generator against the C library's, as a baseline.
static void BM_MsRand(benchmark::State& state) {
    MsRand r;
    for (auto _ : state) benchmark::DoNotOptimize(r.Next());
}
BENCHMARK(BM_MsRand);

static void BM_LibcRand(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::rand());
}
BENCHMARK(BM_LibcRand);
