#pragma once
#include <string>

// How database access reports a read outside the data while the game runs: three
// lines to the central error reporter, with the running script's position. The
// shell and the interpreter plug in when they exist; until then the lines go to
// stderr and the position is empty.

using DBReportFn = void (*)(const std::string& line1, const std::string& line2,
                            const std::string& line3);
using DBPositionFn = std::string (*)();

void DB_SetReportHook(DBReportFn fn);      // null restores stderr
void DB_SetPositionHook(DBPositionFn fn);  // null: no position

void DB_Report(const std::string& line1, const std::string& line2, const std::string& line3);
std::string DB_ScriptPosition();
