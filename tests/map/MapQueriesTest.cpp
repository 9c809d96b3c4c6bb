#include "MapTestSupport.h"

// Chip indexes, passability, walkability, counters and tile tags on small
// written maps. The test chip is index 40 (cell value 8) with the case's flags.

namespace {
constexpr int kChip = 40;
}

TEST_F(MapTest, ChipIndexesWrapAndConvertCellValues) {
    MapData m = EmptyMap(3, 2);
    m.layers[0][0][0] = Chip(40);
    m.layers[1][2][1] = AutoTile(5);
    m.layers[2][1][0] = 0;  // chip 32
    ASSERT_TRUE(Install(m, {TileSet({})}));
    EXPECT_EQ(g_Map.GetChipIndex(0, 0, 0), 40);
    EXPECT_EQ(g_Map.GetChipIndex(1, 1, 0), 40);  // same tile
    EXPECT_EQ(g_Map.GetChipIndex(6, 4, 0), 40);  // wraps both ways
    EXPECT_EQ(g_Map.GetChipIndex(-1, -1, 1), 5);
    EXPECT_EQ(g_Map.GetChipIndex(2, 0, 2), 32);
    EXPECT_EQ(g_Map.GetChipIndex(2, 2, 0), 0);  // empty auto tile
    EXPECT_EQ(g_Map.GetChipIndex(0, 0, 3), -1);
}

