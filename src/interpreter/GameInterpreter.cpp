#include "interpreter/GameInterpreter.h"

int g_AbortEvents = 0;
int g_PrelinkRuns = 0;

void Game_Interpreter::Reset() {
    mapId = -1;
    eventId = -1;
    commonEventId = -1;
    line = 0;
    commands = nullptr;
    framesRun = 0;
}

void Game_Interpreter::Clear() { Reset(); }

void Game_Interpreter::RunFrame() { ++framesRun; }

void Interp_PrelinkCommonEvents() { ++g_PrelinkRuns; }
