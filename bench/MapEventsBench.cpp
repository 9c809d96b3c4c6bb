#include <benchmark/benchmark.h>

#include "gamedata/GameData.h"
#include "map/GameMap.h"
#include "shell/Random.h"

// One frame of the map's characters: 100 events walking at random (start
// checks, steps, glides) on an open 64 x 64 map, and the hero walking with its
// five followers. Baseline: the frame's events standing still.

namespace {

void BuildMap(int moveType) {
    g_GameData.SetDefaults();
    g_Map = Game_Map();
    g_Map.mapId = 0;
    g_Map.mapData.header.width = 64;
    g_Map.mapData.header.height = 64;
    g_Map.mapData.InitLayers();
    g_Map.tileFlags.assign(64, 0);
    for (int i = 0; i < 100; ++i) {
        Game_Event e;
        e.id = i;
        e.x = (i * 14) % 120;
        e.y = (i * 26) % 120;
        e.pixelX = e.x * 64;
        e.pixelY = e.y * 64;
        e.passThrough = 0;
        e.moveType = static_cast<int16_t>(moveType);
        e.moveFrequency = 0;
        e.SetGraphic("walker.png");
        g_Map.events.push_back(e);
    }
    g_Player = Game_Player();
    g_Player.ResetFollowers();
    Rand_Generate(2, 4711);
}

}  // namespace

static void BM_MapEventsStanding(benchmark::State& state) {
    BuildMap(0);
    for (auto _ : state) g_Map.Update();
}
BENCHMARK(BM_MapEventsStanding);

static void BM_MapEventsWalkingAtRandom(benchmark::State& state) {
    BuildMap(2);
    for (auto _ : state) g_Map.Update();
}
BENCHMARK(BM_MapEventsWalkingAtRandom);

static void BM_HeroWithFollowers(benchmark::State& state) {
    BuildMap(0);
    g_Player.moveSpeed = 6;
    g_Player.route.routeFlags = 1;
    g_Player.route.commands.resize(4);
    for (size_t i = 0; i < 4; ++i) g_Player.route.commands[i].code = static_cast<uint8_t>(i < 2 ? 2 : 1);
    g_Player.forcedRoute = 1;  // right, right, left, left, repeated
    for (auto _ : state) g_Player.Update(1, 1);
}
BENCHMARK(BM_HeroWithFollowers);
