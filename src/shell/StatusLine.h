#pragma once
#include <cstdint>
#include <string>

// The status line: the window title (game title with key hints, or the
// information line with frame rates), the notice after the window size
// changed, the replay's play time in the corner, and in test play the debug
// overlay while F8 is held. Called once per drawn frame after the scene.
void Debug_DrawStatus();

// Forgets the status line's counters (the next call starts afresh and writes
// the title).
void Debug_ResetStatusLine();

// The load text of the test-play information line: the longest update of the
// last five in milliseconds with one decimal, "ms", then a bar of one symbol a
// millisecond ("|" up to 10, then sparser marks, at most 21 symbols).
std::string Debug_LoadText(const int64_t frameStamps[5]);

// The debug font of the overlay and the test-play pages.
void Debug_SetFont();
