#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/TileSetData.h"
#include "writer/DataFileSeal.h"

struct TileSetWriteOptions {
    int level = 4;               // format level 1..4 (version byte 0xCF + level - 1)
    uint8_t recordCheck = 0xFF;  // the byte after each record's images
    uint8_t closing = 0xCF;
    DataFileSealOptions seal;    // seeds and UTF-8 flag; the kind letter is 'M'
};

// TileSetData.dat of the list. Each record stores the images of its level and
// its chip lists exactly as they stand (flags as bytes at level 1).
std::vector<uint8_t> Writer_TileSetFile(const std::vector<TileSetData>& list,
                                        const TileSetWriteOptions& options = {});
