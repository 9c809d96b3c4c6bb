#include "interpreter/GameVariables.h"

#include <cstddef>

Game_Variables g_Variables;

void Game_Variables::SetSystemVar(int index, int value) {
    if (index >= 0 && static_cast<std::size_t>(index) < systemVars.size()) systemVars[index] = value;
}

int Game_Variables::GetSystemVar(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < systemVars.size() ? systemVars[index] : 0;
}
