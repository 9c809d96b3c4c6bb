#pragma once
#include <cstdint>

// Tile numbers of the demo tile-set image (8 to a row) and the chip flags the
// village uses. Chip index = tile number + 32; auto tiles 1 and 2 are the water
// and the path.
namespace demo {

enum Tile : int {
    GRASS = 0, FLOWERS = 1, TALL_GRASS = 2, STONE = 3, BUSH = 4, ROCK = 5, STUMP = 6, TRUNK = 7,
    ROOF_LEFT = 8, ROOF_MID = 9, ROOF_RIGHT = 10, WALL_WINDOW = 11, WALL = 12, DOOR = 13, FENCE_H = 14, FENCE_V = 15,
    WELL = 16, SIGN = 17, BARREL = 18, CRATE = 19, TREE_TOP = 20, BRIDGE = 21, LAMP = 22, FLOWER_POT = 23,
    RIDGE_LEFT = 24, RIDGE_MID = 25, RIDGE_RIGHT = 26,
    TILE_COUNT = 32,
};

inline constexpr int TILE_ROWS = 4;
inline constexpr int AUTO_WATER = 1;
inline constexpr int AUTO_PATH = 2;
inline constexpr int WATER_FRAMES = 3;

inline constexpr int32_t FLAG_BLOCK = 0x0F;
// Drawn above the characters, and passage decided by the layer below.
inline constexpr int32_t FLAG_ABOVE = 0x10 | 0x200;

// The cell value of an auto tile with a piece code, as map files store it:
// (number + 1) x 100,000 + code.
inline constexpr int32_t AutoCell(int number, int piece) { return (number + 1) * 100000 + piece; }

}  // namespace demo
