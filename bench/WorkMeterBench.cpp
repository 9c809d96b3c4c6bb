// The interpreter's work meter (interpreter/WorkMeter.h): what one frame
// costs when a script spends the whole meter, by the kind of work that
// spends it, and what the heaviest frames a game could ship cost and draw.
// ns_per_unit is the frame's time over the units it drew: the units are
// meant to take about equal time (a unit is about 1.5 ns), so the rows
// should sit within a factor of two of one another (a release build on a
// core beside others' builds, the worst of three runs: 1.25 ns for lines,
// the cheapest, to 1.8 for splits); frame_ms of a spent meter is what a
// hostile script leaves of a frame rate (0.21 to 0.37 s). Each rate
// is set from the slowest case of its kind: the string copies row lands in
// fresh memory, where BM_StringCopyFrame's copies into reused memory cost
// far less. The heavy frames' meter_share is the part of the meter each
// draws: the frame of searches 0.0004 and 1 ms through the label index;
// 10,000 appends 0.1; a 13,000-line text taken apart 0.3.
// BM_LabelIndexBuild's ns_per_line sets the units a line of a long list
// costs.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <utility>
#include <string>
#include <vector>

#include "AsCommand.h"
#include "data/GameFiles.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/MapData.h"
#include "interpreter/CmdMapParty.h"
#include "CommandWorld.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "platform/SafeFile.h"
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

EventCommand Line(std::vector<int32_t> args, int indent = 0, std::vector<std::string> strings = {}) {
    EventCommand c = Writer_MakeCommand(std::move(args), std::move(strings));
    c.indent = static_cast<uint8_t>(indent);
    return c;
}

std::string Repeat(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t k = 0; k < times; ++k) out += text;
    return out;
}

// Seconds and units of one frame of `list`, run from its top as a map page
// runs (unlinked), the quickest of a few.
// With `lines` given, also the time of a line looked at (ns_per_line).
// With `strings`, the string variables are set to them before each frame.
void RunFrames(benchmark::State& state, const std::vector<EventCommand>& list, size_t lines = 0,
               const std::vector<std::string>* strings = nullptr) {
    Game_Interpreter in;
    double best = -1;
    int units = 0;
    for (auto _ : state) {
        if (strings != nullptr) g_Variables.strings = *strings;
        in.StartExternalRun(&list, -1, -1);
        g_CommandsThisFrame = 0;
        g_CommandWorkThisFrame = 0;
        const double start = ThreadSeconds();
        in.RunFrame();
        const double secs = ThreadSeconds() - start;
        best = best < 0 ? secs : std::min(best, secs);
        units = g_CommandWorkThisFrame;
    }
    state.counters["frame_ms"] = best * 1000;
    state.counters["ns_per_unit"] = units > 0 ? best * 1e9 / units : 0;
    state.counters["meter_share"] = static_cast<double>(units) / INTERP_WORK_BUDGET;
    if (lines > 0) state.counters["ns_per_line"] = best * 1e9 / static_cast<double>(lines);
}

// 500 comments, then 12,000 passes of {add, jump to the next line's label}.
void BM_HeavyFrameOfSearches(benchmark::State& state) {
    Bench_SetupCommands();
    std::vector<EventCommand> page{Line({212}, 0, {"top"})};
    page.insert(page.end(), 500, Line({103}, 0, {"a comment"}));
    const std::vector<EventCommand> rest = {Line({179, 12000}), Line({121, 2000001, 2000001, 1, 0}, 1),
                                            Line({213}, 1, {"n"}), Line({212}, 1, {"n"}), Line({498}),
                                            Line({-1})};
    page.insert(page.end(), rest.begin(), rest.end());
    RunFrames(state, page);
}
BENCHMARK(BM_HeavyFrameOfSearches)->Unit(benchmark::kMillisecond);

