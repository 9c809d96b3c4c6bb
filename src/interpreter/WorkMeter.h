#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/FileWorkRates.h"

// The frame's meter of the work done inside commands: what a command does
// that grows with its data (the lines a label search walks, the text it
// expands, the bytes a string command copies), charged by the primitives
// that do it (platform/ScriptWork.h). The count of commands
// (g_CommandsThisFrame), the step guard and system variable 108 never see it.
// Every interpreter draws on one meter a frame (g_CommandWorkThisFrame, which
// the frame's start zeroes, Interp_BeginFrameWork). A spent meter holds only
// the script that spent it: its run stops before its next command and goes
// on at the next frame from where it stopped, while the other scripts run
// their frame (the rule is beside Interp_ScriptWork below). The list of what
// is metered and in what units is in README.md beside this file.
//
// A unit is a unit of time, about 1.5 ns of one core: each rate below is
// set from the slowest case of its kind on the bench (bench/WorkMeterBench,
// ns_per_unit of each way of spending the meter, release build, a core
// beside others' builds and tests, over runs: lines 1.05 to 1.25, hashed
// label texts 1.2 to 1.55, expanded label texts 1.1 to 1.4, loop parents
// 1.3 to 1.5, string copies 1.45 to 1.65, long values expanded 1.45 to
// 1.7, texts dense with codes 0.7 to 1.25 times a line's, long plain texts
// 1.5 to 1.75,
// searches 1.6 to 1.75, splits 1.65 to 1.8, targets of a run 1.4 to 1.75,
// through variables 1.35 to 1.5, long values taken off 1.45 to 1.75), so a
// spent meter costs at most about 0.5 s whatever spent it (the unit table of
// bench/UnitTableBench, in README.md beside this file). A line looked at is a
// unit and the cheapest work; the rest draw more units where they cost
// more. The bound is far above the heaviest frames a maker would ship (a
// 13,000-line text taken apart line by line draws 30 %, 120,000 appends
// building a 1 MB text in place about 20 %).
inline constexpr int INTERP_WORK_BUDGET = 200000000;
// Tests lower it to reach the bound quickly; the game never changes it.
extern int g_InterpWorkBudget;
// The disk meter's bytes a frame (g_DiskBytesThisFrame): tests lower it too.
extern uint64_t g_InterpDiskBudget;

