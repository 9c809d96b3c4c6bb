#pragma once
#include <cstdio>
#include <string>
#include <vector>

// What the game-folder tool prints about common events, maps and tile sets. Each
// loads its file through the real loaders (g_DataRoot and g_DataDirName set to
// the game folder first) and returns false when it could not be read.

// "BasicData/CommonEvent.dat": the count, then one line per common event with
// its number, name, start kind and command count.
bool Inspect_PrintCommonEvents(std::FILE* out);
// One map file (a name from the system database, relative to the game folder):
// its name, size, tile set and one line per event with its pages.
bool Inspect_PrintMap(std::FILE* out, const std::string& fileName);
// "BasicData/TileSetData.dat": the format level and one line per tile set.
bool Inspect_PrintTileSets(std::FILE* out);
