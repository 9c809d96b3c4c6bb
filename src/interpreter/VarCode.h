#pragma once
#include <cstdint>
#include <string>

class DataBase;

// The ranges of the coded variable numbers. One signed 32-bit number names any
// value a script can read or write; these are its bounds (inclusive).
inline constexpr int32_t VAR_MAP_SELF_FIRST = 1000000;
inline constexpr int32_t VAR_MAP_SELF_LAST = 1499999;
inline constexpr int32_t VAR_RETIRED_FIRST = 1500000;
inline constexpr int32_t VAR_RETIRED_LAST = 1599999;
inline constexpr int32_t VAR_THIS_COMMON_SELF = 1600000;  // the interpreter's form, + slot
inline constexpr int32_t VAR_SETS_FIRST = 2000000;
inline constexpr int32_t VAR_SETS_LAST = 2999999;
inline constexpr int32_t VAR_STRINGS_FIRST = 3000000;
inline constexpr int32_t VAR_STRINGS_LAST = 3999999;
inline constexpr int32_t VAR_RANDOM_FIRST = 8000000;
inline constexpr int32_t VAR_RANDOM_LAST = 8999999;
inline constexpr int32_t VAR_SYSTEM_FIRST = 9000000;
inline constexpr int32_t VAR_SYSTEM_LAST = 9099999;
inline constexpr int32_t VAR_EVENT_INFO_FIRST = 9100000;
inline constexpr int32_t VAR_EVENT_INFO_LAST = 9179999;
inline constexpr int32_t VAR_PARTY_INFO_FIRST = 9180000;
inline constexpr int32_t VAR_PARTY_INFO_LAST = 9189999;
inline constexpr int32_t VAR_THIS_EVENT_INFO = 9190000;   // the interpreter's form, + field
inline constexpr int32_t VAR_SYSTEM_STRING_FIRST = 9900000;
inline constexpr int32_t VAR_SYSTEM_STRING_LAST = 9999999;
inline constexpr int32_t VAR_COMMON_SELF_FIRST = 15000000;
inline constexpr int32_t VAR_COMMON_SELF_LAST = 15999999;
inline constexpr int32_t VAR_USER_DB_FIRST = 1000000000;
inline constexpr int32_t VAR_VARIABLE_DB_FIRST = 1100000000;
inline constexpr int32_t VAR_SYSTEM_DB_FIRST = 1300000000;

inline constexpr int VAR_MAX_FOLLOWERS = 5;

// A database cell code split into its database and type, data and item.
struct VarDbCell {
    int which = -1;  // 0 user, 1 variable, 2 system; -1 not a database code
    int type = 0, data = 0, item = 0;
};
VarDbCell Var_DecodeDbCell(int32_t code);

// Database cells behind the coded numbers (VarDatabase.cpp). variableDb
// replaces g_VariableDB for variable-database codes.
int32_t VarDb_ReadInt(const VarDbCell& cell, DataBase* variableDb);
std::string VarDb_ReadString(const VarDbCell& cell, DataBase* variableDb);
// The cell VarDb_ReadString copies, in place (DataBase::DB_PeekString).
const std::string* VarDb_PeekString(const VarDbCell& cell, DataBase* variableDb);
// False when the database refused the write (reported by the caller).
bool VarDb_WriteInt(const VarDbCell& cell, DataBase* variableDb, int32_t value);
bool VarDb_WriteString(const VarDbCell& cell, DataBase* variableDb, std::string text);
bool VarDb_IsNumeric(const VarDbCell& cell);
// The length of the text in a text cell; 0 for any other cell.
size_t VarDb_TextBytes(const VarDbCell& cell, DataBase* variableDb);
int32_t* VarDb_GetIntPointer(const VarDbCell& cell);
