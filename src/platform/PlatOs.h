#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Operating-system services the program used from Windows: message boxes,
// clipboard, monitors, window maximise/restore, mouse confinement, the locale's
// language, memory and disk figures. Headless running answers them from fixed
// values and records the visible ones in its transcript.

// Message box with UTF-8 texts; also written to stderr. Buttons: 0 OK, 1 OK and Cancel.
// Returns 1 for OK, 2 for Cancel (headless: always OK).
constexpr int PLAT_MB_OK = 0;
constexpr int PLAT_MB_OKCANCEL = 1;
int Plat_MessageBox(const std::string& caption, const std::string& text, int buttons = PLAT_MB_OK);

// Clipboard text (UTF-8). Set returns false when the clipboard cannot be opened.
bool Plat_SetClipboardText(const std::string& utf8);
std::string Plat_GetClipboardText();

struct PlatRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PlatRect&) const = default;
};
struct PlatMonitor {
    PlatRect bounds;  // in desktop coordinates
    PlatRect usable;  // without task bars
};
// Every monitor (at most 32), in the system's order.
std::vector<PlatMonitor> Plat_GetMonitors();
// The index of the monitor nearest the mouse cursor (0 when unknown).
int Plat_MonitorUnderCursor();
// The desktop's colour depth: true colour is reported as 32.
int Plat_DesktopDepth();
// The client size a maximised window could have on its monitor (system metrics 16/17).
void Plat_FullScreenClientSize(int* w, int* h);

// The main window on the desktop.
int Plat_MaximizeWindow();
int Plat_RestoreWindow();
bool Plat_IsWindowMaximized();
bool Plat_GetWindowRect(PlatRect& out);
// Keeps the mouse inside the window's client area (on) or frees it.
int Plat_ConfineMouse(bool on);
// Print Screen held right now.
bool Plat_IsPrintScreenDown();

// The locale's language in English ("Japanese", "English", ...), from LC_ALL,
// LC_MESSAGES and LANG in that order.
std::string Plat_LocaleLanguageName();
std::string Plat_LocaleLanguageNameFrom(const char* lcAll, const char* lcMessages, const char* lang);

// The operating-system version record the text engine reads: an NT-family
// system (platform id 2), version 10.0.
struct PlatOsVersion {
    int major = 10, minor = 0, build = 19041, platformId = 2;
};
PlatOsVersion Plat_GetOsVersion();

// Physical memory available to new allocations, in bytes (0 when unknown).
uint64_t Plat_AvailableMemoryBytes();
// This process's resident memory in bytes (0 when unknown).
uint64_t Plat_ProcessMemoryBytes();
// Bytes the caller may still write on the file system holding `path` (-1 when unknown).
int64_t Plat_FreeDiskBytes(const std::string& path);
// A test stand-in: every disk reports that many free bytes; -1 turns it off.
void Plat_SetFreeDiskBytes(int64_t bytes);

// Copies a plain file over `to` without following a symbolic link at either
// end: a link there makes the copy fail instead of writing where it points.
// The target is created with mode 0644 when missing. False on any failure.
bool Plat_CopyFileNoFollow(const std::string& from, const std::string& to);

// The folder for everything the player writes: the one start-up chose for the
// game (Plat_SetWriteDir), else VORN_WRITE_DIR, else empty.
std::string Plat_WriteDir();
// Start-up's choice (the kit's start reloads the configuration and keeps it);
// empty forgets it.
void Plat_SetWriteDir(const std::string& dir);
// Start-up found no folder the game may write to: from here on Plat_WriteDir
// and Plat_WritePath give empty, and every writer refuses instead of falling
// back to the root or the current folder. Plat_SetWriteDir ends it.
void Plat_SetNoWriteFolder();
bool Plat_HasNoWriteFolder();
// True when the process may create files in the folder and its mode grants
// someone the right to write (so the superuser leaves a read-only install alone).
bool Plat_IsWritableFolder(const std::string& dir);
// True when both paths name the same existing folder (links and other
// spellings resolved).
bool Plat_SameFolder(const std::string& a, const std::string& b);
// The path with every link, "." and ".." resolved; empty when it does not exist.
std::string Plat_RealPath(const std::string& path);
// A name for the folder without a "\" in it: the folder itself when its path
// has none, else the process's open descriptor of it under /proc, so code that
// reads "\" as a separator (as games name their files) still reaches it.
std::string Plat_FolderWithoutBackslash(const std::string& folder);
// The user's data folder: $XDG_DATA_HOME, else ~/.local/share (empty when
// neither is known).
std::string Plat_UserDataDir();
// `name` placed in the write folder when one is set, else in `defaultDir`;
// empty when there is no write folder (Plat_SetNoWriteFolder).
std::string Plat_WritePath(const std::string& defaultDir, const std::string& name);
