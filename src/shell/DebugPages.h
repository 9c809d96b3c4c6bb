#pragma once

// The test-play pages and the save button of the debug window. The pages are
// modal: they draw over a copy of the screen, flip and poll input in a loop of
// their own until the developer leaves them.

extern int g_InspectorPage;     // the picture inspector's page shown last
extern int g_DebugPageScroll;   // horizontal offset of the variable page

// The wait of a page between two polls.
void Debug_PageWait();

// The overlay while F8 is held in test play, drawn over the frame just drawn.
void Debug_DrawOverlay();

// Every normal, spare and string variable, system variable and system string
// with its name, in columns, paged (F9 in test play). Nothing outside test
// play; `reset` starts at offset 0.
void Debug_DrawVariableList(bool reset);

// Writes the debug text to "DebugLog.txt", opens it with the desktop's viewer
// and reports that it was saved.
void DebugWin_SaveLog();
