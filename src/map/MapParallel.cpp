#include "map/MapParallel.h"

#include "interpreter/GameInterpreter.h"
#include "map/GameMap.h"

void Map_RunParallelCommonEvents() {
    // By index: a running script may refresh the list (a stopped event drops
    // its interpreter), and the loop must then see the list as it now is.
    for (size_t i = 0; i < g_Map.parallelEvents.size(); ++i) {
        ParallelCommonEvent& entry = g_Map.parallelEvents[i];
        if (entry.interpreters.empty()) continue;
        Game_Interpreter& in = entry.interpreters.front();
        if (in.IsIdle()) in.StartCommonEventRun(entry.commonEventIndex, -1);
        in.RunFrame();
        if (g_AbortEvents) return;
    }
}
