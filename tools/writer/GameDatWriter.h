#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "writer/DataFileSeal.h"

// What the editor stores in BasicData/Game.dat.
struct GameDatFields {
    std::vector<uint8_t> options;  // Writer_DefaultGameDat fills 35
    std::vector<std::string> texts;  // UTF-8; text 2 is written as the hidden text instead
    std::vector<int16_t> values;
    std::string hiddenText;        // bytes of text 2, kept in the two offset tables
    uint8_t closingByte = 0xC2;
    DataFileSealOptions seal;      // seeds (0 = plain) and the UTF-8 flag
};

// A fields holding the player's defaults (tile 32, 60 frames, language 1, 640x480).
GameDatFields Writer_DefaultGameDat();

// The file's bytes, scrambled as the fields's seal asks.
std::vector<uint8_t> Writer_BuildGameDat(const GameDatFields& fields);
