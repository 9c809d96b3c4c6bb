#pragma once
#include <string>
#include <utility>

// The central error reporter: every error met while the game runs is written to
// Game_ErrorLog.txt, added with the running script's position to the debug
// text, kept for scripts in Game_System::errorText, shown in a box over the
// screen, and holds the game until the player acknowledges it. Silent during
// title processing and once the program is ending.
//
// flag: flush pending save-slot writes first (every caller but the save
// writers themselves). The lines are UTF-8, already translated; any may be empty.
// A line longer than ERROR_LOG_LINE_BYTES (data/FileHelpers.h) is cut to its
// start and "..." before it is logged, drawn or kept.
void Err_Report(bool flag, std::string line1, std::string line2, std::string line3);
// A notice of something done that the player should know of (a file moved
// aside so that it is not written over): shown, logged, added to the debug
// text and waited for as a report is, but Game_System::errorText (system
// string 54) keeps the latest report's text, so that a script that reads a
// change of it as its operation's failure reads the operation as done.
// Flushes nothing.
void Err_Notice(std::string line1, std::string line2, std::string line3);

// What the box and its wait need of the kit and the input poll. Start-up
// installs the kit's; tests install their own. Without one (before the kit
// starts) a report is logged and kept, but not shown and not waited for.
struct ErrReportEnv {
    int (*pump)() = nullptr;           // -1 once the application is ending
    int (*isQuitting)() = nullptr;     // nonzero while the application is ending
    void (*setBoxFont)() = nullptr;    // default font: "Meiryo" (translated), 11, type 2, thickness 5
    void (*setFontSize)(int size) = nullptr;  // default font size back when the box ends
    void (*drawBox)(int x0, int y0, int x1, int y1) = nullptr;
    int (*textWidth)(const std::string& utf8) = nullptr;
    void (*drawText)(int x, int y, const std::string& utf8) = nullptr;
    void (*flip)() = nullptr;
    void (*wait)(int ms) = nullptr;
    void (*poll)() = nullptr;          // one input poll into g_Input
    void (*handleSystemKeys)() = nullptr;
    void (*refreshDebugWindow)() = nullptr;
};
void Err_SetEnv(const ErrReportEnv* env);  // null: no box, no wait
const ErrReportEnv* Err_GetEnv();

// The pieces of a report, exposed for tests.

// Removes the program folder from a line: in line 1 its first occurrence,
// wherever it stands (only the folder text, the message around it stays); in
// lines 2 and 3 only when the line begins with it.
std::string Err_CutFolder(const std::string& line, const std::string& folder, bool anywhere);
// The line that closes every report in the error log.
inline constexpr const char* ERR_LOG_SEPARATOR = "--------------------";
// Splits a line too wide for the screen into two halves of about half its
// bytes, cut where a character starts and outside encoded escape runs.
std::pair<std::string, std::string> Err_SplitHalves(const std::string& line);
// The origin suffix of the debug text: " -->[MapEv%d/ｺﾓﾝ%d/%d行]" with the parts
// of a running map event and common event only when there is one.
std::string Err_Origin(int eventId, int commonEventId, int line);
