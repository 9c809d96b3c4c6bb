#pragma once
#include <cstddef>
#include <cstdint>

// The frame's meter of the work done inside commands: what a command does
// that grows with its data (the lines a label search walks, the text it
// expands, the bytes a string command copies), charged by the primitives
// that do it (platform/ScriptWork.h). The count of commands
// (g_CommandsThisFrame), the step guard and system variable 108 never see it.
// Every interpreter draws on one meter a frame (g_CommandWorkThisFrame, which
// the map update zeroes with the count of commands); once it is spent, the
// dispatcher begins no further command this frame, silently, and each
// interpreter goes on at the next frame from where it stopped. The list of
// what is metered and in what units is in README.md beside this file.
//
// A unit is a unit of time, about 3 ns of one core: each rate below is set
// from the slowest case of its kind on the bench (bench/WorkMeterBench,
// ns_per_unit of each way of spending the meter, release build), every rate
// within a factor of two of the others, so a spent meter costs about 0.3 s
// whatever spent it. The bound is far above the heaviest frames a maker
// would ship (a 13,000-line text taken apart line by line draws 60 %, 10,000
// appends building a 120 KB text 20 %).
inline constexpr int INTERP_WORK_BUDGET = 100000000;
// Tests lower it to reach the bound quickly; the game never changes it.
extern int g_InterpWorkBudget;

// Bytes a unit stands for, by what is done with them.
inline constexpr size_t INTERP_COPY_BYTES_PER_UNIT = 32;  // label texts compared whole
inline constexpr size_t INTERP_HASH_BYTES_PER_UNIT = 16;  // hashed
// A byte walked one at a time by a loop that looks at each (a search, a
// split, a scan for text codes): the slowest kind of byte work, 1 to 1.5 ns.
inline constexpr size_t INTERP_SCAN_BYTES_PER_UNIT = 2;
// A script's text copied whole (read from or stored into a variable, joined,
// cut, copied out of an expansion). A text that fits the cache copies at
// tens of bytes a nanosecond; a longer one lands in fresh memory, whose page
// faults make each byte cost about half a unit (bench/WorkMeterBench,
// BM_StringCopyFrame and the string copies of BM_SpentMeterFrame), so the
// bytes past the first MiB cost more.
inline constexpr size_t INTERP_CACHED_TEXT_BYTES = size_t{1} << 20;
inline constexpr size_t INTERP_TEXT_COPY_BYTES_PER_UNIT = 64;   // up to INTERP_CACHED_TEXT_BYTES
inline constexpr size_t INTERP_LARGE_COPY_BYTES_PER_UNIT = 2;   // beyond
inline uint64_t Interp_TextCopyUnits(uint64_t bytes) {
    const uint64_t cached = bytes < INTERP_CACHED_TEXT_BYTES ? bytes : INTERP_CACHED_TEXT_BYTES;
    return (cached + INTERP_TEXT_COPY_BYTES_PER_UNIT - 1) / INTERP_TEXT_COPY_BYTES_PER_UNIT +
           (bytes - cached + INTERP_LARGE_COPY_BYTES_PER_UNIT - 1) / INTERP_LARGE_COPY_BYTES_PER_UNIT;
}
// A text-code expansion is charged from inside (text/TextExpand.cpp): its
// scan for codes and the bytes a number is read from as walked bytes; the
// bytes it copies (values it makes, its result) as copied text; its search
// of each text for "]" and ":" at INTERP_TEXT_COPY_BYTES_PER_UNIT and
// INTERP_EXPAND_MARK_UNITS a place it notes; and INTERP_EXPAND_STEP_UNITS a
// code it handles and a piece of its tail it puts in front or takes off. A
// value is put in front in place, not copied, so a long value pushed past
// the expansion bound by the codes before it costs nothing more.
inline constexpr uint64_t INTERP_EXPAND_MARK_UNITS = 4;
inline constexpr uint64_t INTERP_EXPAND_STEP_UNITS = 12;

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
