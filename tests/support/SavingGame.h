#pragma once
// For game runs of games that save: the system database such a game needs.
#include <string>

#include "gamedata/Database.h"
#include "writer/DatabaseWriter.h"
#include "writer/GameFolderWriter.h"

// Writes the system database of a fixture game that saves into the data
// folder `data` (ending in "/"): the plan's map and start, the three sound
// lists of rows that name no files, no system images (types 8 to 13 empty
// texts) and `variables` normal variables (type 14 counts them), which the
// variable store sizes itself by.
inline bool GameRun_WriteSavingSystemDatabase(const std::string& data, const GameFolderPlan& plan, int variables) {
    DataBase db = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    Writer_AddType(db, "Maps", "SN", 1);
    Writer_AddType(db, "BGM", "SNNN", 3);
    Writer_AddType(db, "BGS", "SNNN", 2);
    Writer_AddType(db, "SE", "SNNN", 4);
    for (int t = 4; t < 7; ++t) Writer_AddType(db, "Type" + std::to_string(t), "N", 1);
    Writer_AddType(db, "Start", "NNN", 1);
    for (int t = 8; t < 14; ++t) {
        Writer_AddType(db, "Type" + std::to_string(t), "S", 1);
        db.DB_WriteString(t, 0, 0, "");
    }
    Writer_AddType(db, "Variables", "N", variables);
    for (int t = 15; t < 24; ++t) Writer_AddType(db, "Spare" + std::to_string(t), "N", 1);
    db.DB_WriteString(0, 0, 0, plan.mapName);
    db.DB_WriteInt(0, 0, 1, -1);
    db.DB_WriteInt(7, 0, 0, 0);
    db.DB_WriteInt(7, 0, 1, plan.startX);
    db.DB_WriteInt(7, 0, 2, plan.startY);
    return Writer_WriteDatabase(data + "BasicData/", "SysDataBase", db);
}
