/*
 * Answers passability, walkability, counter and tile-tag questions from the layers and tile flags
 * of g_Map. GetChipIndex turns a half-tile position and layer into a chip number, wrapping the
 * position on every map. TopmostChip walks down from a given layer past chips of 0, and IsPassable
 * and IsWalkable resume that walk when a chip lets characters fall through or walk below. A chip
 * of -1 or one outside the flag table makes a position impassable. Quarter-mode chips reuse the
 * four block bits as the four quarters of a tile, picked by QuarterBit.
 */
#include <algorithm>

#include "map/GameMap.h"
#include "map/MapUnits.h"

// Questions characters, sprites and commands ask of the current map. Positions
// are half tiles; a character at (x, y) stands on the feet cells (x, y + 1) and
// (x + 1, y + 1). Nothing here writes or allocates.

namespace {

// Parity of a half-tile coordinate: a negative odd value (loop maps) is neither.
bool IsOdd(int64_t v) { return v % 2 == 1; }
// IsEven holds for negative even values too, since & 1 reads the low bit of the two's-complement
// value; only negative odd values fail both tests.
bool IsEven(int64_t v) { return (v & 1) == 0; }

// The quarter bit of cell (cx, cy) in quarter mode, 0 when no quarter applies.
int32_t QuarterBit(int64_t cx, int64_t cy) {
    // Even rows and columns are the upper and left halves of a tile: upper-left maps to the up
    // bit, upper-right to right, lower-left to left, lower-right to down.
    const bool upper = IsEven(cy), lower = IsOdd(cy);
    const bool left = IsEven(cx), right = IsOdd(cx);
    if (upper && left) return TILE_BLOCK_UP;
    if (upper && right) return TILE_BLOCK_RIGHT;
    if (lower && left) return TILE_BLOCK_LEFT;
    if (lower && right) return TILE_BLOCK_DOWN;
    return 0;
}

}  // namespace

// Returns -1 with no map size, a layer outside 0..MAP_LAYERS - 1, or a cell the layer data does
// not reach. The position wraps into the map whether it loops or not and halves to a tile cell;
// layers are stored column by column.
int32_t Game_Map::GetChipIndex(int32_t x, int32_t y, int layer) const {
    const int64_t width = GetWidth(), height = GetHeight();
    if (width < 1 || height < 1 || layer < 0 || layer >= MAP_LAYERS) return -1;
    const int64_t w = 2 * width, h = 2 * height;
    const int64_t cx = Map_Wrap(x, w) / 2, cy = Map_Wrap(y, h) / 2;
    const auto& columns = mapData.layers[static_cast<size_t>(layer)];
    if (static_cast<size_t>(cx) >= columns.size()) return -1;
    const auto& column = columns[static_cast<size_t>(cx)];
    if (static_cast<size_t>(cy) >= column.size()) return -1;
    const int32_t v = column[static_cast<size_t>(cy)];
    // A stored value below MAP_EMPTY_CELL becomes v + 32; any other value counts in MAP_EMPTY_CELL
    // units, so MAP_EMPTY_CELL itself gives chip 0 and twice it gives chip 1.
    if (v < MAP_EMPTY_CELL) return v + 32;
    return v / MAP_EMPTY_CELL - 1;
}

// layer is both the start and the result: it ends on the first layer from the start downward whose
// chip is not 0, or on layer 0.
int32_t Game_Map::TopmostChip(int32_t x, int32_t y, int& layer) const {
    int32_t c = GetChipIndex(x, y, layer);
    while (c == 0 && layer > 0) {
        --layer;
        c = GetChipIndex(x, y, layer);
    }
    return c;
}

bool Game_Map::IsPassable(int32_t x, int32_t y, int d, int step) const {
    const int64_t w2 = 2LL * GetWidth(), h2 = 2LL * GetHeight();
    // Without looping the character must fit: x from 0 to 2 * width - 2 so both feet columns lie
    // in the map, and the feet row y + 1 inside the height.
    if (!loopX && (x < 0 || x >= w2 - 1)) return false;
    if (!loopY && (static_cast<int64_t>(y) + 1 < 0 || static_cast<int64_t>(y) + 1 >= h2)) return false;
    // mask is the block bit of direction d; any other d gives 0, leaving only the all-blocked and
    // quarter tests able to refuse.
    const int32_t mask = d == 2 ? 1 : d == 4 ? 2 : d == 6 ? 4 : d == 8 ? 8 : 0;
    const int64_t cy = static_cast<int64_t>(y) + 1;

    // Both feet cells are tested from the top layer down; either one refusing makes the position
    // impassable.
    for (int i = 0; i < 2; ++i) {
        const int64_t cx = static_cast<int64_t>(x) + i;
        int layer = 2;
        for (;;) {
            const int32_t c = TopmostChip(Map_ClampInt(cx), Map_ClampInt(cy), layer);
            if (c < 0 || static_cast<size_t>(c) >= tileFlags.size()) return false;
            const int32_t f = tileFlags[static_cast<size_t>(c)];

            if ((f & TILE_QUARTERS) != 0) {
                // In quarter mode a full step (step 2) is refused by any block bit; otherwise only
                // the quarter under this foot counts.
                if (step == 2 && (f & TILE_BLOCK_ALL) != 0) return false;
                const int32_t bit = QuarterBit(cx, cy);
                if (bit != 0 && (f & bit) != 0) return false;
            } else {
                // A chip with all four bits blocks outright. With odd x the feet straddle a tile
                // border, so a right block on the left foot's tile or a left block on the right
                // foot's tile refuses a move that way.
                if ((f & TILE_BLOCK_ALL) == TILE_BLOCK_ALL) return false;
                const bool xOdd = IsOdd(x), xEven = IsEven(x);
                if (mask == 4 && i == 0 && (f & 0x04) && xOdd) return false;
                if (mask == 2 && i == 1 && (f & 0x02) && xOdd) return false;
                // Half steps (step 1) also test the even-x cases and the vertical edges by the
                // row's parity; full steps refuse any chip carrying the direction's bit.
                if (step == 1) {
                    if (mask == 4 && i == 0 && (f & 0x04) && xEven) return false;
                    if (mask == 2 && i == 0 && (f & 0x02) && xEven) return false;
                    if (mask == 1 && (f & 0x01) && IsEven(y)) return false;
                    if (mask == 8 && (f & 0x08) && IsOdd(y)) return false;
                } else if (step == 2) {
                    if (mask != 0 && (f & mask) != 0) return false;
                }
            }

            // A fall-through chip hands the cell to the layers below as well, each still able to
            // refuse; TopmostChip resumes one layer lower.
            if ((f & TILE_FALL_THROUGH) != 0 && layer > 0) {
                --layer;
                continue;
            }
            break;
        }
    }
    return true;
}