TEST_F(MapTest, PassabilityFollowsTheSideTable) {
    struct Case {
        const char* what;
        int32_t flags;
        int32_t x, y;
        int d, step;
        bool expect;
    } cases[] = {
        {"right side, even x, half steps", 0x04, 2, 1, 6, 1, false},
        {"right side, odd x inside the tile", 0x04, 3, 1, 6, 1, false},
        {"right side under the right foot only", 0x04, 1, 1, 6, 1, true},
        {"right side under the right foot, whole steps", 0x04, 1, 1, 6, 2, false},
        {"left side, even x", 0x02, 2, 1, 4, 1, false},
        {"left side, odd x inside the tile", 0x02, 3, 1, 4, 1, true},
        {"left side under the right foot, odd x", 0x02, 1, 1, 4, 1, false},
        {"down side, even y", 0x01, 2, 2, 2, 1, false},
        {"down side, odd y", 0x01, 2, 1, 2, 1, true},
        {"down side, whole steps", 0x01, 2, 1, 2, 2, false},
        {"up side, odd y", 0x08, 2, 1, 8, 1, false},
        {"up side, even y", 0x08, 2, 2, 8, 1, true},
        {"up side, whole steps", 0x08, 2, 2, 8, 2, false},
        {"left side, whole steps", 0x02, 3, 1, 4, 2, false},
        {"diagonals test no side", 0x04, 2, 1, 3, 1, true},
        {"all sides: not enterable", 0x0F, 2, 1, 0, 1, false},
        {"quarter upper-left", 0x28, 2, 1, 0, 1, false},
        {"quarter upper-left missed by odd x", 0x28, 3, 1, 0, 1, true},
        {"quarter lower-right", 0x21, 2, 2, 0, 1, false},
        {"quarter mode, whole steps", 0x21, 3, 1, 0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapData m = EmptyMap(4, 4);
        m.layers[0][1][1] = Chip(kChip);  // half tiles 2..3 x 2..3
        ASSERT_TRUE(Install(m, {TileSet({{kChip, c.flags}})}));
        EXPECT_EQ(g_Map.IsPassable(c.x, c.y, c.d, c.step), c.expect);
    }
}

TEST_F(MapTest, PassabilityOfLayersEdgesAndLoops) {
    MapData m = EmptyMap(4, 3);
    m.layers[2][0][0] = Chip(41);  // falls through onto ...
    m.layers[1][0][0] = Chip(42);  // ... a wall
    m.layers[2][1][0] = Chip(41);  // falls through onto an open floor
    m.layers[0][3][1] = Chip(42);  // a wall in the last column
    m.layers[0][2][2] = 100 - 32;  // chip 100: beyond the flag table
    TileSetData ts = TileSet({{41, 0x200}, {42, 0x0F}, {0, 0}});
    ts.chipFlags.resize(64);
    ASSERT_TRUE(Install(m, {ts}));
    EXPECT_FALSE(g_Map.IsPassable(0, -1, 0, 1));  // feet row 0 on the fall-through wall
    EXPECT_TRUE(g_Map.IsPassable(2, -1, 0, 1));
    EXPECT_FALSE(g_Map.IsPassable(4, 3, 0, 1));   // feet on chip 100
    EXPECT_TRUE(g_Map.IsPassable(6, 4, 6, 1));    // x = 2W - 2: last place
    EXPECT_FALSE(g_Map.IsPassable(7, 4, 6, 1));   // x = 2W - 1: outside
    EXPECT_FALSE(g_Map.IsPassable(-1, 4, 6, 1));
    EXPECT_FALSE(g_Map.IsPassable(0, 5, 2, 1));   // feet row 2H
    EXPECT_TRUE(g_Map.IsPassable(0, 4, 2, 1));

    // On a loop map x = -1 reads the last column, and the edges are open.
    ASSERT_TRUE(Install(m, {ts}, 3));
    EXPECT_FALSE(g_Map.IsPassable(-1, 1, 0, 1));
    EXPECT_TRUE(g_Map.IsPassable(-1, 4, 0, 1));
    EXPECT_TRUE(g_Map.IsPassable(7, 3, 0, 1));  // x = 2W - 1 is a place on a loop map
}

// On a loop map a position can be a negative half tile. A negative odd value is
// neither odd nor even, so it tests no side row and no quarter; the same cell
// reached from the positive side (one lap further) does block.
TEST_F(MapTest, NegativeOddHalfTilesAreNeitherOddNorEven) {
    struct Case {
        const char* what;
        int32_t flags;
        int tileX, tileY;  // where the chip lies on a 4 x 4 loop map
        int32_t x, y;
        int d, step;
        bool expect;
    } cases[] = {
        {"quarter upper-right, cx = -1", 0x24, 3, 1, -1, 1, 0, 1, true},
        {"quarter upper-right, cx = 7", 0x24, 3, 1, 7, 1, 0, 1, false},
        {"quarter lower-left/right, cy = -1", 0x23, 1, 3, 2, -2, 0, 1, true},
        {"quarter lower-left/right, cy = 7", 0x23, 1, 3, 2, 6, 0, 1, false},
        {"right side, left foot, x = -1", 0x04, 3, 1, -1, 1, 6, 1, true},
        {"right side, left foot, x = 7", 0x04, 3, 1, 7, 1, 6, 1, false},
        {"left side, right foot, x = -1", 0x02, 0, 1, -1, 1, 4, 1, true},
        {"left side, right foot, x = 7", 0x02, 0, 1, 7, 1, 4, 1, false},
        {"up side, y = -1", 0x08, 1, 0, 2, -1, 8, 1, true},
        {"up side, y = 7", 0x08, 1, 0, 2, 7, 8, 1, false},
        {"down side, y = -1", 0x01, 1, 0, 2, -1, 2, 1, true},
        {"down side, y = -2", 0x01, 1, 3, 2, -2, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapData m = EmptyMap(4, 4);
        m.layers[0][static_cast<size_t>(c.tileX)][static_cast<size_t>(c.tileY)] = Chip(kChip);
        ASSERT_TRUE(Install(m, {TileSet({{kChip, c.flags}})}, 3));
        EXPECT_EQ(g_Map.IsPassable(c.x, c.y, c.d, c.step), c.expect);
    }

    MapData m = EmptyMap(4, 4);
    m.layers[0][3][1] = Chip(kChip);
    ASSERT_TRUE(Install(m, {TileSet({{kChip, 0x24}})}, 3));
    EXPECT_TRUE(g_Map.IsWalkable(-1, 2));  // the upper-right quarter, reached at x = -1
    EXPECT_FALSE(g_Map.IsWalkable(7, 2));
}

TEST_F(MapTest, WalkabilityAndCounters) {
    MapData m = EmptyMap(4, 3);
    m.layers[0][0][0] = Chip(42);  // wall
    m.layers[0][1][0] = Chip(43);  // floor
    m.layers[1][1][0] = Chip(44);  // "layer below decides" over the floor
    m.layers[1][0][1] = Chip(44);  // "layer below decides" over nothing
    m.layers[0][2][0] = Chip(45);  // lower-right quarter marked
    m.layers[0][3][2] = Chip(46);  // counter
    ASSERT_TRUE(Install(m, {TileSet({{42, 0x0F}, {44, 0x10}, {45, 0x21}, {46, 0x80}, {0, 0}})}));
    EXPECT_FALSE(g_Map.IsWalkable(0, 0));
    EXPECT_TRUE(g_Map.IsWalkable(2, 1));
    EXPECT_TRUE(g_Map.IsWalkable(1, 2));
    EXPECT_TRUE(g_Map.IsWalkable(4, 0));   // upper-left quarter
    EXPECT_FALSE(g_Map.IsWalkable(5, 1));  // lower-right quarter
    EXPECT_FALSE(g_Map.IsWalkable(8, 0));  // outside
    EXPECT_FALSE(g_Map.IsWalkable(-1, 0));

    // Half-tile steps: any of the six cells around carries the counter.
    EXPECT_TRUE(g_Map.IsCounter(5, 4));
    EXPECT_TRUE(g_Map.IsCounter(7, 4));
    EXPECT_FALSE(g_Map.IsCounter(4, 4));
    EXPECT_TRUE(g_Map.IsCounter(0, 4));  // wraps to the last column
    // Whole steps: the cell itself.
    g_GameData.Option(8) = 1;
    EXPECT_TRUE(g_Map.IsCounter(6, 5));
    EXPECT_FALSE(g_Map.IsCounter(5, 4));
    g_Map.mapId = -1;
    EXPECT_FALSE(g_Map.IsCounter(6, 5));
}

TEST_F(MapTest, TileTagsPreferTheTopLayerAndTheGreaterFoot) {
    MapData m = EmptyMap(4, 3);
    m.layers[0][0][0] = Chip(40);
    m.layers[2][0][0] = Chip(41);
    m.layers[0][1][0] = Chip(40);
    m.layers[1][2][0] = Chip(42);
    m.layers[0][3][0] = 90 - 32;  // chip 90: beyond the tag table
    ASSERT_TRUE(Install(m, {TileSet({}, {{40, 9}, {41, 2}, {42, 5}})}));
    EXPECT_EQ(g_Map.GetTileTag(0, 0), 2);   // layer 2 wins over a greater tag below
    EXPECT_EQ(g_Map.GetTileTag(1, 0), 2);   // layer 2 has a tag under one foot: the 9 below never counts
    EXPECT_EQ(g_Map.GetTileTag(3, 0), 5);   // feet on tiles 1 (9 below) and 2 (5 on layer 1)
    EXPECT_EQ(g_Map.GetTileTag(6, 0), 0);
    g_Map.mapId = -1;
    EXPECT_EQ(g_Map.GetTileTag(0, 0), 0);
}
