/*
 * Keeps, per selector, maps from type, data and item names to their numbers in the chosen
 * database. DB_RebuildNameIndex builds them all from the loaded tables and must run again after
 * the tables change. DB_ShiftNameIndex patches only one type's data-name map after rows move.
 * Lookups answer -2 for an unknown name, selector or type.
 */
#include "gamedata/DatabaseNameIndex.h"

#include <algorithm>
#include <cstdint>

DBNameMap g_DbTypeNameIndex[DB_SELECT_COUNT];
// One map per table, indexed by table number and resized to the table count at each rebuild.
std::vector<DBNameMap> g_DbDataNameIndex[DB_SELECT_COUNT];
std::vector<DBNameMap> g_DbItemNameIndex[DB_SELECT_COUNT];

namespace {
constexpr int kNotFound = -2;

int Find(const DBNameMap& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? kNotFound : it->second;
}

bool ValidSelector(int selector) {
    return selector >= 0 && selector < DB_SELECT_COUNT;
}
}  // namespace

DataBase* DB_SelectDatabase(int selector) {
    switch (selector) {
    case DB_SELECT_VARIABLE: return &g_VariableDB;
    case DB_SELECT_SYSTEM: return &g_SystemDB;
    case DB_SELECT_USER: return &g_UserDB;
    default: return nullptr;
    }
}

void DB_RebuildNameIndex() {
    for (DataBase* db : {&g_SystemDB, &g_UserDB, &g_VariableDB}) {
        db->systemDb = &g_SystemDB;
        db->userDb = &g_UserDB;
        db->variableDb = &g_VariableDB;
    }
    for (int s = 0; s < DB_SELECT_COUNT; ++s) {
        const DataBase& db = *DB_SelectDatabase(s);
        const int tableCount = static_cast<int>(db.tables.size());
        g_DbTypeNameIndex[s].clear();
        g_DbDataNameIndex[s].assign(static_cast<size_t>(tableCount), DBNameMap());
        g_DbItemNameIndex[s].assign(static_cast<size_t>(tableCount), DBNameMap());
        // Walking tables, rows and items from the highest number down lets a lower number
        // overwrite a duplicate name: a name at 1 and at 4 ends mapped to 1.
        for (int t = tableCount - 1; t >= 0; --t) {
            g_DbTypeNameIndex[s][db.DB_GetTypeName(t)] = t;
            const DBTable& table = db.tables[t];
            for (int d = static_cast<int>(table.rows.size()) - 1; d >= 0; --d)
                g_DbDataNameIndex[s][t][db.DB_GetDataName(t, d, 0)] = d;
            for (int f = static_cast<int>(table.itemCodes.size()) - 1; f >= 0; --f)
                g_DbItemNameIndex[s][t][db.DB_GetItemName(t, f)] = f;
        }
    }
}

void DB_ShiftNameIndex(int selector, int type, int position, int delta) {
    if (!ValidSelector(selector) || type < 0 ||
        type >= static_cast<int>(g_DbDataNameIndex[selector].size()) || delta == 0)
        return;
    // For a removal of n rows delta is -n, so end is the first number past them: position 3 and
    // delta -2 give end 5.
    const int64_t end = static_cast<int64_t>(position) - delta;  // removal: position + n
    for (auto& entry : g_DbDataNameIndex[selector][type]) {
        int& v = entry.second;
        // Entries below position stay put, including rows already marked -1 when position is not
        // negative.
        if (v < position)
            continue;
        // Insertion adds delta, capped at INT32_MAX. In the removal example above, 3 and 4 become
        // -1 and 7 becomes 5.
        if (delta > 0)
            v = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(v) + delta, INT32_MAX));
        else if (v < end)
            v = -1;
        else
            v += delta;
    }
}

int DB_FindTypeByName(int selector, const std::string& name) {
    return ValidSelector(selector) ? Find(g_DbTypeNameIndex[selector], name) : kNotFound;
}

int DB_FindDataByName(int selector, int type, const std::string& name) {
    if (!ValidSelector(selector) || type < 0 ||
        type >= static_cast<int>(g_DbDataNameIndex[selector].size()))
        return kNotFound;
    return Find(g_DbDataNameIndex[selector][type], name);
}

int DB_FindItemByName(int selector, int type, const std::string& name) {
    if (!ValidSelector(selector) || type < 0 ||
        type >= static_cast<int>(g_DbItemNameIndex[selector].size()))
        return kNotFound;
    return Find(g_DbItemNameIndex[selector][type], name);
}
