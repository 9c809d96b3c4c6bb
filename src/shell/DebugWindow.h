#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/PlatOs.h"
#include "shell/ShellGlobals.h"

// The debug window of test play (or of Use_Debug_Window): a small window
// beside the game's that shows the tail of the debug text, the error reports,
// debug texts and value watches of the scripts, with a button that saves the
// whole text to "DebugLog.txt". Its open flag is g_DebugWindowOpen, which the
// writers of the debug text test.

// The window shows this many bytes at most: the newest end of the text.
inline constexpr size_t DEBUGWIN_SHOWN_BYTES = 2000;

// Opens the window beside the game's, empties the debug text and marks it
// changed. Nothing when the window cannot be made.
void DebugWin_Create();
// Shows the newest text when the window is open; always clears g_DebugTextChanged.
void DebugWin_Refresh();
// Closes the window (the F3 key, shutdown, the close box).
void DebugWin_Destroy();
// What is done on the window: PLATDEBUG_CLOSE or PLATDEBUG_SAVE.
void DebugWin_OnAction(int action);

// The last `limit` bytes of a text in code page `codePage` (65001 or 0:
// UTF-8), begun where a character starts and outside the escape runs (0x01,
// L, then L - 1 bytes), so that no character is shown cut in half.
std::string DebugWin_Tail(const std::string& text, size_t limit, int codePage);

// Where the window stands: right of the game window (`game`, desktop
// pixels), but at least `width` pixels left of the right edge of the monitor
// that holds the game window; `fallback` when no listed monitor holds it (a
// zero rectangle: no limit).
void DebugWin_Place(const PlatRect& game, const std::vector<PlatMonitor>& monitors, const ShellRect& fallback,
                    int width, int* x, int* y);
