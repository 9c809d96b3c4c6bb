#pragma once
// Runs a benchmark's work as a script's command runs it (inside a
// ScriptWorkScope), each pass timed, and reports the quickest pass (ms) and
// its time over the units it drew from the frame's work meter
// (ns_per_unit, meant to be about 3 ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/ScriptWork.h"

template <typename Work>
void Bench_AsCommand(benchmark::State& state, Work&& work) {
    double best = -1;
    uint64_t units = 0;
    for (auto _ : state) {
        g_CommandWorkThisFrame = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            ScriptWorkScope scope;
            work();
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best < 0 ? secs : std::min(best, secs);
        units = static_cast<uint64_t>(g_CommandWorkThisFrame);
    }
    g_CommandWorkThisFrame = 0;
    state.counters["ms"] = best * 1000;
    state.counters["ns_per_unit"] = units > 0 ? best * 1e9 / static_cast<double>(units) : 0;
}