// Endless loops that spend the meter: searches looking at lines (a coded
// jump past 40,000 comments), searches hashing one 2,048-byte label text
// said 2,048 times, searches expanding labels that bring 1 MiB each, plain
// jumps whose label index follows thousands of loop parents, and copies of
// an 8 MiB string.
void BM_SpentMeterFrame(benchmark::State& state) {
    Bench_SetupCommands();
    std::vector<EventCommand> list;
    switch (state.range(0)) {
        case 0:
            // Each round looks at 40,000 lines for the label below and as
            // many back for the loop's start.
            g_Variables.WriteString(3000001, nullptr, "a");
            list = {Line({170}), Line({213}, 1, {"\\s[1]"})};
            list.insert(list.end(), 40000, Line({103}, 1, {"a comment"}));
            list.push_back(Line({212}, 1, {"a"}));
            list.push_back(Line({498}));
            state.SetLabel("lines");
            break;
        case 1:
            g_Variables.WriteString(3000001, nullptr, "zz");
            list = {Line({170})};
            list.insert(list.end(), 2048, Line({212}, 1, {std::string(2048, 'q')}));
            list.push_back(Line({212}, 1, {"zz"}));
            list.push_back(Line({213}, 1, {"\\s[1]"}));
            list.push_back(Line({498}));
            state.SetLabel("hashed label texts");
            break;
        case 2:
            g_Variables.WriteString(3000001, nullptr, std::string(size_t{1} << 20, 'x'));
            g_Variables.WriteString(3000002, nullptr, "end");
            list = {Line({212}, 0, {"top"})};
            for (int k = 0; k < 200; ++k) list.push_back(Line({212}, 0, {"\\s[1]" + std::to_string(k)}));
            list.push_back(Line({213}, 0, {"\\s[2]"}));
            list.push_back(Line({212}, 0, {"end"}));
            list.push_back(Line({213}, 0, {"top"}));
            state.SetLabel("expanded label texts");
            break;
        case 3:
            // Plain jumps in and out of 2,000 nested loops: each round the
            // label index follows 2,000 loop parents and the jump opens the
            // loops, then the jump back follows them and closes them.
            list = {Line({212}, 0, {"top"}), Line({213}, 0, {"deep"})};
            for (int k = 0; k < 2000; ++k) list.push_back(Line({170}, k % 200));
            list.push_back(Line({212}, 0, {"deep"}));
            list.push_back(Line({213}, 0, {"top"}));
            state.SetLabel("loop parents followed");
            break;
        case 4:
            g_Variables.WriteString(3000001, nullptr, std::string(size_t{8} << 20, 'x'));
            list = {Line({170}), Line({122, 3000002, 1, 3000001}, 1, {""}), Line({498})};
            state.SetLabel("string copies");
            break;
        case 5:
            // A string command whose text says an 8 MiB string 2,000 times:
            // each value is put in front of the ones after it, which it
            // pushes past the expansion bound.
            g_Variables.WriteString(3000001, nullptr, std::string(size_t{8} << 20, 'x'));
            list = {Line({170}), Line({122, 3000002, 0, 0}, 1, {Repeat("\\s[1]", 2000)}), Line({498})};
            state.SetLabel("expansions of long values");
            break;
        case 12:
            // 2,000 colour codes whose numbers are written as an 8 MiB
            // string: each value made, then taken off with its code.
            g_Variables.WriteString(3000001, nullptr, std::string(size_t{8} << 20, 'x'));
            list = {Line({170}), Line({122, 3000002, 0, 0}, 1, {Repeat("\\c[\\s[1]]", 2000)}), Line({498})};
            state.SetLabel("expansions of long values taken off");
            break;
        case 6:
            // A text dense with codes: 8 KiB of number codes and runs.
            list = {Line({170}), Line({122, 3000002, 0, 0}, 1, {Repeat("\\v[1]\\c[2]", 800)}), Line({498})};
            state.SetLabel("expansions dense with codes");
            break;
        case 7:
            // A 1 MiB text of brackets and colons with one code at its end.
            list = {Line({170}), Line({122, 3000002, 0, 0}, 1, {Repeat("]:", size_t{1} << 19) + "\\v[1]"}),
                    Line({498})};
            state.SetLabel("expansions of long plain texts");
            break;
        case 8:
            // Searches of an 8 MiB text for what it does not hold (a search
            // walks it a byte at a time).
            g_Variables.WriteString(3000001, nullptr, std::string(size_t{8} << 20, 'x'));
            g_Variables.WriteString(3000002, nullptr, "xy");
            list = {Line({170}), Line({112, 1, 3000001 | (1 << 24) | (2 << 28), 3000002}, 1),
                    Line({498})};
            state.SetLabel("string searches");
            break;
        case 9:
            // First lines of an 8 MiB text without a line end (operation 2:
            // the whole text walked for one).
            g_Variables.WriteString(3000001, nullptr, std::string(size_t{8} << 20, 'x'));
            list = {Line({170}), Line({122, 3000002, 1 | (2 << 8), 3000001}, 1), Line({498})};
            state.SetLabel("string splits");
            break;
        case 10:
            // A variable operation over the whole normal set, again and again.
            list = {Line({170}), Line({121, 2000000, 2000001, 1, (1 << 16) | (1 << 3), 99}, 1), Line({498})};
            state.SetLabel("targets of a run");
            break;
        case 13:
            // Appends to a text that grows frame after frame (a log built
            // without end): the store grows past the most it held.
            g_Variables.WriteInt(2000001, 7);
            list = {Line({170}), Line({122, 3000002, 1 << 8, 0}, 1, {"item \\v[1], "}), Line({498})};
            state.SetLabel("appends to a growing text");
            break;
        case 14:
        case 15: {
            // Files read by a string command: a 1 MiB file, again and again;
            // or a name no folder holds, in a root of 5,000 files.
            static const std::string root = [] {
                char tmpl[] = "/tmp/vorn-spent-XXXXXX";
                std::string path = ::mkdtemp(tmpl) ? tmpl : "/tmp";
                const std::string big(size_t{1} << 20, 'r');
                SafeFile_Write(path, "big.txt", big.data(), big.size());
                for (int k = 0; k < 5000; ++k) SafeFile_Write(path, "picture" + std::to_string(k) + ".png", "", 0);
                return path + "/";
            }();
            g_BaseDir = root;
            g_DataDirName = "Data/";
            g_DataRoot = root + g_DataDirName;
            list = {Line({170}), Line({122, 3000002, 5 << 8, 0}, 1, {state.range(0) == 14 ? "big.txt" : "missing.txt"}),
                    Line({498})};
            state.SetLabel(state.range(0) == 14 ? "file reads" : "lookups that miss");
            break;
        }
        default:
            // The same with every operand and the target read through a
            // variable that names it.
            for (int k = 0; k < 100; ++k) g_Variables.WriteInt(2000000 + k, 2000000 + k);
            list = {Line({170}),
                    Line({121, 2000000, 2000001, 2000002, (1 << 16) | (1 << 4) | (1 << 5) | (1 << 6), 99}, 1),
                    Line({498})};
            state.SetLabel("targets of a run read through variables");
            break;
    }
    list.push_back(Line({-1}));
    RunFrames(state, list);
}
BENCHMARK(BM_SpentMeterFrame)->DenseRange(0, 15)->Unit(benchmark::kMillisecond)->Iterations(3);

