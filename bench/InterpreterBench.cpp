// Commands per second of one common event of 1,000 or 1,000,000 variable additions,
// through the general road (the handler decodes every coded number) and
// through the pre-linked fast path. The ratio shows what the pre-link pass
// gains; the frame budget is 5,000,000 commands in well under 16.7 ms.
#include <benchmark/benchmark.h>

#include <array>

#include "gamedata/CommonEventData.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/PreLink.h"
#include "shell/GameSystem.h"

namespace {

// Stands in for the variable operation until its own handler is registered:
// the same decoding work for V1 = V1 + 1.
bool BenchAdd(Game_Interpreter& in) {
    const int32_t a = in.ReadIntArg(in.Arg(2)), b = in.ReadIntArg(in.Arg(3));
    in.StoreInt(in.Arg(1), a + b);
    return true;
}

std::vector<EventCommand> Script(int commands) {
    EventCommand add;
    add.intArgs = {121, 2000001, 2000001, 1, 0};
    std::vector<EventCommand> list(static_cast<size_t>(commands), add);
    EventCommand end;
    end.intArgs = {-1};
    list.push_back(end);
    return list;
}

void Setup(int commands) {
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(1, sizes);
    if (!Interp_GetCommand(121).fn) Interp_RegisterCommand(121, BenchAdd, CMD_NEXT);
    CommonEvent_ResizeList(1);
    g_CommonEvents[0].commands = Script(commands);
}

// One run of the whole list: the pre-linked common event, or the same list
// unlinked, as a map page runs.
void RunOnce(Game_Interpreter& in, const std::vector<EventCommand>* general) {
    if (!general) in.StartCommonEventRun(0, -1);
    else in.StartExternalRun(general, -1, -1);
    g_CommandsThisFrame = 0;
    g_CommandWorkThisFrame = 0;
    in.RunFrame();
}

void BM_InterpreterGeneralRoad(benchmark::State& state) {
    const int commands = static_cast<int>(state.range(0));
    Setup(commands);
    const std::vector<EventCommand> general = Script(commands);
    Game_Interpreter in;
    for (auto _ : state) RunOnce(in, &general);
    benchmark::DoNotOptimize(g_Variables.intSets[0][1]);
    state.SetItemsProcessed(state.iterations() * commands);
}
BENCHMARK(BM_InterpreterGeneralRoad)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_InterpreterPrelinked(benchmark::State& state) {
    const int commands = static_cast<int>(state.range(0));
    Setup(commands);
    Interp_PrelinkCommonEvents();
    Game_Interpreter in;
    for (auto _ : state) RunOnce(in, nullptr);
    benchmark::DoNotOptimize(g_Variables.intSets[0][1]);
    state.SetItemsProcessed(state.iterations() * commands);
    // The frame budget of 5,000,000 commands at this rate, against a 16.7 ms frame.
    state.counters["ms_per_5M"] = benchmark::Counter(static_cast<double>(state.iterations() * commands) / 5e9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InterpreterPrelinked)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
}  // namespace
