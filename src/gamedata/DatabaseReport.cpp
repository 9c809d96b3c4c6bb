/*
 * Sends a three-line report to the installed hook, or else to stderr followed by a dashed
 * separator. The script position comes from its hook, or is empty without one.
 */
#include "gamedata/DatabaseReport.h"

#include <cstdio>

namespace {
DBReportFn g_reportHook = nullptr;
DBPositionFn g_positionHook = nullptr;
}  // namespace

void DB_SetReportHook(DBReportFn fn) { g_reportHook = fn; }
void DB_SetPositionHook(DBPositionFn fn) { g_positionHook = fn; }

void DB_Report(const std::string& line1, const std::string& line2, const std::string& line3) {
    if (g_reportHook) {
        g_reportHook(line1, line2, line3);
        return;
    }
    std::fprintf(stderr, "%s\n%s\n%s\n--------------------\n", line1.c_str(), line2.c_str(),
                 line3.c_str());
}

std::string DB_ScriptPosition() {
    return g_positionHook ? g_positionHook() : std::string();
}
