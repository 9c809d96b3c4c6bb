#include "save/SaveManager.h"

Game_SaveManager g_SaveManager;
int g_SaveFlushCount = 0;

void Save_FlushPending() {
    ++g_SaveFlushCount;
    g_SaveManager.pendingWrites = 0;
}
