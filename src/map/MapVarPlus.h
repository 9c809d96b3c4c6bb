#pragma once
#include <cstdint>
#include <string>

// The map's entries for the variable operation+ and string operation commands
// (see interpreter/CmdServices.h for their meaning). Characters: -7..-3
// followers, -2 the hero, 0 and up a map event id.
bool Map_CharacterInfo(int who, int item, int32_t* out);
int32_t Map_PositionInfo(int32_t x, int32_t y, bool halfTiles, int item);
// The map items of the other data (0, 13, 15, 16, 25, 26); the transfer's
// target is the command's own business.
int32_t Map_OtherInfo(int item);
int32_t Map_EventIdFromName(const std::string& name);
bool Map_EventName(int32_t id, std::string* out);
bool Map_EventGraphic(int32_t id, std::string* out);
bool Map_TileFileName(int32_t n, std::string* out);