// Bytes a unit stands for, by what is done with them.
inline constexpr size_t INTERP_COPY_BYTES_PER_UNIT = 32;  // label texts compared whole
inline constexpr size_t INTERP_HASH_BYTES_PER_UNIT = 12;  // hashed
// A byte walked one at a time by a loop that looks at each (a search, a
// split, a scan for text codes): the slowest kind of byte work, 1 to 1.5 ns.
inline constexpr size_t INTERP_SCAN_BYTES_PER_UNIT = 2;
// A script's text copied whole (read from or stored into a variable, joined,
// cut, copied out of an expansion). A copy that fits the cache moves tens
// of bytes a nanosecond; a longer one runs at the memory's pace, about half
// that; a text too long to sit inside its own string takes an allocation
// besides, and every copy a call. A copy is priced as landing in memory the
// process holds (the allocator hands a text the memory texts freed): the
// pages a copy takes anew are charged apart, where the code knows it takes
// them, at INTERP_FRESH_UNITS a byte (the bytes by which the texts kept
// grow past the most they held: the variable store). Set from
// bench/UnitTableBench (release build, processor time): a copy of 4 KiB
// into memory in use 0.025 ns a byte, of 64 KiB 0.012 (source and copy
// stay in the core's own caches, its start-up spread over more bytes), of
// 1 MiB 0.02 to 0.04, of 8 MiB 0.05. So the bytes from INTERP_NEAR_COPY_FROM
// to INTERP_NEAR_TEXT_BYTES are charged at half the rate of the others of
// the first MiB.
inline constexpr size_t INTERP_CACHED_TEXT_BYTES = size_t{1} << 20;
inline constexpr size_t INTERP_TEXT_COPY_BYTES_PER_UNIT = 64;   // up to INTERP_CACHED_TEXT_BYTES
inline constexpr size_t INTERP_NEAR_COPY_FROM = size_t{4} << 10;
inline constexpr size_t INTERP_NEAR_TEXT_BYTES = size_t{64} << 10;
inline constexpr size_t INTERP_NEAR_COPY_BYTES_PER_UNIT = 128;  // from INTERP_NEAR_COPY_FROM to INTERP_NEAR_TEXT_BYTES
// Beyond: INTERP_LARGE_COPY_UNITS for every INTERP_LARGE_COPY_BYTES.
inline constexpr uint64_t INTERP_LARGE_COPY_UNITS = 1;
inline constexpr uint64_t INTERP_LARGE_COPY_BYTES = 32;
inline constexpr uint64_t INTERP_TEXT_COPY_CALL_UNITS = 6;      // a text copied, however short
inline constexpr uint64_t INTERP_TEXT_ALLOC_BYTES = 16;         // a text this long or longer
inline constexpr uint64_t INTERP_TEXT_ALLOC_UNITS = 12;         // takes an allocation
// A text stored into the variable store costs the store's own steps (its
// room checked, its bytes counted, the text moved into its slot and the
// slot's old text let go): about 24 ns whatever the text's length up to 64
// bytes (bench/UnitTableBench, a copy stored over one as long, release
// build, processor time), which a text that takes an allocation covers
// with its allocation's units. A text too short for one draws
// INTERP_SHORT_STORE_UNITS besides its copy.
inline constexpr uint64_t INTERP_SHORT_STORE_UNITS = 10;
inline uint64_t Interp_TextCopyUnits(uint64_t bytes) {
    if (bytes == 0) return 0;
    const uint64_t cached = bytes < INTERP_CACHED_TEXT_BYTES ? bytes : INTERP_CACHED_TEXT_BYTES;
    const uint64_t nearEnd = cached < INTERP_NEAR_TEXT_BYTES ? cached : INTERP_NEAR_TEXT_BYTES;
    const uint64_t near = nearEnd > INTERP_NEAR_COPY_FROM ? nearEnd - INTERP_NEAR_COPY_FROM : 0;
    return INTERP_TEXT_COPY_CALL_UNITS +
           (cached - near + INTERP_TEXT_COPY_BYTES_PER_UNIT - 1) / INTERP_TEXT_COPY_BYTES_PER_UNIT +
           (near + INTERP_NEAR_COPY_BYTES_PER_UNIT - 1) / INTERP_NEAR_COPY_BYTES_PER_UNIT +
           ((bytes - cached) * INTERP_LARGE_COPY_UNITS + INTERP_LARGE_COPY_BYTES - 1) / INTERP_LARGE_COPY_BYTES +
           (bytes >= INTERP_TEXT_ALLOC_BYTES ? INTERP_TEXT_ALLOC_UNITS : 0);
}
// A text appended to one the store keeps (Game_Variables::AppendString)
// grows it in place: its bytes are copied in, and the buffer, doubling as
// it must move, moves about one byte for each byte added, both at a copy's
// pace (the bench's appends, the moves among them: 0.03 ns a byte). So an
// append costs a call (its checks, its count of the store's bytes) and its
// bytes at a copy's rate, the same units for the same bytes added whatever
// the text already holds. Bytes that take the store past the most it held
// land in pages taken anew: the store charges them once, at
// INTERP_FRESH_UNITS a byte, beside these. The text a buffer moves lands
// there too (charged at the same rate) only while its new buffer is larger
// than any a text has grown into: one no larger finds room among those the
// allocator was handed back, and costs a copy's pace, which the call's
// units hold (charged fresh as well, texts grown one after another to 8 MiB
// drew twice their time: the bench's appends into fresh pages of 4 KiB to
// 1 MiB, 0.42 to 0.48 times the nominal unit).
inline constexpr uint64_t INTERP_APPEND_CALL_UNITS = 10;
inline uint64_t Interp_TextAppendUnits(uint64_t bytes) {
    const uint64_t cached = bytes < INTERP_CACHED_TEXT_BYTES ? bytes : INTERP_CACHED_TEXT_BYTES;
    return INTERP_APPEND_CALL_UNITS +
           (cached + INTERP_TEXT_COPY_BYTES_PER_UNIT - 1) / INTERP_TEXT_COPY_BYTES_PER_UNIT +
           ((bytes - cached) * INTERP_LARGE_COPY_UNITS + INTERP_LARGE_COPY_BYTES - 1) / INTERP_LARGE_COPY_BYTES;
}
// Bytes of text that land in pages the process takes anew (their faults,
// the kernel's zeroing and the copy): INTERP_FRESH_UNITS a byte (the
// bench's stores and appends into fresh memory, release build, processor
// time on a machine at rest: 2.9 ns a byte in its fastest state, 4.4 in its
// slowest, and more on a machine busier with others' work). A slot the
// store makes for a string lands there too, with its move as the list of
// slots grows: twice its size at that rate.
inline constexpr uint64_t INTERP_FRESH_UNITS = 3;
inline constexpr uint64_t Interp_TextFreshUnits(uint64_t bytes) { return bytes * INTERP_FRESH_UNITS; }
// A text searched for another past its codes (Cmd_FindSkippingCodes: a
// string command's search and cuts by a text, a line split, a branch on
// what a text holds): a call, its set-up and the search text made, about
// 20 ns; the bytes it passes, sixteen a step, 0.04 to 0.07 ns a byte from
// 64 KiB to 8 MiB, in the caches or not; each run it steps over, about 9 ns
// (it stops there and starts its steps again past the run); and each byte a
// needle of four bytes or more follows one at a time from where its first
// three bytes stand, about 2.3 ns (Text_SearchWork counts both; release
// build, processor time, one core of a machine at rest). So a search draws
// INTERP_SEARCH_CALL_UNITS, 1 per INTERP_SEARCH_BYTES_PER_UNIT bytes it
// walks, INTERP_SEARCH_RUN_UNITS a run and INTERP_SEARCH_FOLLOWED_UNITS for
// every INTERP_SEARCH_FOLLOWED_BYTES followed, rounded up.
inline constexpr uint64_t INTERP_SEARCH_CALL_UNITS = 13;
inline constexpr uint64_t INTERP_SEARCH_BYTES_PER_UNIT = 32;
inline constexpr uint64_t INTERP_SEARCH_RUN_UNITS = 6;
inline constexpr uint64_t INTERP_SEARCH_FOLLOWED_BYTES = 2;
inline constexpr uint64_t INTERP_SEARCH_FOLLOWED_UNITS = 3;
inline constexpr uint64_t Interp_SearchUnits(uint64_t bytes, uint64_t runs, uint64_t followed) {
    return INTERP_SEARCH_CALL_UNITS + (bytes + INTERP_SEARCH_BYTES_PER_UNIT - 1) / INTERP_SEARCH_BYTES_PER_UNIT +
           runs * INTERP_SEARCH_RUN_UNITS +
           (followed * INTERP_SEARCH_FOLLOWED_UNITS + INTERP_SEARCH_FOLLOWED_BYTES - 1) / INTERP_SEARCH_FOLLOWED_BYTES;
}
// A text-code expansion is charged from inside (text/TextExpand.cpp): the
// bytes a number is read from (and the other walks of its tail) as walked
// bytes, its scan for codes at INTERP_EXPAND_PASS_UNITS a
// INTERP_EXPAND_PASS_BYTES of the text, and INTERP_EXPAND_LOOK_UNITS a
// place the scan looks at closely (a backslash, a "<", a CR, a run's start:
// it passes the other bytes eight at a time);
// the bytes it copies (values it makes, its result) as copied text; its
// search of each text for "]" and ":" at INTERP_TEXT_COPY_BYTES_PER_UNIT
// and INTERP_EXPAND_MARK_UNITS a place it notes; and
// INTERP_EXPAND_STEP_UNITS a code it handles and a piece of its tail it
// puts in front or takes off. A value is put in front in place, not
// copied, so a long value pushed past the expansion bound by the codes
// before it costs nothing more. A short text whose codes each say a number
// is made straight, drawing the units the tail would. Set from the slowest
// texts of bench/WorkMeterBench (BM_ExpandRateFrame, release build,
// vs_lines: a unit's time over that of a line looked at, 1.05 to 1.25 ns
// on a quiet core; a machine loaded by others' builds, over runs): texts
// dense with number codes and short literals 0.7 to 1.25, a mutated game's
// mix of nested codes, escaped backslashes, alignment marks and colour
// codes 0.6 to 0.95, nested value codes 0.75 to 0.9, colour codes 0.65 to
// 0.85, backslashes that complete no code 0.6 to 0.75, at a step of 50
// units; a step is 36, as the unit table's texts dense with number codes
// cost (bench/UnitTableBench, 64 B to 8 MiB: 0.58 to 1.24 times the
// nominal unit, where a step of 50 gave 0.45 to 0.49 at 64 B and 4 KiB).
// Every expansion costs a call however short its text (its set-up and its
// first scan): INTERP_EXPAND_CALL_UNITS. The memory an expansion holds for
// itself (a piece for each code and a source for each value it makes,
// about 250 bytes a code) costs little while it is modest; a text of
// millions of codes holds hundreds of MiB, taken anew and walked far past
// what the caches and the address cache reach, and each code then costs
// several times as much: INTERP_EXPAND_OWN_UNITS a byte of it past
// INTERP_EXPAND_HELD_BYTES (bench/UnitTableBench, texts dense with number
// codes, processor time: 0.3 us a code at 64 KiB and 1 MiB, 1.5 us at
// 8 MiB).
inline constexpr uint64_t INTERP_EXPAND_CALL_UNITS = 24;
inline constexpr uint64_t INTERP_EXPAND_HELD_BYTES = uint64_t{64} << 20;
inline constexpr uint64_t INTERP_EXPAND_OWN_UNITS = 2;
inline constexpr uint64_t Interp_ExpandOwnUnits(uint64_t ownBytes) {
    return ownBytes > INTERP_EXPAND_HELD_BYTES ? (ownBytes - INTERP_EXPAND_HELD_BYTES) * INTERP_EXPAND_OWN_UNITS : 0;
}
inline constexpr uint64_t INTERP_EXPAND_MARK_UNITS = 6;
inline constexpr uint64_t INTERP_EXPAND_STEP_UNITS = 36;
inline constexpr uint64_t INTERP_EXPAND_LOOK_UNITS = 8;
// The scan for codes passes the bytes between the places it looks at eight
// at a time, a word a step: INTERP_EXPAND_PASS_UNITS for every
// INTERP_EXPAND_PASS_BYTES of the text it scans (two steps), rounded up
// (bench/UnitTableBench, plain texts of 4 KiB to 8 MiB expanded into memory
// in use, release build, processor time: 0.26 to 0.3 ns a byte).
inline constexpr uint64_t INTERP_EXPAND_PASS_BYTES = 16;
inline constexpr uint64_t INTERP_EXPAND_PASS_UNITS = 3;
inline constexpr uint64_t Interp_ExpandPassUnits(uint64_t bytes) {
    return (bytes * INTERP_EXPAND_PASS_UNITS + INTERP_EXPAND_PASS_BYTES - 1) / INTERP_EXPAND_PASS_BYTES;
}

