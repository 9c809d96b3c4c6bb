#include "shell/GameSystem.h"

Game_System g_System;
int g_ExitCode = 0;
int g_CommandsThisFrame = 0;
Game_Interpreter* g_CurrentInterpreter = nullptr;

Game_System::Game_System(int dataVersion) {
    if (dataVersion <= 202) {
        oldTextValues[0] = 1;
        oldTextValues[1] = -1;
    }
}
