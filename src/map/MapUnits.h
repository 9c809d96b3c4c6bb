#pragma once
#include <cstdint>
#include <limits>

#include "gamedata/GameData.h"
#include "shell/ShellGlobals.h"

// Shared arithmetic of the map subsystem: the frame factor, the tile size, the
// Game.dat movement options, and the wrapping and rounding rules that positions
// from files and scripts go through without overflowing.

inline int Map_FrameFactor() { return g_FramesPerUpdate < 1 ? 1 : g_FramesPerUpdate; }
inline int Map_TileSize() { return g_TileSize < 1 ? 1 : g_TileSize; }
inline int Map_ScreenScale() { return g_ScreenScale < 1 ? 1 : g_ScreenScale; }
inline int Map_GameScreenWidth() { return g_ScreenWidth / Map_ScreenScale(); }
inline int Map_GameScreenHeight() { return g_ScreenHeight / Map_ScreenScale(); }

inline int Map_Option(int i) { return g_GameData.Option(i); }
inline int Map_DataVersion() { return g_GameData.Value(15); }

inline int32_t Map_ClampInt(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// v mod n into 0..n-1 (n >= 1).
inline int64_t Map_Wrap(int64_t v, int64_t n) {
    const int64_t r = v % n;
    return r < 0 ? r + n : r;
}

// Quotient by 4 taken upward for either sign, and downward.
inline int64_t Map_CeilDiv4(int64_t v) { return v >= 0 ? (v + 3) / 4 : -((-v) / 4); }
inline int64_t Map_FloorDiv4(int64_t v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }

// Horizontal and vertical parts of a keypad direction for a step of s.
inline int Map_DirX(int d, int s) {
    return (d == 3 || d == 6 || d == 9) ? s : (d == 1 || d == 4 || d == 7) ? -s : 0;
}
inline int Map_DirY(int d, int s) {
    return (d == 1 || d == 2 || d == 3) ? s : (d == 7 || d == 8 || d == 9) ? -s : 0;
}
