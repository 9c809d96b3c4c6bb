#pragma once
#include <vector>

struct EventCommand;

// One running script. Commands are not run yet: a frame run takes the list's
// lines as done, so waits never hold.
class Game_Interpreter {
public:
    int mapId = -1;
    int eventId = -1;
    int commonEventId = -1;
    int line = 0;
    const std::vector<EventCommand>* commands = nullptr;
    int isParallel = 0;
    int framesRun = 0;

    // Back to idle: no list, no position.
    void Reset();
    // The same, used before a parallel common event is set up again.
    void Clear();
    // One frame of the script.
    void RunFrame();
};

// Set to stop every interpreter for the rest of the frame (title processing clears it).
extern int g_AbortEvents;

// The common-event pre-link pass: resolves jump targets of every common event's
// commands before they run. Counts its runs.
void Interp_PrelinkCommonEvents();
extern int g_PrelinkRuns;