// The expansion's rates, case by case: an endless loop copying string 1
// (whose codes the copy expands) into string 2, string 1 a text of `bytes`
// made of one piece repeated: plain texts, texts dense with codes of each
// kind (nested value codes, escaped and lone backslashes, number codes with
// short literals, backslashes that complete no code, alignment marks, line
// ends), and the mix of a mutated game's texts. ns_per_unit of each must
// sit at or below the meter's 1.5 ns (the slowest sets the rates). The CR
// cases: CRs alone, after letters, before line feeds, inside a code's
// brackets and beside codes of each kind, values holding CRs and codes that
// a database code's second pass scans again (string 5), and values of 1 MiB
// (string 7) between CRs that push the text past the expansion bound.
struct ExpandCase {
    const char* label;
    const char* piece;
    size_t bytes;
};
constexpr ExpandCase kExpandCases[] = {
    {"plain 4 KiB", "x", 4096},
    {"plain 256 KiB", "x", 256 << 10},
    {"plain 4 MiB", "x", 4 << 20},
    {"wide characters 64 KiB", "\xE6\x97\xA5\xE6\x9C\xAC", 64 << 10},
    {"nested value codes", "\\s[\\v[1]]", 64 << 10},
    {"escaped backslashes", "\\\\", 64 << 10},
    {"number codes and short literals", "\\v[1]x", 64 << 10},
    {"colour codes", "\\c[2]", 64 << 10},
    {"backslashes completing no code", "\\sz", 64 << 10},
    {"lone backslashes", "\\ ", 64 << 10},
    {"alignment marks", "<C>", 64 << 10},
    {"line ends", "\r", 64 << 10},
    {"string codes of a long value", "\\s[4]", 64 << 10},
    {"a mix of a mutated game", "\\s[\\v[1]]\\\\ab\\v[2]<R>\\c[\\v[1]]", 64 << 10},
    {"nested value codes 4 KiB", "\\s[\\v[1]]", 4096},
    {"a mix 256 KiB", "\\s[\\v[1]]\\\\ab\\v[2]<R>\\c[\\v[1]]", 256 << 10},
    {"lone CRs", "a\r", 64 << 10},
    {"CR LF", "\r\n", 64 << 10},
    {"CR LF 4 MiB", "\r\n", 4 << 20},
    {"CRs in brackets", "\\v[1\r2]\r", 64 << 10},
    {"CRs beside codes", "\\c[2]\r\\v[1]\r\n\\\\\r<C>\r\\s[3]x\r", 64 << 10},
    {"CRs of values scanned again", "\\s[5]\\udb[0:0]\r", 64 << 10},
    {"CRs past the bound", "\\s[7]\r\r\n", 64 << 10},
};

