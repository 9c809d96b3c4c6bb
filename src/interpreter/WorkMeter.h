#pragma once
#include <cstddef>
#include <cstdint>

// The frame's meter of the work done inside commands: what a command does
// that grows with its data (the lines a label search walks, the text it
// expands, the bytes a string command copies). The count of commands
// (g_CommandsThisFrame), the step guard and system variable 108 never see it.
// Every interpreter draws on one meter a frame (g_CommandWorkThisFrame, which
// the map update zeroes with the count of commands); once it is spent, the
// dispatcher begins no further command this frame, silently, and each
// interpreter goes on at the next frame from where it stopped. The list of
// what is metered and in what units is in README.md beside this file.
//
// A unit is about the time a label search takes to look at one line of a
// list that fits the cache (3 ns on one core of the machine the benchmark
// ran on; bench/WorkMeterBench sets the other rates against it). The bound
// is far above any game a maker would ship (its heaviest frames draw well
// under a tenth of it) and, spent whole, costs 0.14 to 0.7 s, so a hostile
// script still lets the frames go on.
inline constexpr int INTERP_WORK_BUDGET = 100000000;
// Tests lower it to reach the bound quickly; the game never changes it.
extern int g_InterpWorkBudget;

// Bytes a unit stands for, by what is done with them.
inline constexpr size_t INTERP_COPY_BYTES_PER_UNIT = 32;  // copied or compared whole
inline constexpr size_t INTERP_SCAN_BYTES_PER_UNIT = 1;   // walked a byte at a time (searched, split, converted)
inline constexpr size_t INTERP_HASH_BYTES_PER_UNIT = 16;  // hashed
// A text-code expansion costs a unit a byte it reads and makes (a text
// dense with codes costs more a byte, plain bytes less), and its call as
// much as a short text.
inline constexpr uint64_t INTERP_EXPAND_CALL_UNITS = 32;
// A text-code expansion is charged from inside (text/TextExpand.cpp): a unit
// per INTERP_EXPAND_BYTES_PER_UNIT bytes it scans or copies, and
// INTERP_EXPAND_STEP_UNITS a code it handles and a piece of its tail it puts
// in front or takes off (a value is put in front in place, not copied).
inline constexpr size_t INTERP_EXPAND_BYTES_PER_UNIT = 1;
inline constexpr uint64_t INTERP_EXPAND_STEP_UNITS = 8;
inline uint64_t Interp_ExpandUnits(uint64_t read, uint64_t made) { return INTERP_EXPAND_CALL_UNITS + read + made; }

// Units for `lines` lines of a list of `listSize` lines looked at (by a label
// search, the label index's building, a scan for a block or loop end). A
// line of a list that fits the cache takes about a unit; a line of a longer
// list is a cache miss and takes more, so it costs more units a line
// (bench/WorkMeterBench, BM_LabelIndexBuild: 3 ns a line at 4,096 lines, 6
// to 8 at 16,384, 7 to 8 at 40,000, 8 to 11 at 131,072, 22 to 29 at
// 400,000).
inline constexpr size_t INTERP_CACHED_LIST_LINES = 16384;   // 1 unit a line up to here
inline constexpr size_t INTERP_MIDDLE_LIST_LINES = 131072;  // 3 a line up to here, 9 beyond
inline uint64_t Interp_LineUnits(uint64_t lines, size_t listSize) {
    const uint64_t perLine = listSize <= INTERP_CACHED_LIST_LINES ? 1 : listSize <= INTERP_MIDDLE_LIST_LINES ? 3 : 9;
    return lines * perLine;
}

// Draws units from the frame's meter (it saturates at its top).
void Interp_ChargeWork(uint64_t units);
// Draws the units that `bytes` bytes at `bytesPerUnit` come to, rounded up.
void Interp_ChargeBytes(uint64_t bytes, size_t bytesPerUnit);
// The units the frame has left.
uint64_t Interp_WorkLeft();
// True once the frame's meter is spent.
bool Interp_WorkSpent();
// Spends what the frame has left: the interpreters begin no further command
// this frame.
void Interp_SpendWork();
