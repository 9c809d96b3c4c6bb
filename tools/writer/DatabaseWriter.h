#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/Database.h"
#include "writer/DataFileSeal.h"

// Writes a database's .dat and .project files as the editor stores them. A
// table's layoutCode picks its record layout: -2 (or below) with the naming
// rule, -1 without it, 0 or more the oldest layout (the item count first).
struct DatabaseFileOptions {
    uint8_t version = 0xC2;   // 0xC0 leaves the item settings out of the .project
    uint8_t closing = 0xC2;
    DataFileSealOptions seal; // seeds (0 = plain) and the UTF-8 flag
};

std::vector<uint8_t> Writer_BuildDatabaseDat(const DataBase& db, const DatabaseFileOptions& options);
std::vector<uint8_t> Writer_BuildDatabaseProject(const DataBase& db, const DatabaseFileOptions& options);

// Writes folder/baseName.dat and folder/baseName.project; false on a write failure.
bool Writer_WriteDatabase(const std::string& folder, const std::string& baseName, const DataBase& db,
                          const DatabaseFileOptions& options = {});

// A database of the given kind with no types at all.
DataBase Writer_EmptyDatabase(int kind);

// A type whose items have the kinds of the letters ('N' number, 'S' string), with
// the given rows: number cells hold 100 x row + item, string cells "r<row>i<item>",
// item names "item<j>", data names "data<row>", initial values 7 x item.
void Writer_AddType(DataBase& db, const std::string& name, const std::string& kinds, int rows);
