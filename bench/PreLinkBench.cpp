#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "interpreter/CmdEventControl.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/PreLink.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "writer/EventWriter.h"

// The pre-link pass over one common event of n lines full of jumps to labels:
// a chain of labels each reached from inside a loop above it, and as many
// jumps to a label the event does not hold. Linking costs the same per line
// however long the event: per_line_vs_10k, each row's time a line against an
// event of 10,000 lines linked in the same run, stays near 1 (a search of the
// whole list for each jump made it grow with the length).
namespace {

EventCommand Line(std::vector<int32_t> args, int indent = 0, std::vector<std::string> strings = {}) {
    EventCommand c = Writer_MakeCommand(std::move(args), std::move(strings));
    c.indent = static_cast<uint8_t>(indent);
    return c;
}

std::vector<EventCommand> JumpsList(size_t lines) {
    std::vector<EventCommand> out;
    out.reserve(lines + 1);
    for (int k = 0; out.size() + 5 <= lines; ++k) {
        out.push_back(Line({212}, 0, {"b" + std::to_string(k)}));
        out.push_back(Line({170}));
        out.push_back(Line({213}, 1, {"b" + std::to_string(k + 1)}));
        out.push_back(Line({498}));
        out.push_back(Line({213}, 0, {"missing"}));
    }
    out.push_back(Line({0}));
    return out;
}

// Seconds of one pass over a fresh copy of `list`.
double LinkSeconds(const std::vector<EventCommand>& list) {
    g_CommonEvents.assign(1, CommonEventData{});
    g_CommonEvents[0].commands = list;
    const auto start = std::chrono::steady_clock::now();
    Interp_PrelinkCommonEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The baseline, measured once in this run so the ratios compare like with
// like: the quickest of ten passes a line, as each row's own is taken.
double BaselineSecondsPerLine() {
    static const double perLine = [] {
        const std::vector<EventCommand> list = JumpsList(10000);
        double best = LinkSeconds(list);
        for (int i = 0; i < 9; ++i) best = std::min(best, LinkSeconds(list));
        return best / static_cast<double>(list.size());
    }();
    return perLine;
}

void BM_PrelinkLabelJumps(benchmark::State& state) {
    const double baseline = BaselineSecondsPerLine();
    const std::vector<EventCommand> list = JumpsList(static_cast<size_t>(state.range(0)));
    double best = -1;
    for (auto _ : state) {
        state.PauseTiming();
        g_CommonEvents.assign(1, CommonEventData{});
        g_CommonEvents[0].commands = list;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Interp_PrelinkCommonEvents();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best < 0 ? secs : std::min(best, secs);
    }
    g_CommonEvents.assign(1, CommonEventData{});
    const double perLine = best / static_cast<double>(list.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
    state.counters["per_line_vs_10k"] = perLine / baseline;
}
BENCHMARK(BM_PrelinkLabelJumps)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A linked jump back over n empty loops, run: it costs the loops it changes
// (none here), not the lines it passes over. per_jump_vs_16, each row's time
// a jump against a jump over 16 loops in the same run, stays near 1 (a replay
// of the loop lines between made it grow with n).
std::vector<EventCommand> FarJumpList(int loops) {
    std::vector<EventCommand> out{Line({212}, 0, {"L"})};
    for (int k = 0; k < loops; ++k) {
        out.push_back(Line({170}));
        out.push_back(Line({498}));
    }
    out.push_back(Line({213}, 0, {"L"}));
    out.push_back(Line({0}));
    return out;
}

double JumpSeconds(int loops, int jumps) {
    g_CommonEvents.assign(1, CommonEventData{});
    g_CommonEvents[0].commands = FarJumpList(loops);
    Interp_PrelinkCommonEvents();
    Game_Interpreter in;
    in.StartCommonEventRun(0, -1);
    const int at = 1 + 2 * loops;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < jumps; ++i) {
        in.line = at;
        in.currentCommand = &g_CommonEvents[0].commands[static_cast<size_t>(at)];
        Cmd_JumpToLabel(in);
        g_CommandsThisFrame = 0;
        g_CommandWorkThisFrame = 0;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(in.line);
    return secs / jumps;
}

void BM_FarLabelJumpRun(benchmark::State& state) {
    constexpr int kJumps = 100000;
    static const double baseline = JumpSeconds(16, kJumps);
    double best = -1;
    for (auto _ : state) {
        const double secs = JumpSeconds(static_cast<int>(state.range(0)), kJumps);
        best = best < 0 ? secs : std::min(best, secs);
    }
    g_CommonEvents.assign(1, CommonEventData{});
    state.counters["per_jump_vs_16"] = best / baseline;
}
BENCHMARK(BM_FarLabelJumpRun)->Arg(16)->Arg(4000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
