#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/Database.h"

// Builds save files as the player writes them, of any format version, so tests
// can read saves of older versions and damaged ones. The sections that other
// subsystems own (map, screen, variables, hero, pictures) are given as the
// bytes their writers would store; the frame, the variable database, the
// replay flag and the header are built here.
struct SaveFileOptions {
    std::string title = "Save Test";
    int16_t version = 140;
    bool utf8 = true;                       // 'U' in the header; otherwise texts in the code page
    uint8_t seeds[3] = {0, 0, 0};           // all 0: a plain body without check
    std::vector<uint8_t> sections;          // body fields 4 to 8, as stored
    const DataBase* variableDB = nullptr;   // null: a table count of 0
    std::vector<uint8_t> replay = {0};      // body field 10
    uint8_t endMarker = 25;
    std::vector<uint8_t> afterEnd = std::vector<uint8_t>(100, 0);  // after the end marker
};

struct SaveFileLayout {
    size_t versionAt = 0;      // offset of the int16 version
    size_t sectionsAt = 0;     // offset of body field 4
    size_t databaseAt = 0;     // offset of the marker 111
    size_t endMarkerAt = 0;    // offset of the last body byte
};

std::vector<uint8_t> Writer_BuildSave(const SaveFileOptions& options, SaveFileLayout* layout = nullptr);

// The variable database section alone: 111, the table count, each table in the
// current layout (texts in the given encoding).
std::vector<uint8_t> Writer_BuildSaveDatabase(const DataBase* db, bool utf8);
