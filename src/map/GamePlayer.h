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
    int updates = 0;            // hero updates run, each phase counted

    // a: the input phase (a step from the keys, the confirm check); b: the
    // motion phase (glide, animation, followers). For now only counted.
    void Update(int a, int b);
    // Every follower onto the hero's place and facing.
    void ResetFollowers();
};

extern Game_Player g_Player;
