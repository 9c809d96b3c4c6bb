#pragma once
#include <string>
#include <vector>

#include "gamedata/EventCommand.h"

#include "writer/GameDatWriter.h"

// A whole minimal game folder as the editor leaves it: BasicData/Game.dat, the
// three databases, CommonEvent.dat, TileSetData.dat and one small map. The
// system database names the map (type 0) and the start position (type 7), and
// holds the three sound lists (types 1 to 3).
struct GameFolderPlan {
    GameDatFields gameDat = Writer_DefaultGameDat();
    int mapWidth = 20;
    int mapHeight = 15;
    int startX = 3;  // tiles
    int startY = 4;
    bool commonEvents = true;  // false leaves CommonEvent.dat out
    // When not empty: the commands of a common event that runs in parallel
    // from the first frame on (it follows the end command on its own).
    std::vector<EventCommand> parallelScript;
    // The map's name in the system database; the map itself is always
    // written to MapData/Map000.mps.
    std::string mapName = "MapData/Map000.mps";
    // When set, system database types 8..12 are written too, type 12 being
    // the text colour palette (rows 0..12, all white): what the text-entry
    // box reads.
    bool textPalette = false;
    // When set, system database type 10 holds the three rows of window
    // images (the message cursor, the choice skin, the choice cursor), each
    // named empty: a game that draws none, whose window settings are read
    // without a database report (types 8 and 9 are written before it).
    bool windowImages = false;
    // When above 0, with textPalette: system database type 14 holds this
    // many rows, the game's normal variables (type 13 written before it,
    // and type 15, the next set, of one row after it).
    int normalVariables = 0;
};

// A plan with the given frame rate and game-data version (times 100).
GameFolderPlan Writer_DefaultGameFolder(int frameRate = 60, int dataVersion = 300);

// Writes the folder (ending in "/"), creating it. False on a write failure.
bool Writer_WriteGameFolder(const std::string& folder, const GameFolderPlan& plan);

// True when folder exists and is anything but an empty folder: the game
// makers write into it only when told to (--force), so a game or a person's
// files are never replaced by accident.
bool Writer_FolderIsTaken(const std::string& folder);
