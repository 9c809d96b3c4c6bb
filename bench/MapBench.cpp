#include <benchmark/benchmark.h>

#include "map/GameCharacter.h"
#include "map/GameMap.h"

// Passability runs several times per character per frame. Baseline: reading
// one chip index; then a tile query and a whole step test on a 64 x 64 map with
// a wall every fourth tile, a fall-through layer on top and 100 events.

namespace {

void BuildMap(Game_Map& map) {
    map.mapData.header.width = 64;
    map.mapData.header.height = 64;
    map.mapData.InitLayers();
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 64; ++y) {
            map.mapData.layers[0][x][y] = (x + y) % 4 == 0 ? 10 : 11;  // chips 42, 43
            map.mapData.layers[2][x][y] = 12;                          // chip 44
        }
    }
    map.tileFlags.assign(64, 0);
    map.tileFlags[42] = 0x0F;
    map.tileFlags[44] = 0x200;
    map.events.clear();
    for (int i = 0; i < 100; ++i) {
        Game_Event e;
        e.id = i;
        e.x = (i * 7) % 128;
        e.y = (i * 13) % 128;
        e.passThrough = 0;
        map.events.push_back(e);
    }
}

}  // namespace

static void BM_MapChipIndex(benchmark::State& state) {
    BuildMap(g_Map);
    int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_Map.GetChipIndex(x, 17, 0));
        x = (x + 3) & 127;
    }
}
BENCHMARK(BM_MapChipIndex);

static void BM_MapIsPassable(benchmark::State& state) {
    BuildMap(g_Map);
    int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_Map.IsPassable(x, 17, 6, 1));
        x = (x + 3) & 127;
    }
}
BENCHMARK(BM_MapIsPassable);

static void BM_CharacterCanMove(benchmark::State& state) {
    BuildMap(g_Map);
    Game_Character c;
    c.id = 1000;
    c.y = 17;
    int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.CanMove(x, 17, 3));
        x = (x + 3) & 127;
    }
}
BENCHMARK(BM_CharacterCanMove);