// Tests one half-tile cell, not the two feet. Fall-through is checked before quarters and
// walk-below after them; both go on to the layers below, and reaching layer 0 through them means
// walkable.
bool Game_Map::IsWalkable(int32_t x, int32_t y) const {
    const int64_t w2 = 2LL * GetWidth(), h2 = 2LL * GetHeight();
    if (!loopX && (x < 0 || x >= w2)) return false;
    if (!loopY && (y < 0 || y >= h2)) return false;
    int layer = 2;
    for (;;) {
        const int32_t c = TopmostChip(x, y, layer);
        if (c < 0 || static_cast<size_t>(c) >= tileFlags.size()) return false;
        const int32_t f = tileFlags[static_cast<size_t>(c)];
        if ((f & TILE_BLOCK_ALL) == TILE_BLOCK_ALL) return false;
        if ((f & TILE_FALL_THROUGH) != 0) {
            if (layer == 0) return true;
            --layer;
            continue;
        }
        if ((f & TILE_QUARTERS) != 0) {
            const int32_t bit = QuarterBit(x, y);
            return bit == 0 || (f & bit) == 0;
        }
        if ((f & TILE_WALK_BELOW) != 0) {
            if (layer == 0) return true;
            --layer;
            continue;
        }
        return true;
    }
}

bool Game_Map::IsCounter(int32_t x, int32_t y) const {
    // No map means no counter. With map option 8 set, a counter chip on any layer of this very
    // cell is enough.
    if (mapId == -1) return false;
    auto counterAt = [&](int64_t cx, int64_t cy, int layer) {
        const int32_t c = GetChipIndex(Map_ClampInt(cx), Map_ClampInt(cy), layer);
        if (c < 0 || static_cast<size_t>(c) >= tileFlags.size()) return false;
        return (tileFlags[static_cast<size_t>(c)] & TILE_COUNTER) != 0;
    };
    if (Map_Option(8) != 0) {
        for (int layer = 2; layer >= 0; --layer) {
            if (counterAt(x, y, layer)) return true;
        }
        return false;
    }
    // Otherwise a layer counts when all six cells x - 1..x + 1 by y..y + 1 give a chip index other
    // than -1 and at least one of them is a counter.
    for (int layer = 2; layer >= 0; --layer) {
        bool allCells = true, anyCounter = false;
        for (int64_t cy = y; cy <= static_cast<int64_t>(y) + 1; ++cy) {
            for (int64_t cx = static_cast<int64_t>(x) - 1; cx <= static_cast<int64_t>(x) + 1; ++cx) {
                const int32_t c = GetChipIndex(Map_ClampInt(cx), Map_ClampInt(cy), layer);
                if (c == -1) allCells = false;
                if (counterAt(cx, cy, layer)) anyCounter = true;
            }
        }
        if (allCells && anyCounter) return true;
    }
    return false;
}

uint8_t Game_Map::GetTileTag(int32_t x, int32_t y) const {
    // The tag comes from the two feet cells, on the highest layer where either has a nonzero tag;
    // the larger wins, e.g. tags 0 and 3 give 3.
    if (mapId == -1) return 0;
    auto tagAt = [&](int64_t cx, int64_t cy, int layer) -> uint8_t {
        const int32_t c = GetChipIndex(Map_ClampInt(cx), Map_ClampInt(cy), layer);
        if (c < 0 || static_cast<size_t>(c) >= tileTags.size()) return 0;
        return tileTags[static_cast<size_t>(c)];
    };
    for (int layer = 2; layer >= 0; --layer) {
        const uint8_t t1 = tagAt(x, static_cast<int64_t>(y) + 1, layer);
        const uint8_t t2 = tagAt(static_cast<int64_t>(x) + 1, static_cast<int64_t>(y) + 1, layer);
        if (t1 != 0 || t2 != 0) return std::max(t1, t2);
    }
    return 0;
}
