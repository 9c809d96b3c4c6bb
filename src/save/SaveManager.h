#pragma once

// The save manager as the shell sees it. Slots and their files come with the
// save subsystem; until then no slot is ever marked for writing, so the flush
// has nothing to write. It counts its calls so the shell's flush points can be
// checked.
class Game_SaveManager {
public:
    int pendingWrites = 0;  // slots marked for writing
};

extern Game_SaveManager g_SaveManager;
extern int g_SaveFlushCount;

// Writes every slot marked for writing and clears the marks.
void Save_FlushPending();
