#pragma once
#include <map>
#include <string>
#include <vector>

#include "gamedata/Database.h"

// Name indexes that turn type, data and item names into numbers, one set per
// database selector (which is not a database's kind).

constexpr int DB_SELECT_VARIABLE = 0;
constexpr int DB_SELECT_SYSTEM = 1;
constexpr int DB_SELECT_USER = 2;
constexpr int DB_SELECT_COUNT = 3;

using DBNameMap = std::map<std::string, int>;

extern DBNameMap g_DbTypeNameIndex[DB_SELECT_COUNT];
extern std::vector<DBNameMap> g_DbDataNameIndex[DB_SELECT_COUNT];
extern std::vector<DBNameMap> g_DbItemNameIndex[DB_SELECT_COUNT];

// The database a selector names, or null for another number.
DataBase* DB_SelectDatabase(int selector);

// Links the three databases to each other and rebuilds every index; a name that
// occurs more than once maps to its lowest number.
void DB_RebuildNameIndex();

// Moves the data numbers of one type after delta rows were inserted (delta > 0)
// or removed (delta < 0, removed rows map to -1) at position.
void DB_ShiftNameIndex(int selector, int type, int position, int delta);

// Lookups; -2 when the name (or the selector, or the type) is not found. A data
// name of a removed row answers -1.
int DB_FindTypeByName(int selector, const std::string& name);
int DB_FindDataByName(int selector, int type, const std::string& name);
int DB_FindItemByName(int selector, int type, const std::string& name);
