#pragma once
#include <string>

// Game.ini: the player's own settings beside the program (or in the write
// folder), read once at start-up and written at start-up, at shutdown and by
// the restart command. Each key lives in a global of its own.

extern int g_SoftModeFlag;       // -1 until the file has been read
extern int g_WindowModeFlag;     // 1 window, other values full screen
extern int g_SEandBGM;           // 0 none, 1 SE, 2 BGM, 3 both
extern int g_FrameSkipSetting;   // 0..2
extern std::string g_Proxy;
extern std::string g_ProxyPort;
extern int g_ScreenShotFlag;
extern int g_F12Reset;
extern int g_DisplayNumber;
extern int g_OldDirectXUse;
extern int g_ClipBoardUse;
extern int g_MainTextToClipBoard;
extern int g_SelectedTextToClipBoardF2;

// Every key of the file as read; a key that is missing has its default.
struct IniValues {
    int start = 0;
    int softModeFlag = 0;
    int windowModeFlag = 1;
    int seAndBgm = 3;
    int frameSkip = 0;
    std::string proxy;
    std::string proxyPort;
    int screenShotFlag = 1;
    int f12Reset = 1;
    int displayNumber = 0;
    int oldDirectXUse = 0;
    int clipBoardUse = 1;
    int mainTextToClipBoard = 0;
    int selectedTextToClipBoardF2 = 0;
};

// Reads the file's text: blanks are removed, the first "Key=" wins,
// WindowModeFlag takes two characters, Proxy and ProxyPort the rest of their
// line (less a CR), every other key the number at the start of its value.
IniValues Ini_ParseSettings(const std::string& fileText);
// The file text for the current globals with the given Start and FrameSkip.
std::string Ini_FormatSettings(int start, int frameSkip);

// The lines of a file's text that are none of the keys above (comments, keys
// of other tools), in their order, each ending in "\n" (CR dropped); blank
// lines are left out. A rewrite keeps them after the player's own keys.
std::string Ini_ForeignLines(const std::string& fileText);

// Where the file lies.
std::string Ini_Path();

// Reads the file and sets the globals; a missing file gives the defaults.
void Ini_ReadSettings(int* start, int* softModeFlag, int* windowModeFlag, int* seAndBgm, int* frameSkip);
// Writes the file (through a temporary file renamed into place), keeping the
// lines it does not own from the file it replaces. When the
// file has not been read yet, SoftModeFlag is taken from the existing file
// first. 1 written; 0 failed, after a message box.
int Ini_WriteSettings(int start, int frameSkip);
// Ini_WriteSettings in two halves, for a caller that lets the write reach
// the disk while it does something else: the write itself (no box; safe on
// another thread while the main thread only waits), then the box when it
// failed. Ini_ReportWrite returns what Ini_WriteSettings would.
bool Ini_StoreSettings(int start, int frameSkip);
int Ini_ReportWrite(bool stored);
// Whether Ini_ReadSettings has run (shutdown writes the file only then).
bool Ini_WasRead();
