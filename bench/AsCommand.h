#pragma once
// Runs a benchmark's work as a script's command runs it (inside a
// ScriptWorkScope) and reports a pass's mean time (ms) over the units it drew
// from the frame's work meter (ns_per_unit, meant to be about 1.5 ns). The mean,
// not the quickest pass: work on fresh memory pays for its pages on some
// passes only, and a loop of it pays on all of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/ScriptWork.h"

// `prepare` runs before each pass, outside its time (memory given back to
// the system, so a pass pays for fresh pages as a game's loop can).
template <typename Prepare, typename Work>
void Bench_AsCommand(benchmark::State& state, Prepare&& prepare, Work&& work) {
    double total = 0;
    uint64_t units = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        prepare();
        g_CommandWorkThisFrame = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            ScriptWorkScope scope;
            work();
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += secs;
        units += static_cast<uint64_t>(g_CommandWorkThisFrame);
        ++passes;
    }
    g_CommandWorkThisFrame = 0;
    state.counters["ms"] = passes > 0 ? total * 1000 / static_cast<double>(passes) : 0;
    state.counters["ns_per_unit"] = units > 0 ? total * 1e9 / static_cast<double>(units) : 0;
}

template <typename Work>
void Bench_AsCommand(benchmark::State& state, Work&& work) {
    Bench_AsCommand(state, [] {}, std::forward<Work>(work));
}
