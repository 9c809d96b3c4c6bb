// Commands per second of the variable operation and the variable branch in the
// forms that stay with their handlers after the pre-link pass: the general
// road decodes every coded number, the linked road reads the cells the pass
// gave it. The linked road reports linked_vs_general: how many times faster it
// runs the script than the general road timed in the same run (the goal: never
// below 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "gamedata/CommonEventData.h"
#include "interpreter/CmdBranch.h"
#include "interpreter/CmdVariable.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/PreLink.h"
#include "shell/GameSystem.h"

namespace {
constexpr int kRepeats = 100000;

EventCommand Cmd(std::vector<int32_t> args, int indent = 0) {
    EventCommand c;
    c.intArgs = std::move(args);
    c.indent = static_cast<uint8_t>(indent);
    return c;
}

// V1 = max(V1, V2 x V3) (an assignment the pass leaves to the handler), then a
// two-condition branch on V1, repeated.
std::vector<EventCommand> Script() {
    std::vector<EventCommand> list;
    for (int i = 0; i < kRepeats; ++i) {
        list.push_back(Cmd({121, 2000001, 2000002, 2000003, (6 << 8) | (2 << 12)}));
        list.push_back(Cmd({111, 2, 2000001, 5, 0x10 | 0, 2000001, 2000002, 2}));
        list.push_back(Cmd({401, 1}));
        list.push_back(Cmd({0}, 1));
        list.push_back(Cmd({499}));
    }
    list.push_back(Cmd({-1}));
    return list;
}

void Setup(bool linked) {
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(1, sizes);
    g_Variables.intSets[0][2] = 3;
    g_Variables.intSets[0][3] = 4;
    Interp_RegisterAllCommands();
    Interp_RegisterVariableCommands();
    Interp_RegisterBranchCommands();
    CommonEvent_ResizeList(1);
    g_CommonEvents[0].commands = Script();
    if (linked) Interp_PrelinkCommonEvents();
}

void RunScript(Game_Interpreter& in) {
    in.StartCommonEventRun(0, -1);
    g_CommandsThisFrame = 0;
    g_CommandWorkThisFrame = 0;
    in.RunFrame();
}

// Seconds of one run of the script on the general road, the best of a few,
// measured once in this run so the ratio compares like with like.
double GeneralRoadSeconds() {
    static const double seconds = [] {
        Setup(false);
        Game_Interpreter in;
        RunScript(in);
        double best = 1e9;
        for (int i = 0; i < 15; ++i) {
            const auto start = std::chrono::steady_clock::now();
            RunScript(in);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void Run(benchmark::State& state, bool linked) {
    const double general = linked ? GeneralRoadSeconds() : 0;
    Setup(linked);
    Game_Interpreter in;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) RunScript(in);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(g_Variables.intSets[0][1]);
    state.SetItemsProcessed(state.iterations() * kRepeats * 4);
    if (linked && seconds > 0) state.counters["linked_vs_general"] = general * static_cast<double>(state.iterations()) / seconds;
}

void BM_CommandsGeneralRoad(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_CommandsGeneralRoad)->Unit(benchmark::kMillisecond);

void BM_CommandsLinkedRoad(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_CommandsLinkedRoad)->Unit(benchmark::kMillisecond);
}  // namespace
