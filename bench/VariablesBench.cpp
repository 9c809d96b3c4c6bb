/*
 * Times Game_Variables reads and writes of coded numbers, one benchmark per kind of code, against
 * one shared store and user database. Store builds its Game_Variables on the first call and
 * returns that same object afterwards, so writes made by one benchmark stay visible to later ones.
 * Each benchmark calls PrepareDatabase before its loop, and BENCHMARK_CAPTURE hands each code in
 * as `code`.
 */
#include <benchmark/benchmark.h>

#include "gamedata/Database.h"
#include "interpreter/GameVariables.h"
#include "picture/GameScreen.h"

// Coded-number reads and writes by kind. A literal read is the baseline: the
// cost of decoding alone.

namespace {

Game_Variables& Store() {
    // The lambda runs only on the first call to Store; every later call gets the same object, with
    // whatever earlier benchmarks wrote into it.
    static Game_Variables v = [] {
        Game_Variables s(10, std::array<int, VAR_SET_COUNT>{5000, 100});
        s.mapSelf.assign(1, std::vector<std::vector<int32_t>>(100, std::vector<int32_t>(10, 1)));
        s.strings.assign(100, "text");
        return s;
    }();
    return v;
}

void PrepareDatabase() {
    // The flag makes the database fill run once per process, so later benchmarks do not rebuild
    // g_UserDB.
    static bool done = false;
    if (done) return;
    done = true;
    g_UserDB = DataBase();
    g_UserDB.kind = DB_KIND_USER;
    g_UserDB.tables.resize(1);
    g_UserDB.types.resize(1);
    g_UserDB.tables[0].itemCodes = {1000, 2000};
    g_UserDB.tables[0].rows.assign(100, DBRecord{{7}, {"name"}});
    g_UserDB.types[0].itemInitialValues = {0, 0};
    g_UserDB.types[0].dataNames.assign(100, std::string());
}

void BM_ReadInt(benchmark::State& state, int32_t code) {
    PrepareDatabase();
    Game_Variables& v = Store();
    v.mapIdOverride = 0;
    for (auto _ : state) {
        // Reset inside the loop as well as before it, so every timed read starts from the same
        // value whatever the previous call left.
        v.mapIdOverride = 0;
        benchmark::DoNotOptimize(v.ReadInt(code));
    }
}

void BM_WriteInt(benchmark::State& state, int32_t code) {
    PrepareDatabase();
    Game_Variables& v = Store();
    int32_t x = 0;
    for (auto _ : state) {
        v.mapIdOverride = 0;
        // The pre-increment writes a new value each pass: 1, 2, 3 and so on.
        v.WriteInt(code, ++x);
    }
}

void BM_ReadString(benchmark::State& state, int32_t code) {
    PrepareDatabase();
    Game_Variables& v = Store();
    for (auto _ : state) benchmark::DoNotOptimize(v.ReadString(code));
}

void BM_WriteString(benchmark::State& state, int32_t code) {
    PrepareDatabase();
    Game_Variables& v = Store();
    for (auto _ : state) v.WriteString(code, nullptr, "text");
}

}  // namespace

BENCHMARK_CAPTURE(BM_ReadInt, literal, 42);
BENCHMARK_CAPTURE(BM_ReadInt, variable, 2001234);
BENCHMARK_CAPTURE(BM_ReadInt, mapSelf, 1000505);
BENCHMARK_CAPTURE(BM_ReadInt, commonSelf, 15000310);
BENCHMARK_CAPTURE(BM_ReadInt, databaseCell, 1000005000);
BENCHMARK_CAPTURE(BM_ReadInt, systemValue, 9000009);
BENCHMARK_CAPTURE(BM_WriteInt, variable, 2001234);
BENCHMARK_CAPTURE(BM_WriteInt, mapSelf, 1000505);
BENCHMARK_CAPTURE(BM_WriteInt, commonSelf, 15000310);
BENCHMARK_CAPTURE(BM_WriteInt, databaseCell, 1000005000);
BENCHMARK_CAPTURE(BM_WriteInt, systemValue, 9000009);
BENCHMARK_CAPTURE(BM_ReadString, string, 3000050);
BENCHMARK_CAPTURE(BM_ReadString, databaseCell, 1000005001);
BENCHMARK_CAPTURE(BM_WriteString, string, 3000050);
BENCHMARK_CAPTURE(BM_WriteString, databaseCell, 1000005001);