// Units for `lines` lines of a list of `listSize` lines looked at by a scan
// for a block or loop end (a label walk's lines are below). A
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
// A line a label walk or the label index's building looks at. Through the
// kinds kept beside a list (LineKinds.h), two bytes a line: 0.9 ns a line
// for the index and 1.3 for a walk (which opens and closes the loops it
// passes) in the machine's fastest state, in a list the caches hold or
// not alike, whatever its length, and up to about twice that in its
// slowest: a unit a line (INTERP_LABEL_KIND_LINE_HALF_UNITS half units).
// Through the lines' own records (a list handed to a run from outside,
// which no game's run holds): the line and its code, which lies in
// memory of its own, read in a list's order. Such a
// walk costs 3.5 to 5 ns a line in a list the caches hold and 13 to 14 in
// one no cache holds, whatever the list's length up to 131,072 lines (over
// 1,048,576 lines, 11 to 14 either way), so a line is charged between the
// two, in half units: 9 up to INTERP_MIDDLE_LIST_LINES, 18 beyond, and
// the index's line 1 more, for the test and stores of what it keeps
// (bench/UnitTableBench, BM_UnitTableLabels).
inline constexpr uint64_t INTERP_LABEL_KIND_LINE_HALF_UNITS = 2;
inline constexpr uint64_t INTERP_LABEL_LINE_HALF_UNITS = 9;         // up to INTERP_CACHED_LIST_LINES
inline constexpr uint64_t INTERP_LABEL_MIDDLE_LINE_HALF_UNITS = 10;  // up to INTERP_MIDDLE_LIST_LINES
inline constexpr uint64_t INTERP_LABEL_FAR_LINE_HALF_UNITS = 18;     // beyond
inline constexpr uint64_t INTERP_LABEL_INDEX_LINE_HALF_UNITS = 1;
inline constexpr uint64_t Interp_LabelLineHalfUnits(size_t listSize, bool records) {
    return !records                                ? INTERP_LABEL_KIND_LINE_HALF_UNITS
           : listSize <= INTERP_CACHED_LIST_LINES ? INTERP_LABEL_LINE_HALF_UNITS
           : listSize <= INTERP_MIDDLE_LIST_LINES ? INTERP_LABEL_MIDDLE_LINE_HALF_UNITS
                                                  : INTERP_LABEL_FAR_LINE_HALF_UNITS;
}
// The fixed parts of a jump below are short work whose time moves with the
// machine more than a line's: a state of the machine a few minutes long
// runs them up to twice as slow, and memory no cache holds adds to that.
// Each is charged at the middle of its time in memory in use in the
// fastest state and in memory no cache holds in the slowest, so both lie
// within half to twice a unit (bench/UnitTableBench, BM_UnitTableLabels,
// rows of 1 and 64, release build, processor time, the bench pinned to one
// core of a machine at rest, over many runs through both states).
// A walk begun: its state made, the jump's own line and links, and the
// first kinds it meets: a copy's walk of 64 lines takes 0.16 to 0.2 us in
// memory in use in the fastest state and up to 0.57 us in memory no cache
// holds in the slowest.
inline constexpr uint64_t INTERP_LABEL_BEGIN_UNITS = 140;
// An index begun: the same, and the few blocks it takes (its state, its
// table of texts, its first entries), often in pages the process takes
// anew. A run's first jump over a list of 64 lines, its index built, takes
// 0.22 to 0.25 us in memory in use in the fastest state and up to 0.8 us
// with the list out of the caches and the index in fresh pages in the
// slowest.
inline constexpr uint64_t INTERP_LABEL_INDEX_BEGIN_UNITS = 70;
// A line the label index keeps (a label, a jump or a loop start): its entry
// of 20 bytes, in memory the index takes as it grows.
inline constexpr uint64_t INTERP_LABEL_MARK_UNITS = 16;
// A jump by text looked up through its list's index: its own steps (the
// jump's text scanned for codes, the index found, the hash's bucket and the
// landing's loops). A jump to "\s[1]" of 1 or 64 bytes, its text expanded
// and looked up through an index built before, takes 0.3 to 0.35 us in
// memory in use in the fastest state and up to 1 us in memory no cache
// holds in the slowest, about 370 units at the middle of them with the
// expansion's own below.
inline constexpr uint64_t INTERP_LABEL_LOOKUP_UNITS = 108;
// A jump whose text has codes expands it first: beside the expander's own
// units, which for a short text leave out some of what its set-up costs,
// the jump draws INTERP_LABEL_EXPANDED_UNITS.
inline constexpr uint64_t INTERP_LABEL_EXPANDED_UNITS = 60;
// A label with codes a jump by text looks at: its text fetched and expanded
// through a call of its own, the result's length matched with the jump's
// (the bytes compared when it is, at the rate of a copy) and dropped,
// beside the expander's own units. A label of "\s[2]" and a number (2
// bytes made), the expander's 198 units with it, takes 0.29 us in memory
// in use in the fastest state and up to 0.69 us in the slowest: about 300
// units a label is the middle of them.
inline constexpr uint64_t INTERP_LABEL_CODED_UNITS = 100;
// A loop parent a jump through the index follows, in half units: a step
// along the chain of the loops' marks, each waiting on the one before,
// about 2.5 ns (BM_SpentMeterFrame's loop parents followed, a jump in and
// out of 2,000 nested loops, release build, processor time).
inline constexpr uint64_t INTERP_LABEL_PARENT_HALF_UNITS = 3;

