#pragma once
#include <cstdint>

// One ceiling on the memory of the whole player, set once at start. Each road
// by which a game builds memory has a budget of its own; the ceiling closes
// the roads nobody thought of, so a hostile game never takes the machine.
//
// A game that reaches it ends at once, at the allocation that met it: the
// report hook tells the player why, and the process leaves with exit code 1.
// Nothing unwinds through the game and no destructor runs under it; every
// file the player writes goes to a temporary name first, so no file is ever
// left half-written at its own name, and saves already written stay whole.
//
// Release builds: the kernel's data limit (RLIMIT_DATA) holds the heap and
// every private writable mapping; a small reserve held inside it is let go
// when the limit is met, so the report has room. An allocation of the C++
// library that fails comes to the ceiling's end; a C library that meets the
// limit reports its own failure (an image that does not load) and the game
// goes on until its next C++ allocation ends it.
//
// Sanitizer builds: the sanitizer maps its shadow memory inside the data
// limit, so none is set; its allocation hooks count the bytes live on the
// heap instead (every malloc and new of every library), and the count passing
// the ceiling ends the game the same way.

// The least ceiling the player starts under, in bytes (whole MiB): what it
// needs with every library it starts (the accelerated renderer's driver and
// its threads, sound, MIDI with the system's SoundFont), with a margin, so
// that a ceiling ends a game only through its own report. Thread stacks count
// in the data limit, and the renderer's driver starts a thread for each
// processor, so the least grows with the processors and the stack size.
int64_t Plat_LeastMemoryCeiling();
// The rule behind it: 128 MiB, and a thread stack for each processor (1 to
// 32) and for twelve other threads, rounded up to whole MiB. `online` is the
// count of processors as the system gives it (below 1: unknown, taken as 1);
// `stackLimit` the stack limit in bytes (taken within 1 to 64 MiB), negative
// when there is none (a stack of 32 MiB).
int64_t Plat_LeastMemoryCeilingFor(long online, int64_t stackLimit);

// The default: 4 GiB (no game made for the 32-bit original needs more, even
// with wider pointers), or half of the machine's memory where that is less;
// never below the least.
int64_t Plat_DefaultMemoryCeiling(int64_t machineBytes);
// The machine's memory in bytes (0 when it cannot be told).
int64_t Plat_MachineMemory();

// Puts the ceiling in force (bytes above 0); false when the system refused it.
// Called once, first thing in main.
bool Plat_StartMemoryCeiling(int64_t bytes);
// The ceiling in force, in bytes; 0 before it is set.
int64_t Plat_MemoryCeiling();
// Gives a program the player started (a viewer, a dialog) the data limit the
// player itself was started with: the ceiling is the player's, not theirs.
void Plat_LiftMemoryCeilingFor(int pid);

// Tells the user that the game needs more memory than the player allows.
// `mayShowBox` is false off the main thread (a sound or transfer thread met
// the ceiling): then a line on stderr is all. The platform cannot translate:
// the program installs this at start.
using PlatMemoryReport = void (*)(int64_t ceilingMiB, bool mayShowBox);
void Plat_SetMemoryCeilingReport(PlatMemoryReport report);

// The ceiling was met: lets the reserve go, reports once and leaves with exit
// code 1. A second thread that meets it meanwhile waits for that end.
[[noreturn]] void Plat_MemoryCeilingReached();
