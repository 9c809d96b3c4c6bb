/*
 * Resets and reloads the variable database, optionally after all databases, then reindexes names.
 */
#include "gamedata/Database.h"
#include "gamedata/DatabaseNameIndex.h"

void DB_ReloadForTitle(bool reloadAll) {
    if (reloadAll)
        DB_LoadAll(false);
    g_VariableDB = DataBase();
    DB_LoadFile(g_VariableDB, DB_BASE_VARIABLE);
    DB_RebuildNameIndex();
}
