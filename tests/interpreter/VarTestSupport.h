#pragma once
#include <map>
#include <string>
#include <vector>

#include "interpreter/GameVariables.h"
#include "interpreter/VarServices.h"

// Stand-ins for what the store asks of the rest of the engine: a recorded
// report list, a fixed map id, a handful of characters and the engine-side
// system values. Installed for one test, restored after it.
struct FakeCharacter {
    int32_t x = 0, y = 0, height = 0, shadow = -1, direction = 2, pixelX = 0, pixelY = 0, eightDirections = 0;
    std::string graphic;
    int refreshes = 0;
};

struct VarWorld {
    std::vector<std::vector<std::string>> reports;
    int mapId = 0;
    int testPlay = 0;
    std::map<int, FakeCharacter> characters;  // by VarServices character ref
    std::map<int, int32_t> systemValues;      // engine-side system variables
    std::vector<std::pair<int, int32_t>> systemWrites;
    std::map<int, std::string> systemStrings;
    std::vector<std::pair<int, std::string>> systemStringWrites;
    std::string location = "position";
};

// The world the installed services answer from.
VarWorld& Var_TestWorld();

class VarServicesScope {
public:
    VarServicesScope();
    ~VarServicesScope();
    VarWorld& world() { return Var_TestWorld(); }

private:
    Var_Services saved_;
};
