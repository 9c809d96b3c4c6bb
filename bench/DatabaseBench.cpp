/*
 * A single user database of 100 types with 1,000 rows each is built once by BuildOnce and shared
 * by every benchmark, together with the name index rebuilt over it. Cursor supplies the order in
 * which type and row are visited. The number benchmarks read or write a cell directly, while the
 * name benchmarks first resolve the type, row and item through the index. Writes change the shared
 * database, so later reads see the written values.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"
#include "writer/DatabaseWriter.h"

// Cell reads and writes on a user database of 100 types of 1,000 rows, by
// number and by name, against a plain vector read as the baseline.

namespace {

constexpr int kTypes = 100;
constexpr int kRows = 1000;
// In this layout item 4 is an N and is read as an integer, and item 3 is an S and is read as a
// string.
constexpr int kItems = 10;  // "NSNSNNNSNN"

void BuildOnce() {
    // A static flag, so only the first benchmark builds the database and every later one reuses
    // it, writes included.
    static bool built = false;
    if (built)
        return;
    built = true;
    g_UserDB = DataBase();
    g_UserDB.kind = DB_KIND_USER;
    for (int t = 0; t < kTypes; ++t)
        Writer_AddType(g_UserDB, "type" + std::to_string(t), "NSNSNNNSNN", kRows);
    g_SystemDB = DataBase();
    g_VariableDB = DataBase();
    // The index is rebuilt after every type is added, so by-name lookups can find all of them.
    DB_RebuildNameIndex();
}

// A cheap walk over the cells that does not repeat within a run.
struct Cursor {
    uint32_t step = 0;
    int type() const { return static_cast<int>(step % kTypes); }
    // Row = step x 7919 mod 1000: at step 3, 23757 % 1000 gives row 757, with type 3 % 100 = 3.
    int data() const { return static_cast<int>((step * 7919u) % kRows); }
    void Next() { ++step; }
};

}  // namespace

static void BM_DbBaselineVectorRead(benchmark::State& state) {
    // Six cells per row; the read below takes cell 2 of the cursor's row, at offset (type x 1000 +
    // row) x 6 + 2.
    std::vector<int32_t> cells(static_cast<size_t>(kTypes) * kRows * 6, 1);
    Cursor c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cells[(static_cast<size_t>(c.type()) * kRows + c.data()) * 6 + 2]);
        c.Next();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbBaselineVectorRead);

static void BM_DbReadIntByNumber(benchmark::State& state) {
    BuildOnce();
    Cursor c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_UserDB.DB_ReadInt(c.type(), c.data(), 4));
        c.Next();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbReadIntByNumber);

static void BM_DbWriteIntByNumber(benchmark::State& state) {
    BuildOnce();
    Cursor c;
    for (auto _ : state) {
        // The cursor's step is written as the value, so every pass stores a different number.
        benchmark::DoNotOptimize(g_UserDB.DB_WriteInt(c.type(), c.data(), 4, static_cast<int32_t>(c.step)));
        c.Next();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbWriteIntByNumber);

static void BM_DbReadStringByNumber(benchmark::State& state) {
    BuildOnce();
    Cursor c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_UserDB.DB_ReadString(c.type(), c.data(), 3));
        c.Next();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbReadStringByNumber);

static void BM_DbWriteStringByNumber(benchmark::State& state) {
    BuildOnce();
    Cursor c;
    const std::string text = "written text";
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_UserDB.DB_WriteString(c.type(), c.data(), 3, text));
        c.Next();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbWriteStringByNumber);

// Type, data and item found by name through the indexes, then read.
static void BM_DbReadIntByName(benchmark::State& state) {
    BuildOnce();
    // The name strings are built before the loop, so the timing covers lookups and reads but not
    // string formatting.
    std::vector<std::string> typeNames, dataNames;
    for (int t = 0; t < kTypes; ++t)
        typeNames.push_back("type" + std::to_string(t));
    for (int d = 0; d < kRows; ++d)
        dataNames.push_back("data" + std::to_string(d));
    const std::string item = "item4";
    Cursor c;
    for (auto _ : state) {
        // Three lookups per read, each result feeding the next: the type found selects where the
        // row and item are searched.
        const int type = DB_FindTypeByName(DB_SELECT_USER, typeNames[c.type()]);
        const int data = DB_FindDataByName(DB_SELECT_USER, type, dataNames[c.data()]);
        const int field = DB_FindItemByName(DB_SELECT_USER, type, item);
        benchmark::DoNotOptimize(g_UserDB.DB_ReadInt(type, data, field));
        c.Next();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbReadIntByName);

static void BM_DbWriteIntByName(benchmark::State& state) {
    BuildOnce();
    std::vector<std::string> dataNames;
    for (int d = 0; d < kRows; ++d)
        dataNames.push_back("data" + std::to_string(d));
    Cursor c;
    for (auto _ : state) {
        // Only the row is found by name; the type and item are given by number.
        const int data = DB_FindDataByName(DB_SELECT_USER, c.type(), dataNames[c.data()]);
        benchmark::DoNotOptimize(g_UserDB.DB_WriteInt(c.type(), data, 4, 1));
        c.Next();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbWriteIntByName);

static void BM_DbRebuildNameIndex(benchmark::State& state) {
    BuildOnce();
    for (auto _ : state)
        DB_RebuildNameIndex();
    // Counted as rows indexed: 100 x 1,000 = 100,000 per rebuild.
    state.SetItemsProcessed(state.iterations() * kTypes * kRows);
}
BENCHMARK(BM_DbRebuildNameIndex)->Unit(benchmark::kMillisecond);
