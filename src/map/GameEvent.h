#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/MapData.h"
#include "interpreter/GameInterpreter.h"
#include "map/GameCharacter.h"

// A map event in play. For now the event is placed from its record and takes
// the look and collision settings of the last page whose conditions hold; its
// triggers, autonomous movement and own interpreter come with the event logic.
class Game_Event : public Game_Character {
public:
    Game_Event() = default;
    explicit Game_Event(const MapEventData& record);

    std::vector<Game_Interpreter> interpreters;
    int32_t activePage = -1;
    EventPageData page;
    int32_t trigger = 0;
    uint8_t startRequested = 0;
    MapEventData data;
    std::vector<EventCommand> commands;
    int32_t eraseFramesLeft = -1;
    int32_t eraseFrames = -1;
    int32_t eraseStartOpacity = 0;

    void Refresh() override;
    // The event's work for one frame.
    void Update();
};
