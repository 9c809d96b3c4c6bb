#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Version bytes of TileSetData.dat: format levels 1..4.
constexpr uint8_t TILESET_VERSION_L1 = 0xCF;
constexpr uint8_t TILESET_VERSION_L4 = 0xD2;
constexpr uint8_t TILESET_CLOSING = 0xCF;
constexpr uint8_t TILESET_RECORD_CHECK = 0xFF;
constexpr int TILESET_IMAGES = 32;

// A tile set: its image files and one byte and one flag word per chip index,
// always in the level-4 layout once read.
struct TileSetData {
    TileSetData();

    std::string name;
    std::array<std::string, TILESET_IMAGES> imageFiles;
    std::vector<uint8_t> chipBytes;
    std::vector<int32_t> chipFlags;

    // Reads one record at the data-file cursor in the layout of g_TileSetFormat
    // and widens it to level 4. False when the bytes cannot be a record.
    bool Read();
};

// Format level (1..4) of the TileSetData.dat read last.
extern int g_TileSetFormat;

std::vector<TileSetData> TileSet_MakeDefaultList();
// Loads g_DataRoot + "BasicData/TileSetData.dat" into the list; 1 or 0. A
// missing, unknown or damaged file is shown in a box.
int TileSet_LoadFile(std::vector<TileSetData>& list);
