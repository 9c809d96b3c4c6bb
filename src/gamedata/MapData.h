#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/EventCommand.h"

// Bytes 10..14 of a plain map file.
constexpr const char* MAP_SIGNATURE = "VORNM";
// A cell value of 100000 is the empty auto tile 0; below it a plain tile number.
constexpr int32_t MAP_EMPTY_CELL = 100000;
constexpr int MAP_LAYERS = 3;
// Cells of one layer. A map without layer data still gets its layers sized
// from its width and height, so the size is bounded before anything is allocated.
constexpr int64_t MAP_MAX_LAYER_CELLS = int64_t{1} << 24;
// Tiles along one side. Each column of a layer is a vector of its own, so a
// map of no height and a huge width would still build millions of them: each
// side is bounded, not only the product.
constexpr int32_t MAP_MAX_SIDE = 1 << 16;

struct MapHeader {
    MapHeader();

    std::string name;
    int32_t tileSet = 0;
    int32_t width = 20;
    int32_t height = 15;
    int32_t eventCount = 0;
};

// One page of a map event: graphic, start kind, conditions, route and script.
struct EventPageData {
    int32_t graphicNumber = -1;
    std::string graphicFile;
    uint8_t direction = 2;
    uint8_t pattern = 1;
    uint8_t opacity = 255;
    uint8_t drawByte = 0;
    uint8_t startKind = 0;
    std::array<uint8_t, 4> condOps{0x20, 0x20, 0x20, 0x20};  // bit 0 used, high nibble operator
    std::array<int32_t, 4> condVars{};
    std::array<int32_t, 4> condValues{};
    MoveRoute route;
    int32_t commandCount = 0;
    std::vector<EventCommand> commands{EventCommand{}};
    std::vector<uint8_t> pageBytes = std::vector<uint8_t>(3, 0);

    // Whether the page may be shown for the event `eventId` that owns it. Values
    // are read through g_PageConditionReadInt.
    bool TestConditions(int32_t eventId) const;
    // Reads one page at the data-file cursor; false when the bytes cannot be a page.
    bool Read();
};

struct MapEventData {
    MapEventData() { pages.emplace_back(); }

    int32_t id = -1;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t pageCount = 1;
    std::vector<uint8_t> eventBytes;
    std::vector<EventPageData> pages;

    // Reads one event with its pages at the data-file cursor.
    bool Read();
};

// A map as stored in its file: header, three layers [layer][x][y] and events in
// ascending id order (equal ids in file order).
struct MapData {
    MapData() { InitLayers(); }

    MapHeader header;
    std::array<std::vector<std::vector<int32_t>>, MAP_LAYERS> layers;
    std::vector<MapEventData> events;

    // Reads g_DataRoot + fileName. False with the map unchanged when the file is
    // missing; false with the map reset when it is damaged. Both are shown in a box.
    bool Load(const std::string& fileName);
    // Sizes the layers from the header and empties every cell.
    void InitLayers();
    // Index in `events` of the first event with that id, or -1.
    int FindEventIndex(int32_t id) const;
};

// Reads the value a coded variable number names (Game_Variables::ReadInt once the
// variable store is there). The default reads literals below 1,000,000 as
// themselves and every other code as 0.
using PageConditionReader = int32_t (*)(int32_t code);
extern PageConditionReader g_PageConditionReadInt;

// Converts a chip number given by a script into a chip index; 0 after an error
// report for numbers that name no chip.
int32_t Map_ConvertChipNumber(int32_t n);
