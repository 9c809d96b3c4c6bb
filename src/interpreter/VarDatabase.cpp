/*
 * Turns a coded database number into a cell and reads or writes that cell in the user, variable or
 * system database. Var_DecodeDbCell splits the code and Pick chooses the database, taking a
 * caller's variable database in place of the live one. Reads lengthen only the live variable
 * database, while writes lengthen whichever database they target. The size and type queries
 * lengthen nothing and answer 0 or false outside the tables.
 */
#include <string>

#include "gamedata/Database.h"
#include "interpreter/VarCode.h"

VarDbCell Var_DecodeDbCell(int32_t code) {
    VarDbCell cell;
    int32_t base;
    // Each kind spans 100,000,000 codes from its base; codes from 1,200,000,000 up to the system
    // base fall in no range, so which stays -1.
    if (code >= VAR_USER_DB_FIRST && code < VAR_VARIABLE_DB_FIRST) {
        cell.which = DB_KIND_USER;
        base = VAR_USER_DB_FIRST;
    } else if (code >= VAR_VARIABLE_DB_FIRST && code < VAR_VARIABLE_DB_FIRST + 100000000) {
        cell.which = DB_KIND_VARIABLE;
        base = VAR_VARIABLE_DB_FIRST;
    } else if (code >= VAR_SYSTEM_DB_FIRST && code < VAR_SYSTEM_DB_FIRST + 100000000) {
        cell.which = DB_KIND_SYSTEM;
        base = VAR_SYSTEM_DB_FIRST;
    } else {
        return cell;
    }
    // Example: 1,302,050,307 is system with offset 2,050,307, giving type 2, data 503 (last six
    // digits over 100) and item 7; each base is a multiple of 1,000,000, so the remainders of code
    // equal those of the offset.
    cell.type = (code - base) / 1000000;
    cell.data = (code % 1000000) / 100;
    cell.item = code % 100;
    return cell;
}

namespace {

DataBase& Pick(const VarDbCell& cell, DataBase* variableDb) {
    switch (cell.which) {
    case DB_KIND_USER: return g_UserDB;
    case DB_KIND_SYSTEM: return g_SystemDB;
    default: return variableDb ? *variableDb : g_VariableDB;
    }
}

// A type that lacks the addressed row is lengthened to it first.
void EnsureRow(DataBase& db, const VarDbCell& cell) {
    // Example: data 503 in a type of 10 rows asks for 504 rows.
    if (db.DB_GetDataCount(cell.type) <= cell.data) db.DB_EnsureDataCount(cell.type, cell.data + 1);
}

// Reads lengthen only the live variable database (not a save slot's, nor the
// other two databases).
DataBase& ForRead(const VarDbCell& cell, DataBase* variableDb) {
    DataBase& db = Pick(cell, variableDb);
    if (cell.which == DB_KIND_VARIABLE && !variableDb) EnsureRow(db, cell);
    return db;
}

}  // namespace

int32_t VarDb_ReadInt(const VarDbCell& cell, DataBase* variableDb) {
    return ForRead(cell, variableDb).DB_ReadInt(cell.type, cell.data, cell.item);
}

std::string VarDb_ReadString(const VarDbCell& cell, DataBase* variableDb) {
    return ForRead(cell, variableDb).DB_ReadString(cell.type, cell.data, cell.item);
}

const std::string* VarDb_PeekString(const VarDbCell& cell, DataBase* variableDb) {
    return ForRead(cell, variableDb).DB_PeekString(cell.type, cell.data, cell.item);
}

bool VarDb_WriteInt(const VarDbCell& cell, DataBase* variableDb, int32_t value) {
    DataBase& db = Pick(cell, variableDb);
    // Unlike reads, a write lengthens any of the three databases, a passed save slot's included.
    EnsureRow(db, cell);
    return db.DB_WriteInt(cell.type, cell.data, cell.item, value);
}

bool VarDb_WriteString(const VarDbCell& cell, DataBase* variableDb, std::string text) {
    DataBase& db = Pick(cell, variableDb);
    EnsureRow(db, cell);
    return db.DB_WriteString(cell.type, cell.data, cell.item, std::move(text));
}

size_t VarDb_TextBytes(const VarDbCell& cell, DataBase* variableDb) {
    const DataBase& db = Pick(cell, variableDb);
    if (cell.type < 0 || cell.type >= static_cast<int>(db.tables.size())) return 0;
    const DBTable& table = db.tables[static_cast<size_t>(cell.type)];
    if (cell.data < 0 || cell.data >= static_cast<int>(table.rows.size())) return 0;
    if (cell.item < 0 || cell.item >= static_cast<int>(table.itemCodes.size())) return 0;
    const int32_t code = table.itemCodes[static_cast<size_t>(cell.item)];
    const std::vector<std::string>& texts = table.rows[static_cast<size_t>(cell.data)].strings;
    // Item codes 2000 to 2999 mark text items, and code minus 2000 indexes the row's strings, so
    // code 2003 gives strings[3].
    if (code < 2000 || code > 2999 || static_cast<size_t>(code - 2000) >= texts.size()) return 0;
    return texts[static_cast<size_t>(code - 2000)].size();
}

bool VarDb_IsNumeric(const VarDbCell& cell) {
    // Always the live databases; the row is not checked, since only the item's code decides.
    const DataBase& db = Pick(cell, nullptr);
    if (cell.type < 0 || cell.type >= static_cast<int>(db.tables.size())) return false;
    const std::vector<int32_t>& codes = db.tables[cell.type].itemCodes;
    if (cell.item < 0 || cell.item >= static_cast<int>(codes.size())) return false;
    return codes[cell.item] >= 1000 && codes[cell.item] <= 1999;
}

int32_t* VarDb_GetIntPointer(const VarDbCell& cell) {
    // Looks in the live databases and lengthens nothing, unlike VarDb_WriteInt.
    return Pick(cell, nullptr).DB_GetIntCellPtr(cell.type, cell.data, cell.item);
}
