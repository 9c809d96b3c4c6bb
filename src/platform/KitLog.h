#pragma once
#include <string>

// The kit's own log file ("Log.txt" in the write folder, or beside the program).
// Off until KitLog_SetEnabled(1); the file starts empty at the first write of a run.
int KitLog_SetEnabled(int on);
int KitLog_IsEnabled();
// Appends UTF-8 text; "\n" is written as CR LF.
int KitLog_Write(const std::string& text);
// Where the log goes (tests and the shell's write folder).
void KitLog_SetPath(const std::string& path);
std::string KitLog_GetPath();
