#pragma once
#include <string>
#include <vector>

// The program's spine: start-up, title processing, the scene loop, shutdown.

// Start-up, title processing and the scene loop. Returns the exit code for
// Shell_Shutdown: 0 when the game ended, nonzero when start-up stopped (after
// its message box).
int Shell_Main(const std::vector<std::string>& args);

// Orderly exit: aborts a transfer, releases preloaded archives and the kit's
// resources, flushes pending save writes, writes Game.ini (only once it has
// been read), ends the kit and the process. Never returns.
[[noreturn]] void Shell_Shutdown(int exitCode = 0);

// Title processing: run at start and on every return to the title. False when
// the common events could not be loaded.
bool Shell_TitleProcessing(bool firstRun);

// The window title during start-up: step -1 the game's title, 0..4 the
// progress gauge. Pumps the kit's messages once.
void Shell_ShowStartupProgress(int step);
std::string Shell_StartupTitle(int step);

// Finds and probes the data archive; empty on success (the key string in
// *keyString), else the message that stops start-up.
std::string Shell_FindDataArchive(std::string* keyString);

// The folder that holds the game folder, with a trailing "/": archive lookups
// consider only folders below it, so the game's archives are found wherever
// the game lies and nothing above the game can stand in for its folders.
std::string Shell_ArchiveLookupRoot();