// One frame of `list` from its top: its seconds and the units it drew.
std::pair<double, int> TimedFrame(Game_Interpreter& in, const std::vector<EventCommand>& list) {
    in.StartExternalRun(&list, -1, -1);
    g_CommandsThisFrame = 0;
    g_CommandWorkThisFrame = 0;
    const auto start = std::chrono::steady_clock::now();
    in.RunFrame();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), g_CommandWorkThisFrame};
}

// Each case beside the cheapest work, lines looked at (1.05 to 1.25 ns a
// unit on a quiet core), frame by frame: vs_lines is the case's time a unit
// over theirs, which a loaded machine changes far less than either.
void BM_ExpandRateFrame(benchmark::State& state) {
    Bench_SetupCommands();
    std::vector<EventCommand> lines = {Line({170}), Line({213}, 1, {"\\s[9]"})};
    lines.insert(lines.end(), 40000, Line({103}, 1, {"a comment"}));
    lines.push_back(Line({212}, 1, {"a"}));
    lines.push_back(Line({498}));
    lines.push_back(Line({-1}));
    g_Variables.WriteString(3000009, nullptr, "a");
    const ExpandCase& c = kExpandCases[state.range(0)];
    const std::string piece = c.piece;
    g_Variables.WriteInt(2000001, 3);
    g_Variables.WriteInt(2000002, 12);
    g_Variables.WriteString(3000003, nullptr, "ab");
    g_Variables.WriteString(3000004, nullptr, std::string(64, 'y'));
    g_Variables.WriteString(3000005, nullptr, "a\rb\r\n\\v[1]\r\\c[\r2]");
    g_Variables.WriteString(3000007, nullptr, std::string(size_t{1} << 20, 'x'));
    // A type whose data 0 is named, for the codes that bring a name.
    g_UserDB = DataBase();
    g_UserDB.kind = DB_KIND_USER;
    g_UserDB.types.resize(1);
    g_UserDB.tables.resize(1);
    g_UserDB.types[0].dataNames = {"n\r"};
    g_Variables.WriteString(3000001, nullptr, Repeat(piece, (c.bytes + piece.size() - 1) / piece.size()));
    const std::vector<EventCommand> list = {Line({170}), Line({122, 3000002, 1, 3000001}, 1), Line({498}),
                                            Line({-1})};
    state.SetLabel(c.label);
    Game_Interpreter in;
    double best = 1e9, bestLines = 1e9;
    int units = 0, linesUnits = 0;
    for (auto _ : state) {
        const auto [linesSecs, linesDrawn] = TimedFrame(in, lines);
        if (linesSecs < bestLines) bestLines = linesSecs, linesUnits = linesDrawn;
        const auto [secs, drawn] = TimedFrame(in, list);
        if (secs < best) best = secs, units = drawn;
    }
    state.counters["frame_ms"] = best * 1000;
    state.counters["ns_per_unit"] = units > 0 ? best * 1e9 / units : 0;
    state.counters["vs_lines"] = units > 0 && linesUnits > 0 ? (best / units) / (bestLines / linesUnits) : 0;
}
BENCHMARK(BM_ExpandRateFrame)
    ->DenseRange(0, static_cast<int>(std::size(kExpandCases)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// What charging the meter costs ordinary commands (it must cost little):
// the processor time of a pass of a loop of kChargingPasses, run as a map
// page runs (unlinked), against a pass of {add, add} timed in the same
// benchmark, the two frames interleaved and the quickest of each taken.
// vs_two_adds of {string = "abc", add} must stay at most 1.8 and of {branch
// on a string with a code, add} at most 2.65 (the version before the meter:
// 1.56 and 2.29).
constexpr int kChargingPasses = 100000;

std::vector<EventCommand> ChargingLoop(int body) {
    const EventCommand add = Line({121, 2000002, 1, 0, 1 << 8}, 1);
    std::vector<EventCommand> list = {Line({179, kChargingPasses})};
    switch (body) {
        case 0: list.insert(list.end(), {add, add}); break;
        case 1: list.insert(list.end(), {Line({122, 3000001, 0, 0}, 1, {"abc"}), add}); break;
        case 2:
            // S2 == "abc\v[1]", which holds (V1 is 7 and S2 "abc7"), with its
            // case and the branch's end.
            list.insert(list.end(), {Line({112, 1, 3000002}, 1, {"abc\\v[1]"}), Line({401, 1}, 1),
                                     Line({499}, 1), add});
            break;
        default:
            // A text with two codes set: x\v[1]y\s[6].
            list.insert(list.end(), {Line({122, 3000001, 0, 0}, 1, {"x\\v[1]y\\s[6]"}), add});
            break;
    }
    list.push_back(Line({498}));
    list.push_back(Line({-1}));
    return list;
}

// Processor seconds of one frame of `list` (the whole loop).
double CpuFrame(Game_Interpreter& in, const std::vector<EventCommand>& list) {
    in.StartExternalRun(&list, -1, -1);
    g_CommandsThisFrame = 0;
    g_CommandWorkThisFrame = 0;
    const std::clock_t start = std::clock();
    in.RunFrame();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_ChargingCost(benchmark::State& state) {
    Bench_SetupCommands();
    g_Variables.WriteInt(2000001, 7);
    g_Variables.WriteString(3000002, nullptr, "abc7");
    g_Variables.WriteString(3000006, nullptr, "six");
    const std::vector<EventCommand> base = ChargingLoop(0), list = ChargingLoop(static_cast<int>(state.range(0)));
    Game_Interpreter in;
    double bestBase = 1e9, best = 1e9;
    for (auto _ : state) {
        bestBase = std::min(bestBase, CpuFrame(in, base));
        best = std::min(best, CpuFrame(in, list));
    }
    static const char* const kLabels[] = {"add, add", "string = abc, add", "branch on a string with a code, add",
                                          "string = a text with two codes, add"};
    state.SetLabel(kLabels[state.range(0)]);
    state.counters["ns_per_pass"] = best * 1e9 / kChargingPasses;
    state.counters["vs_two_adds"] = best / bestBase;
}
BENCHMARK(BM_ChargingCost)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(15);
// One command's frame, as Bench_AsCommand times it: the mean pass over the
// units it drew (ns_per_unit).
void OneCommand(benchmark::State& state, const std::vector<EventCommand>& list) {
    Game_Interpreter in;
    Bench_AsCommand(state, [&] {
        in.StartExternalRun(&list, -1, -1);
        g_CommandsThisFrame = 0;
        in.RunFrame();
    });
}

// The width query (122's read of "<<GET_STRING_WIDTH_COUNT>>" and a text)
// over 4 MiB of plain letters, backslashes, line ends (CR LF), wide letters,
// encoded backslashes, half-width letters, letters each before a CR, CRs
// alone and CR CR LF: each of its passes walks the whole text, whatever it
// holds, and its expansion drops every CR.
void BM_WidthQuery(benchmark::State& state) {
    Bench_SetupCommands();
    static const char* const kUnits[] = {"a", "\\", "\r\n", "\xE3\x81\x82", "\x01\x02\x01", "\xEF\xBD\xB1",
                                         "a\r", "\r", "\r\r\n"};
    static const char* const kLabels[] = {"letters",        "backslashes",        "line ends",
                                          "wide letters",   "encoded backslashes", "half-width letters",
                                          "lone CRs",       "CRs alone",          "CR CR LF"};
    const std::string unit = kUnits[state.range(0)];
    g_Variables.WriteString(3000001, nullptr,
                            "<<GET_STRING_WIDTH_COUNT>>" + Repeat(unit, (size_t{4} << 20) / unit.size()));
    state.SetLabel(kLabels[state.range(0)]);
    OneCommand(state, {Line({122, 3000002, 1 | (5 << 8), 3000001}), Line({-1})});
}
BENCHMARK(BM_WidthQuery)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(5);

// A paint of map chips (242) on a map of 4,096 x 4,096 cells, the largest a
// map may be: the whole layer with an auto tile, a row one cell tall (a
// column a cell), a column, and 100,000 paints of a single cell (each a
// ring of nine cells re-joined).
void BM_MapChipPaint(benchmark::State& state) {
    static MapData map = [] {
        MapData m;
        m.header.width = 4096;
        m.header.height = 4096;
        m.InitLayers();
        return m;
    }();
    const int kind = static_cast<int>(state.range(0));
    static const char* const kLabels[] = {"whole layer", "a row", "a column", "single cells"};
    state.SetLabel(kLabels[kind]);
    int32_t chip = 1;
    Bench_AsCommand(state, [&] {
        chip = chip == 1 ? 2 : 1;
        switch (kind) {
            case 0: Interp_PaintMapChips(map, 0, 0, 0, 4096, 4096, chip); break;
            case 1: Interp_PaintMapChips(map, 0, 0, 2000, 4096, 1, chip); break;
            case 2: Interp_PaintMapChips(map, 0, 2000, 0, 1, 4096, chip); break;
            default:
                for (int32_t k = 0; k < 100000; ++k)
                    Interp_PaintMapChips(map, 0, (k * 37) % 4096, (k * 101) % 4096, 1, 1, chip + (k & 1));
                break;
        }
    });
}
BENCHMARK(BM_MapChipPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);

// Texts copied and nothing else: a call handing on four string arguments of
// N bytes each (each read and stored in the called event's strings), in an
// endless loop. A copy's time a byte grows with the text's size: a small one
// stays in the cache, a large one lands in fresh memory (page faults).
void BM_StringCopyFrame(benchmark::State& state) {
    Bench_SetupCommands();
    CommonEvent_ResizeList(1);
    g_CommonEvents[0].commands = {Line({-1})};
    g_Variables = Game_Variables(1, std::array<int, VAR_SET_COUNT>{100});
    g_Variables.WriteString(3000001, nullptr, std::string(static_cast<size_t>(state.range(0)), 'x'));
    std::vector<EventCommand> list = {Line({170}), Line({210, 500000, 4 << 4, 3000001, 3000001, 3000001, 3000001}, 1),
                                      Line({498}), Line({-1})};
    RunFrames(state, list);
}
BENCHMARK(BM_StringCopyFrame)
    ->Arg(4096)->Arg(65536)->Arg(262144)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20)->Arg(8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Valid heavy frames a game could ship as a loading step, which must end in
// the frame they begin: 10,000 appends of a short text with a code to one
// string (128 KB at the end), and a 13,000-line (195 KB) text taken apart
// line by line with operation 3 (the first line out, the rest kept in the
// source). meter_share is the part of the meter each draws. Beside them a
// frame that took 0.4 s before the meter came: 150 writes of a number over
// 99,899 variables.
void BM_HeavyStringFrame(benchmark::State& state) {
    Bench_SetupCommands();
    std::vector<EventCommand> list;
    if (state.range(0) == 2) {
        // 150 writes of a number over 99,899 variables: 15 million targets.
        std::array<int, VAR_SET_COUNT> sizes{};
        sizes.fill(100);
        sizes[0] = 100000;
        g_Variables = Game_Variables(1, sizes);
        list = {Line({179, 150}), Line({121, 2000000, 7, 0, 1 << 16, 99898}, 1), Line({498}), Line({-1})};
        state.SetLabel("15 million targets");
    } else if (state.range(0) == 0) {
        g_Variables.WriteInt(2000001, 7);
        list = {Line({179, 10000}), Line({122, 3000001, 1 << 8, 0}, 1, {"item \\v[1], "}), Line({498}), Line({-1})};
        state.SetLabel("10,000 appends");
    } else {
        std::string text;
        for (int k = 0; k < 13000; ++k) {
            std::string line = "line " + std::to_string(100000 + k) + " ab";
            text += line + "\n";
        }
        g_Variables.WriteString(3000001, nullptr, text);
        list = {Line({179, 13000}), Line({122, 3000002, 1 | (3 << 8), 3000001}, 1), Line({498}), Line({-1})};
        state.SetLabel("13,000 lines split");
    }
    const std::vector<std::string> saved = g_Variables.strings;
    RunFrames(state, list, 0, &saved);
}
BENCHMARK(BM_HeavyStringFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The label index of a run's list built once: a list of N lines, a plain
// jump at its top to the label below its comments, in a fresh run each time
// (the frame is the index's building and the landing); and, to set it
// against, the same jump to a text with codes, which walks them. N sits at
// the steps of the units a line (Interp_LineUnits) and between: a line of a
// list that fits the cache costs little, one of a list far beyond it is a
// cache miss. ns_per_unit should sit near 1.5 ns at every N.
void BM_LabelIndexBuild(benchmark::State& state) {
    Bench_SetupCommands();
    g_Variables.WriteString(3000001, nullptr, "end");
    const auto n = static_cast<size_t>(state.range(1));
    std::vector<EventCommand> list{Line({213}, 0, {state.range(0) ? "\\s[1]" : "end"})};
    list.insert(list.end(), n - 3, Line({103}, 0, {"a comment"}));
    list.push_back(Line({212}, 0, {"end"}));
    list.push_back(Line({-1}));
    RunFrames(state, list, n);
}
BENCHMARK(BM_LabelIndexBuild)
    ->ArgsProduct({{0, 1}, {4096, 16384, 40000, 131072, 400000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace
