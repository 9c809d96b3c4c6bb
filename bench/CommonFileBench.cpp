#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "gamedata/CommonEventData.h"
#include "gamedata/DataFolders.h"
#include "gamedata/GamedataLoad.h"
#include "interpreter/PreLink.h"
#include "shell/ShellGlobals.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

// One load of a ".common" file as command 300 makes it (read the file, link
// what it added) after n common events are loaded and linked already. A load
// costs what it adds, so the times stay level as n grows: compare the rows.
namespace {

std::vector<EventCommand> Lines() {
    std::vector<EventCommand> out;
    for (int i = 0; i < 200; ++i)
        out.push_back(i % 2 == 0 ? Writer_MakeCommand({121, 1100007, i, 0, 0x100}) : Writer_MakeCommand({103}, {"x"}));
    out.push_back(Writer_MakeCommand({0}));
    return out;
}

struct CommonFileFolder {
    CommonFileFolder() {
        root = (std::filesystem::temp_directory_path() / ("vorn-commonbench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root);
        CommonEventData ce;
        ce.commands = Lines();
        const std::vector<uint8_t> bytes = Writer_CommonExtraFile({ce});
        std::ofstream(root + "/one.common", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        g_BaseDir = g_DataRoot = g_DataDirName = root + "/";
        if (::chdir(root.c_str()) != 0) root.clear();
    }
    ~CommonFileFolder() { std::filesystem::remove_all(root); }
    std::string root;
};

void BM_CommonFileLoadAfter(benchmark::State& state) {
    static CommonFileFolder folder;
    const size_t n = static_cast<size_t>(state.range(0));
    CommonEventData linked;
    linked.commands = Lines();
    g_CommonEvents.assign(n, linked);
    // The list grows by doubling, a cost spread over the loads; room is made
    // here so that each row times the loads alone.
    g_CommonEvents.reserve(2 * n);
    Interp_PrelinkCommonEvents();
    for (auto _ : state) {
        const int first = static_cast<int>(g_CommonEvents.size());
        benchmark::DoNotOptimize(CommonEvent_LoadExtraFile("one.common", first));
        Interp_PrelinkAddedCommonEvents(static_cast<size_t>(first));
        state.PauseTiming();
        g_CommonEvents.resize(n);
        Gamedata_Release(GD_HOLD_COMMON_FILES);
        state.ResumeTiming();
    }
    g_CommonEvents.assign(1, CommonEventData{});
}
BENCHMARK(BM_CommonFileLoadAfter)->Arg(1000)->Arg(10000)->Arg(50000);

}  // namespace
