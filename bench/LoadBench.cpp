/*
 * Builds a temporary game folder once, holding a 200 x 200 map with 500 events and a common-event
 * file of 1,000 events, then times loading each file against reading its bytes alone. Folder()
 * creates the folder on its first call and points the data roots at it, so each benchmark calls it
 * before touching the files. The folder is removed when that static is destroyed at exit.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "gamedata/CommonEventData.h"
#include "gamedata/DataFolders.h"
#include "gamedata/DataReader.h"
#include "gamedata/MapData.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"
#include "writer/MapWriter.h"

// Map and common-event loading against the bare read of the same file, so the
// parse cost shows as a ratio over the file layer's.
namespace {

struct BenchFolder {
    BenchFolder() {
        // The process id in the name gives two runs at once separate folders, so neither deletes
        // the other's files.
        root = (std::filesystem::temp_directory_path() / ("vorn-loadbench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root + "/BasicData");
        // The loaders below take names relative to this root, such as "bench.mps", so it must end
        // in a slash.
        g_DataRoot = g_DataDirName = root + "/";

        MapData map;
        map.header.width = 200;
        map.header.height = 200;
        map.InitLayers();
        for (int e = 0; e < 500; ++e) {
            MapEventData ev;
            // Ids run from 500 down to 1, the reverse of the events' order in the list.
            ev.id = 500 - e;
            ev.name = "event";
            // Each event holds 40 message commands, 20,000 in the map.
            ev.pages[0].commands.assign(40, Writer_MakeCommand({101, 1, 2}, {"text of a message line"}));
            map.events.push_back(ev);
        }
        MapWriteOptions mo;
        mo.seal.seeds[0] = 11;
        Write("bench.mps", Writer_MapFile(map, mo));

        std::vector<CommonEventData> list(1000);
        // Each of the 1,000 common events holds 60 commands, 60,000 in all.
        for (auto& ce : list) ce.commands.assign(60, Writer_MakeCommand({121, 1000000, 2}, {"name"}));
        CommonEventWriteOptions co;
        co.seal.seeds[1] = 5;
        Write("BasicData/CommonEvent.dat", Writer_CommonEventFile(list, co));
    }
    ~BenchFolder() { std::filesystem::remove_all(root); }

    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        std::ofstream(root + "/" + rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string root;
};

BenchFolder& Folder() {
    // A function-local static is built on first use, so the files are written once, outside any
    // timed loop.
    static BenchFolder folder;
    return folder;
}

void BM_ReadMapFileOnly(benchmark::State& state) {
    const std::string path = Folder().root + "/bench.mps";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Data_LoadFile(path, DATA_MAX_MAP_BYTES));
        Data_FreeBuffer();
    }
}
BENCHMARK(BM_ReadMapFileOnly);

void BM_LoadMap(benchmark::State& state) {
    // Called only to make sure the folder and data root exist before the timed loads.
    Folder();
    MapData map;
    for (auto _ : state) benchmark::DoNotOptimize(map.Load("bench.mps"));
}
BENCHMARK(BM_LoadMap);

void BM_ReadCommonEventFileOnly(benchmark::State& state) {
    const std::string path = Folder().root + "/BasicData/CommonEvent.dat";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Data_LoadFile(path, DATA_MAX_COMMON_EVENT_BYTES));
        Data_FreeBuffer();
    }
}
BENCHMARK(BM_ReadCommonEventFileOnly);

void BM_LoadCommonEvents(benchmark::State& state) {
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(CommonEvent_LoadFile("BasicData/CommonEvent.dat"));
}
BENCHMARK(BM_LoadCommonEvents);

}  // namespace
