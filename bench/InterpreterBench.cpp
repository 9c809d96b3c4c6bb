// Commands per second of one common event of 1,000 or 1,000,000 variable additions,
// through the general road (the handler decodes every coded number) and
// through the pre-linked fast path. The ratio shows what the pre-link pass
// gains; the frame budget is 5,000,000 commands in well under 16.7 ms.
//
// BM_HeldFrame: what a frame costs a script the work meter holds in every
// frame (its second frame of an endless loop, as a known spender), by the
// kind of loop: frame_ms is meant to be about the meter's nominal time (a
// unit about 1.5 ns, so about 0.3 s) and ns_per_unit about 1.5.
// BM_AppendsBuildingAText: 120,000 appends of "item \v[1], " to one string
// in a frame (a text of 1.4 MB), which must end in the frame it began well
// under a second; meter_share is the part of the meter it draws.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <string>

#include "gamedata/CommonEventData.h"
#include "CommandWorld.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/PreLink.h"
#include "interpreter/WorkMeter.h"
#include "shell/GameSystem.h"
#include "writer/EventWriter.h"

namespace {

// The processor time of this thread, in seconds: what a frame costs the
// machine, which others' work on a loaded machine does not stretch.
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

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

EventCommand Line(std::vector<int32_t> args, int indent = 0, std::vector<std::string> strings = {}) {
    EventCommand c = Writer_MakeCommand(std::move(args), std::move(strings));
    c.indent = static_cast<uint8_t>(indent);
    return c;
}

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The time of one frame of `in` as the frame loop runs it (the meter's
// frame begun, the count of commands zeroed).
double TimedFrame(Game_Interpreter& in) {
    g_CommandsThisFrame = 0;
    Interp_BeginFrameWork();
    const double start = ThreadSeconds();
    in.RunFrame();
    return ThreadSeconds() - start;
}

// An endless loop of one kind, held by the meter: the first frame spends
// it, the second (timed) is the held frame of a known spender.
//  0: jumps to a label the jump's text names through a code ("t\v[1]");
//  1: appends of "item \v[1], " to a growing text (emptied every 400,000);
//  2: the same jumps past 4,000 comments before their label.
void BM_HeldFrame(benchmark::State& state) {
    Bench_SetupCommands();
    std::vector<EventCommand> list;
    switch (state.range(0)) {
        case 0:
            list = {Line({212}, 0, {"t0"}), Line({121, 2000002, 2000002, 1, 0}), Line({213}, 0, {"t\\v[1]"})};
            state.SetLabel("coded label jumps");
            break;
        case 1:
            list = {Line({170}), Line({179, 400000}, 1), Line({122, 3000002, 1 << 8, 0}, 2, {"item \\v[1], "}),
                    Line({498}, 1), Line({122, 3000002, 0, 0}, 1, {""}), Line({498})};
            state.SetLabel("appends to a growing text");
            break;
        default:
            list = {Line({213}, 0, {"t\\v[1]"})};
            list.insert(list.end(), 4000, Line({103}, 0, {"a comment"}));
            list.push_back(Line({212}, 0, {"t0"}));
            list.push_back(Line({213}, 0, {"t\\v[1]"}));
            state.SetLabel("coded label jumps past 4,000 lines");
            break;
    }
    list.push_back(Line({-1}));
    g_InterpCommandBudget = INT32_MAX;  // the guard never stops the loop here
    double worst = 0, units = 0, worstCpu = 0;
    for (auto _ : state) {
        Game_Interpreter in;
        in.StartExternalRun(&list, -1, -1);
        Interp_ResetWorkMeter();
        TimedFrame(in);
        const double cpuStart = ThreadCpuSeconds();
        const double secs = TimedFrame(in);
        worstCpu = std::max(worstCpu, ThreadCpuSeconds() - cpuStart);
        if (secs > worst) {
            worst = secs;
            units = static_cast<double>(g_CommandWorkThisFrame);
        }
    }
    g_InterpCommandBudget = INTERP_COMMAND_BUDGET;
    state.counters["frame_ms"] = worst * 1000;
    // The frame's processor time: what others' work on a busy machine adds
    // to the wall time left out.
    state.counters["frame_cpu_ms"] = worstCpu * 1000;
    state.counters["ns_per_unit"] = units > 0 ? worst * 1e9 / units : 0;
    state.counters["meter_share"] = units / INTERP_WORK_BUDGET;
}
BENCHMARK(BM_HeldFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AppendsBuildingAText(benchmark::State& state) {
    Bench_SetupCommands();
    g_Variables.intSets[0][1] = 7;
    const std::vector<EventCommand> list = {Line({179, 120000}), Line({122, 3000002, 1 << 8, 0}, 1, {"item \\v[1], "}),
                                            Line({498}), Line({-1})};
    double worst = 0, units = 0;
    for (auto _ : state) {
        g_Variables.WriteString(3000002, nullptr, "");
        Game_Interpreter in;
        in.StartExternalRun(&list, -1, -1);
        Interp_ResetWorkMeter();
        const double secs = TimedFrame(in);
        if (!in.IsIdle()) state.SkipWithError("the appends did not end in their frame");
        worst = std::max(worst, secs);
        units = static_cast<double>(g_CommandWorkThisFrame);
    }
    state.counters["frame_ms"] = worst * 1000;
    state.counters["meter_share"] = units / INTERP_WORK_BUDGET;
    state.counters["text_bytes"] = static_cast<double>(g_Variables.strings[2].size());
}
BENCHMARK(BM_AppendsBuildingAText)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
