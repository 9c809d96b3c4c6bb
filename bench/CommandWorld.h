#pragma once
// A running scene with 100 variables of every kind and every command
// registered: the world a bench's scripts run their commands in.
#include <array>

#include "interpreter/Dispatch.h"
#include "interpreter/GameVariables.h"
#include "shell/GameSystem.h"

inline void Bench_SetupCommands() {
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    std::array<int, VAR_SET_COUNT> sizes{};
    sizes.fill(100);
    g_Variables = Game_Variables(1, sizes);
    Interp_RegisterAllCommands();
}
