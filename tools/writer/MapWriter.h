#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/MapData.h"
#include "writer/DataFileSeal.h"

struct MapWriteOptions {
    bool layers = true;     // false: the single -1 that stands for "no layer data"
    uint8_t letter = 'f';   // format letter, 'e' or 'f'
    DataFileSealOptions seal;  // seeds and UTF-8 flag of the 20-byte header
};

// A map file of the map: its header, its layers and its events in list order
// (each event's page count is its number of pages).
std::vector<uint8_t> Writer_MapFile(const MapData& map, const MapWriteOptions& options = {});

// A map event at tile (x, y) with the given pages (its page count set to match).
MapEventData Writer_MakeEvent(int32_t id, int32_t x, int32_t y, std::vector<EventPageData> pages,
                              const std::string& name = "");
