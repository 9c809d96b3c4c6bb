#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AsCommand.h"
#include "data/Descramble.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/GamedataNotice.h"
#include "interpreter/GameVariables.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "save/SaveManager.h"
#include "save/SaveSections.h"
#include "save/SaveStream.h"
#include "shell/ShellGlobals.h"
#include "writer/DatabaseWriter.h"

#include <unistd.h>

// Saving and loading a large game state (every variable set filled, 1,000
// pictures, a 500 x 500 map with 1,000 events) against writing and reading the
// same number of bytes with plain fwrite/fread. The map and picture sections
// stand in with the volume of their real records: three layers of int32 cells,
// about 200 bytes per event and 300 per picture.

namespace {

constexpr int kMapSide = 500;
constexpr int kEvents = 1000;
constexpr int kPictures = 1000;

bool WriteMap(const Game_Map& m) {
    Save_WriteInt(m.mapId);
    Save_WriteInt(kMapSide);
    Save_WriteInt(kMapSide);
    // 3 × 500 × 500 = 750,000 cells; masking with 0xFFF keeps each value in 0..4095.
    for (int i = 0; i < 3 * kMapSide * kMapSide; ++i) Save_WriteInt(i & 0xFFF);
    for (int e = 0; e < kEvents; ++e) {
        for (int f = 0; f < 45; ++f) Save_WriteInt(e + f);
        Save_WriteText("Event name", 2);
    }
    return true;
}
bool ReadMap(Game_Map& m, bool) {
    m.mapId = Save_ReadInt();
    const int32_t w = Save_ReadInt(), h = Save_ReadInt();
    // The overrun flag and both sides are checked before the cell vector is sized, so a bad header
    // returns false instead of allocating from untrusted numbers.
    if (g_SaveOverrun || w != kMapSide || h != kMapSide) return false;
    std::vector<int32_t> cells(3 * static_cast<size_t>(w) * h);
    for (int32_t& c : cells) c = Save_ReadInt();
    for (int e = 0; e < kEvents; ++e) {
        for (int f = 0; f < 45; ++f) benchmark::DoNotOptimize(Save_ReadInt());
        benchmark::DoNotOptimize(Save_ReadText(2));
    }
    return !g_SaveOverrun;
}
// Always reports 1,000 pictures, whatever the list holds, so WritePicture is called for indexes
// 0..999.
int PictureCount(const Game_PictureList&) { return kPictures; }
bool WritePicture(const Game_PictureList&, int index) {
    // 70 ints make 280 bytes of each picture record, before the path text.
    for (int f = 0; f < 70; ++f) Save_WriteInt(index + f);
    Save_WriteText("Picture/Face.png", 2);
    return true;
}
bool ReadPictures(Game_PictureList&, bool) {
    // The count comes first, as a 16-bit short; 1,000 fits within its range.
    const int16_t count = Save_ReadShort();
    for (int i = 0; i < count; ++i) {
        for (int f = 0; f < 70; ++f) benchmark::DoNotOptimize(Save_ReadInt());
        benchmark::DoNotOptimize(Save_ReadText(2));
    }
    return !g_SaveOverrun;
}

struct BenchGame {
    std::string folder;
    std::string path;
    size_t bytes = 0;

    BenchGame() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer; without
        // a folder nothing can run, hence the abort.
        if (!::mkdtemp(tmpl.data())) std::abort();
        folder = tmpl + "/";
        g_BaseDir = folder;
        g_DataRoot = folder + "Data/";
        g_DataDirName = g_DataRoot;
        g_GameData.SetDefaults();
        g_GameData.Text(TXT_TITLE) = "Bench";
        // Both hooks are replaced by lambdas that do nothing, so notices and save reports add no
        // work to the timed passes.
        g_GamedataBoxSink = [](const std::string&, const std::string&, int) {};
        g_SaveGameHooks.report = [](bool, std::string, std::string, std::string) {};
        g_SaveSections.writeMap = WriteMap;
        g_SaveSections.readMap = ReadMap;
        g_SaveSections.pictureCount = PictureCount;
        g_SaveSections.writePicture = WritePicture;
        g_SaveSections.readPictures = ReadPictures;

        DataBase db = Writer_EmptyDatabase(DB_KIND_VARIABLE);
        for (int t = 0; t < 20; ++t) Writer_AddType(db, "T" + std::to_string(t), "NNNNSNNNNS", 100);
        // The database is written to disk and then loaded back, so the variable database comes
        // from a file like a game's.
        Writer_WriteDatabase(g_DataRoot + "BasicData", "CDataBase", db);
        g_VariableDB = DataBase();
        DB_LoadFile(g_VariableDB, DB_BASE_VARIABLE);

        std::array<int, VAR_SET_COUNT> sizes;
        sizes.fill(10000);
        g_Variables = Game_Variables(500, sizes);
        for (auto& set : g_Variables.intSets)
            for (size_t i = 0; i < set.size(); ++i) set[i] = static_cast<int32_t>(i * 31);
        g_Variables.strings.assign(1000, "a string variable");

        // This save creates the file that the load and fread benchmarks read, and its size becomes
        // bytes.
        g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX);
        path = folder + Save_SlotName(1, SAVE_DEFAULT_PREFIX);
        bytes = std::filesystem::file_size(path);
    }
    ~BenchGame() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

BenchGame& Game() {
    // Built once on first call; its destructor removes the whole temporary folder at program exit.
    static BenchGame game;
    return game;
}

// Each pass as a script's command runs it (AsCommand.h).
void BM_SaveLargeState(benchmark::State& state) {
    BenchGame& g = Game();
    Bench_AsCommand(state, [] { benchmark::DoNotOptimize(g_SaveManager.SaveSlot(1, SAVE_DEFAULT_PREFIX)); });
    // Bytes per pass times passes gives a throughput directly comparable with the fwrite and fread
    // rows.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.bytes));
}
BENCHMARK(BM_SaveLargeState)->Unit(benchmark::kMillisecond);

void BM_LoadLargeState(benchmark::State& state) {
    BenchGame& g = Game();
    Bench_AsCommand(state, [] {
        // Clearing first means every load starts from an empty state instead of the previous
        // pass's.
        g_SaveManager.Clear();
        benchmark::DoNotOptimize(g_SaveManager.LoadSlot(1, false, false, SAVE_DEFAULT_PREFIX));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.bytes));
}
BENCHMARK(BM_LoadLargeState)->Unit(benchmark::kMillisecond);

// The baselines: the same number of bytes with fwrite (and fsync, as the save
// does) and with fread.
void BM_FwriteSameBytes(benchmark::State& state) {
    BenchGame& g = Game();
    const std::vector<char> data(g.bytes, 7);
    // A separate file, so the slot file read by the load benchmark is never overwritten.
    const std::string path = g.folder + "plain.bin";
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        // fsync only reaches data already handed to the descriptor, so the stdio buffer is flushed
        // first.
        std::fflush(f);
        ::fsync(fileno(f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.bytes));
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_FreadSameBytes(benchmark::State& state) {
    BenchGame& g = Game();
    std::vector<char> data(g.bytes);
    for (auto _ : state) {
        FILE* f = std::fopen(g.path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(data.data(), 1, data.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.bytes));
}
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
