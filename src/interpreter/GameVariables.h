#pragma once
#include <vector>

class Game_Screen;

// The variable store. For now it holds only the system variables and the link
// to its screen state; normal variables and strings come with the interpreter.
class Game_Variables {
public:
    Game_Screen* screen = nullptr;
    std::vector<int> systemVars = std::vector<int>(256, 0);

    void SetSystemVar(int index, int value);
    int GetSystemVar(int index) const;
};

extern Game_Variables g_Variables;
