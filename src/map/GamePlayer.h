#pragma once
#include <array>
#include <cstdint>

#include "map/GameCharacter.h"

// The hero with its five followers. For now the record the characters' moves
// consult (position, collision, formation mode); the hero's input, followers'
// trail and triggers come with the hero logic.
class Game_Player : public Game_Character {
public:
    Game_Player();

    std::array<Game_Character, 5> followers;
    uint8_t formationMode = 0;  // while 1 the hero's steps are not recorded in the trail
    int32_t formationStep = 0;  // the step held back while formationMode is on
};

extern Game_Player g_Player;
