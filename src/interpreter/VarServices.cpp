/*
 * Forwards the store's calls to the installed service table, falling back to neutral results, and
 * keeps a private generator for when none is installed.
 */
#include "interpreter/VarServices.h"


void Var_Report(const std::string& line1, const std::string& line2, const std::string& line3) {
    if (g_VarServices.report) g_VarServices.report(line1, line2, line3);
}

std::string Var_Location() {
    return g_VarServices.describeLocation ? g_VarServices.describeLocation() : std::string();
}

namespace {
// Stand-in generator for when the game's own is not installed: the same
// 1..2,000,000,000 range, never 0.
uint32_t g_FallbackState = 12345;
}  // namespace

uint32_t Var_Random(int mode, uint32_t value) {
    if (g_VarServices.random) return g_VarServices.random(mode, value);
    if (mode == 2) {
        g_FallbackState = value != 0 ? value : 12345;
    } else if (mode == 0) {
        // Lehmer step modulo 2^31-1, then folded into 1..2,000,000,000, so a state of
        // 2,100,000,000 becomes 100,000,001; modes other than 0 and 2 return the state unchanged.
        g_FallbackState = static_cast<uint32_t>(static_cast<uint64_t>(g_FallbackState) * 16807u % 2147483647u);
        if (g_FallbackState == 0 || g_FallbackState > 2000000000u) g_FallbackState = 1 + g_FallbackState % 2000000000u;
    }
    return g_FallbackState;
}

int Var_CurrentMapId() { return g_VarServices.currentMapId ? g_VarServices.currentMapId() : -1; }

int64_t Var_PictureTextBytes() { return g_VarServices.pictureTextBytes ? g_VarServices.pictureTextBytes() : 0; }
