#pragma once
#include <cstdint>
#include <string>

class Game_Interpreter;

// Command 250, the database operation: write a value, a variable or a text
// into a cell, read a cell, a name or a count into a variable, or reset rows
// of the variable database. Cells are named by coded numbers, so every rule of
// the variable store applies. Always true.
bool Cmd_OperateDatabase(Game_Interpreter& interp);
// Command 251: rows of a type to a CSV file in the game folder, or back.
bool Cmd_DatabaseCsv(Game_Interpreter& interp);
// Command 252: insert, remove or copy rows of a variable-database type,
// keeping the data-name index in step.
bool Cmd_DatabaseRows(Game_Interpreter& interp);

// Registers commands 250, 251 and 252 with the dispatcher.
void Interp_RegisterDatabaseCommands();

// The pieces shared with tests.
// Operator p of the database operation on the present value t0 and v: =, +=,
// -=, *=, /=, remainder, at least, at most; 32-bit wrapping, a divisor of 0
// counting as 1. False for operators 8..15 (nothing is stored).
bool Cmd_DbOperator(int p, int32_t t0, int32_t v, int32_t* out);
// An item name with every "\d[n]" replaced by n + item.
std::string Cmd_NumberItemName(std::string name, int32_t item);
