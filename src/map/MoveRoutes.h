#pragma once
#include "gamedata/EventCommand.h"
#include "map/GameCharacter.h"

// Starting a forced route on a character (the move-route command): the running
// route and its position are kept unless an earlier forced route kept one, the
// new route starts from its first command, and one route step runs at once
// (two when stepTwice).
void Route_StartForced(Game_Character& c, const MoveRoute& route, bool stepTwice);

// The character's step in keypad direction d (nothing for 5 or other values).
void Character_Step(Game_Character& c, int d, bool turnAnyway);

// Route flags of a move route's last option byte.
constexpr uint8_t ROUTE_REPEAT = 0x01;
constexpr uint8_t ROUTE_SKIP = 0x02;
