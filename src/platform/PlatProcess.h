#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Starting programs and the program itself, always with argument vectors and
// never through a shell, so names from game data cannot become commands.

// Sets up the process before anything opens a display, a sound server or a
// connection (main calls this second): a write to a pipe or socket whose far
// end has gone fails with EPIPE, which each layer reports, instead of killing
// the player by SIGPIPE before its shutdown runs; and the memory ceiling
// (MemoryCeiling.h) is put in force, from VORN_MEMORY_MB or the machine's
// default. A bad VORN_ variable sets no ceiling: start-up reports it and stops.
void Plat_StartProcess();

// Keeps the program's argument vector for a later relaunch (main calls this first).
void Plat_SetArgs(int argc, char** argv);
const std::vector<std::string>& Plat_Args();

// The running program's path (/proc/self/exe) and its folder (no trailing slash).
std::string Plat_ExecutablePath();
std::string Plat_ExecutableDir();

// Starts argv[0] (searched on PATH) with the given arguments and does not wait.
// Returns the process id, or -1.
int Plat_Spawn(const std::vector<std::string>& argv);
// Starts argv and waits; returns the exit code, or -1 when it could not run or was killed.
int Plat_RunAndWait(const std::vector<std::string>& argv);

// Opens a file with the desktop's viewer (xdg-open). Headless: recorded only.
bool Plat_ShellOpen(const std::string& path);
// Replaces the program by a new copy of itself with the kept arguments (execv;
// exit code 1 when that fails). Headless: recorded, and the process leaves with 0.
// runWritten, what the run wrote (data/WriteQuota.h), goes to the new copy
// only, in VORN_RESTART_WRITTEN, so that a game never restarts itself into a
// fresh quota.
[[noreturn]] void Plat_Relaunch(uint64_t runWritten = 0);
// What the run before this one wrote when it restarted itself into this one;
// 0 for a run started otherwise. Read once (Plat_SetArgs asks first) and taken
// out of the environment, so nothing the player starts sees it. A value that
// is no count of bytes is passed over with a line on stderr: it can only
// lower what a run may write, never raise it.
uint64_t Plat_RelaunchWritten();

// Asks the scheduler to run the calling thread in slices of `ns` (0: the
// scheduler's own), where the kernel takes a slice (Linux 6.12 on; elsewhere
// nothing changes). A thread made after the call inherits it.
void Plat_AskSchedulerSlice(uint64_t ns);