// The heaviest command an ordinary event runs in a frame, in units: a text
// of INTERP_ORDINARY_TEXT_BYTES written to a file (its open, flushes and
// rename, its bytes, and the three walks that restore and convert the
// text), the dearest of the ordinary commands (a file of that size read, a
// text of it copied or expanded draw less). What the meter keeps for the
// scripts that are not spenders is sized from it, so such a command never
// costs its script a frame however many spend the meter.
inline constexpr uint64_t INTERP_ORDINARY_TEXT_BYTES = uint64_t{64} << 10;
inline constexpr uint64_t INTERP_ORDINARY_COMMAND_UNITS =
    FILE_WORK_WRITE_CALL_UNITS + FileWork_WriteUnits(INTERP_ORDINARY_TEXT_BYTES) +
    3 * INTERP_ORDINARY_TEXT_BYTES / INTERP_SCAN_BYTES_PER_UNIT;

// Draws units from the frame's meter (it saturates at its top).
void Interp_ChargeWork(uint64_t units);
// Draws the units that `bytes` bytes at `bytesPerUnit` come to, rounded up.
void Interp_ChargeBytes(uint64_t bytes, size_t bytesPerUnit);
// The units the running script may still draw this frame (outside a
// script's run: what the frame's meter has left). A script that may begin a
// command may draw at least one, so a command that stops where the meter
// runs out always moves on.
uint64_t Interp_WorkLeft();
// True once the running script is held for the rest of the frame (outside
// a script's run: once the frame's meter is spent).
bool Interp_WorkSpent();
// Holds the running script for the rest of the frame: a command that ran
// out of work midway calls it before it returns false.
void Interp_SpendWork();

