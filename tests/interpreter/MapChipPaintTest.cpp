// A paint of map chips (242) fills its area and re-joins the auto tiles of
// the ring around it exactly as a walk of every cell of the area and its
// ring does, and draws on the frame's work meter its cells filled and its
// ring cells re-joined, inside a command only.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "gamedata/MapData.h"
#include "interpreter/CmdMapParty.h"
#include "support/ScriptWorkDrawn.h"

namespace {

MapData MakeMap(int width, int height, uint32_t seed) {
    MapData map;
    map.header.width = width;
    map.header.height = height;
    map.InitLayers();
    std::mt19937 rng(seed);
    // Auto tiles 1 to 3 (kinds 2 to 4), the empty auto tile and plain tiles.
    for (auto& column : map.layers[1])
        for (int32_t& cell : column) {
            const uint32_t pick = rng() % 6;
            cell = pick < 3 ? static_cast<int32_t>((pick + 2) * 100000 + 4444) : pick == 3 ? 100000 : static_cast<int32_t>(rng() % 50);
        }
    return map;
}

// The paint as its steps read: every cell of the area filled, then every
// cell of the area and the ring around it that is not strictly inside the
// area re-joined.
void ReferencePaint(MapData& map, int layer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t chip) {
    const int64_t width = map.header.width, height = map.header.height;
    w = static_cast<int32_t>(std::min<int64_t>(w, width - x));
    h = static_cast<int32_t>(std::min<int64_t>(h, height - y));
    if (w <= 0 || h <= 0) return;
    auto& cells = map.layers[static_cast<size_t>(layer)];
    const int32_t value = chip >= 32 ? chip - 32 : (chip + 1) * 100000 + 4444;
    for (int64_t cx = x; cx < x + w; ++cx)
        for (int64_t cy = y; cy < y + h; ++cy) cells[cx][cy] = value;
    for (int64_t cx = std::max<int64_t>(0, x - 1); cx < std::min<int64_t>(width, x + w + 1); ++cx)
        for (int64_t cy = std::max<int64_t>(0, y - 1); cy < std::min<int64_t>(height, y + h + 1); ++cy) {
            if (!(cx <= x || cx >= x + w - 1 || cy <= y || cy >= y + h - 1)) continue;
            const int32_t m = cells[cx][cy] / 100000;
            if (m < 2) continue;
            bool joins[9];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int64_t nx = cx + dx, ny = cy + dy;
                    joins[(dy + 1) * 3 + dx + 1] = nx < 0 || ny < 0 || nx >= width || ny >= height ||
                                                   (cells[nx][ny] >= m * 100000 && cells[nx][ny] <= m * 100000 + 99999);
                }
            joins[4] = true;
            cells[cx][cy] = m * 100000 + Interp_AutoTilePiece(joins);
        }
}

TEST(MapChipPaint, ThePaintIsTheWalkOfEveryCellOfItsAreaAndRing) {
    struct Case {
        int32_t x, y, w, h, chip;
    } cases[] = {{0, 0, 40, 30, 1},  {5, 5, 1, 1, 2},   {10, 3, 3, 2, 0},  {38, 28, 10, 10, 3},
                 {0, 12, 40, 1, 40}, {17, 0, 1, 30, 1}, {7, 9, 2, 12, 33}, {1, 1, 38, 28, 2}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " chip " << c.chip);
        MapData painted = MakeMap(40, 30, seed);
        MapData expected = MakeMap(40, 30, seed++);
        Interp_PaintMapChips(painted, 1, c.x, c.y, c.w, c.h, c.chip);
        ReferencePaint(expected, 1, c.x, c.y, c.w, c.h, c.chip);
        EXPECT_EQ(painted.layers[1], expected.layers[1]);
    }
}

// A paint draws 200, a unit for every 4 cells filled and a unit a column,
// and 30 a cell of the ring walked: the area's border and the cells around
// it that the map holds.
TEST(MapChipPaint, APaintIsChargedItsCellsFilledAndItsRingCells) {
    struct Case {
        int32_t x, y, w, h;
        uint64_t units;
    } cases[] = {
        // 10 x 6 inside a 40 x 30 map: 60 cells, 10 columns; the ring is the
        // 12 x 8 block less the 8 x 4 strictly inside: 64 cells.
        {5, 5, 10, 6, 200 + 15 + 10 + 64 * 30},
        // One cell in a corner: 1 cell, 1 column; the ring is the 2 x 2 block
        // the map holds.
        {0, 0, 1, 1, 200 + 1 + 1 + 4 * 30},
        // The whole map (its width and height past the edge are cut): 1,200
        // cells, 40 columns; the ring is the map's border, 40 * 30 - 38 * 28.
        {0, 0, 99, 99, 200 + 300 + 40 + (1200 - 38 * 28) * 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        MapData map = MakeMap(40, 30, 7);
        const auto [inside, outside] =
            ScriptWork_DrawnInsideAndOutside([&] { Interp_PaintMapChips(map, 1, c.x, c.y, c.w, c.h, 2); });
        EXPECT_EQ(inside, c.units);
        EXPECT_EQ(outside, 0u);
    }
}

}  // namespace