// The frame's start: zeroes the meter's draw (with the count of commands)
// and lets the scripts held in the frame now ending share the next.
void Interp_BeginFrameWork();
// Forgets the frames before: no script held or drawing in them.
void Interp_ResetWorkMeter();

// What the meter does, script by script. A script is a top-level
// interpreter's run with the children it called (they run inside its frame
// run). Its draw this frame is what the meter gains across its frame run.
// Whether a script may begin its next command:
//  - No script begins one once the frame has drawn twice the meter: however
//    many scripts draw, a frame's whole draw stays under twice the meter and
//    the one command that crossed it.
//  - The others' reserve: twice what the scripts that were not spenders drew
//    in the last two frames (those not held, and those held by a meter spent
//    before they began), half the meter at most. A script that drew so may
//    draw the whole meter; a script new to the meter finds it spent at the
//    meter less the reserve. So a script that draws each frame finds its
//    work again when a spender comes, and a lone heavy frame gets the whole
//    meter.
//  - Every script that is not a known spender may draw its light allowance
//    this frame, under the frame's ceiling: a thousandth of the meter and
//    one ordinary command (INTERP_ORDINARY_COMMAND_UNITS, in the same
//    proportion to a meter tests lower). A script that draws little (waits,
//    adds, branches, short texts, a file written) is never held by
//    another's spending.
//  - Known spenders (scripts the meter held last frame) share the meter less
//    the reserve evenly, with no light allowance, so the number of spenders
//    never multiplies the meter. When their commands are too heavy for all
//    to run in a frame, the ones that waited longest go first: a spender left
//    without a command in a frame (starved) makes the spenders served since
//    it last ran wait for it, so each spender runs in turn.
// The disk meter (the bytes the frame's commands handed the disk) holds by
// the same rule: once the frame's bytes reach g_InterpDiskBudget, a known
// spender begins no command, and any other script none once it has handed
// the disk its light share this frame (the disk budget over
// FILE_WORK_DISK_LIGHT_SHARE); a script held by it is held as by the work
// meter, and so shares and takes its turn with the spenders.
// A held script counts towards the next frame's known spenders.
struct Interp_ScriptWork {
    int64_t drawStart = 0;      // the meter's draw when the run began
    uint64_t diskStart = 0;     // the disk meter's bytes when the run began
    bool knownSpender = false;  // held by the meter last frame
    bool other = false;         // drew as one of the others in the last two frames
    bool held = false;          // held this frame
    bool drewAsOther = false;   // set when the run ends
    bool starved = false;       // set when the run ends: held before it drew
    int64_t servedFrame = 0;    // the meter's frame its script last ran a command in as a spender
    Interp_ScriptWork* outer = nullptr;
};
// Opens and closes the running script's account (a frame run that another
// script's command started nests in it, and closes before it).
void Interp_BeginScriptWork(Interp_ScriptWork& work, bool knownSpender, bool other, int64_t servedFrame);
void Interp_EndScriptWork(Interp_ScriptWork& work);
// The account of the script whose frame run is under way, or null.
Interp_ScriptWork* Interp_RunningScriptWork();
// What the running script has drawn this frame (0 outside a run).
uint64_t Interp_ScriptWorkDrawn();
// The frame's number as the meter counts frames, for "held last frame".
int64_t Interp_WorkFrame();
// A frame number before any frame the meter counts ("never").
inline constexpr int64_t INTERP_WORK_NEVER = -(int64_t{1} << 40);
