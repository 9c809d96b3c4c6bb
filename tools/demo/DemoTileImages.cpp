// The village's tile-set image and its two auto tiles, painted in code.
#include "demo/DemoImages.h"

#include "demo/DemoGame.h"
#include "demo/DemoPaint.h"
#include "demo/DemoTiles.h"

namespace demo {
namespace {

// The painters below use fixed pixel offsets that span 32 pixels (four courses of 8, TreeTop's cut
// at y + 31), so they fit a tile of that size.
constexpr int T = DEMO_TILE_SIZE;

// The shared palette; the painters derive lighter and darker variants of these colours through
// Shade rather than adding more constants.
const uint32_t kGrass = Rgb(92, 158, 70);
const uint32_t kDirt = Rgb(190, 152, 98);
const uint32_t kWood = Rgb(140, 92, 50);
const uint32_t kStone = Rgb(150, 150, 142);
const uint32_t kLeaf = Rgb(48, 118, 52);
const uint32_t kRoof = Rgb(176, 64, 48);
const uint32_t kPlaster = Rgb(232, 220, 186);
const uint32_t kOutline = Rgb(40, 30, 24);

// A plain grass tile: a base fill, then two Speckle passes in two shades. Each caller passes its
// own seed, and the second pass uses seed + 1 so that it is not given the same seed as the first.
void Grass(Surface& s, int x, int y, int seed) {
    FillRect(s, x, y, T, T, kGrass);
    Speckle(s, x, y, T, T, Shade(kGrass, 22), 9, seed);
    Speckle(s, x, y, T, T, Shade(kGrass, -20), 11, seed + 1);
}

// Each flower is a three-pixel plus sign with a yellow centre pixel. The centre's offset, 3 + Hash
// % (T - 6), keeps the plus inside the tile: with T = 32 the centre lies in x + 3..x + 28, so the
// arms reach x + 2..x + 29. The seven flowers cycle through the four petal colours by i % 4.
void Flowers(Surface& s, int x, int y) {
    Grass(s, x, y, 3);
    const uint32_t colours[] = {Rgb(240, 80, 90), Rgb(250, 230, 80), Rgb(250, 250, 250), Rgb(170, 110, 230)};
    for (int i = 0; i < 7; ++i) {
        const int fx = x + 3 + static_cast<int>(Hash(i, 1, 5) % (T - 6));
        const int fy = y + 3 + static_cast<int>(Hash(i, 2, 5) % (T - 6));
        FillRect(s, fx - 1, fy, 3, 1, colours[i % 4]);
        FillRect(s, fx, fy - 1, 1, 3, colours[i % 4]);
        FillRect(s, fx, fy, 1, 1, Rgb(255, 200, 40));
    }
}

// Blades are two-pixel strokes, lit on the left and shaded on the right. by runs from 8 to T - 5
// (8..27 for T = 32), and a blade 5 pixels tall therefore ends by the tile's last row.
void TallGrass(Surface& s, int x, int y) {
    Grass(s, x, y, 7);
    for (int i = 0; i < 9; ++i) {
        const int bx = x + 2 + static_cast<int>(Hash(i, 3, 9) % (T - 4));
        const int by = y + 8 + static_cast<int>(Hash(i, 4, 9) % (T - 12));
        FillRect(s, bx, by, 1, 5, Shade(kLeaf, 10));
        FillRect(s, bx + 1, by + 1, 1, 4, Shade(kLeaf, -10));
    }
}

// Four courses of stone, each 8 pixels high, with a dark mortar line along the top of each course.
// Odd courses shift their vertical joints by 8 pixels so that the joints are staggered.
void StoneFloor(Surface& s, int x, int y) {
    FillRect(s, x, y, T, T, Shade(kStone, 10));
    for (int r = 0; r < 4; ++r) {
        FillRect(s, x, y + r * 8, T, 1, Shade(kStone, -40));
        const int off = (r % 2) * 8;
        for (int c = 0; c < 3; ++c) FillRect(s, x + off + c * 16, y + r * 8, 1, 8, Shade(kStone, -40));
    }
}

// Like the other objects, the bush is drawn first in the outline colour and then one pixel smaller
// in its own colour, which leaves a one-pixel dark rim. The grass is painted first so that it
// shows around the shape.
void Bush(Surface& s, int x, int y) {
    Grass(s, x, y, 11);
    FillEllipse(s, x + 16, y + 18, 14, 12, kOutline);
    FillEllipse(s, x + 16, y + 18, 13, 11, kLeaf);
    FillEllipse(s, x + 12, y + 14, 6, 5, Shade(kLeaf, 30));
    Speckle(s, x + 4, y + 8, 24, 20, Shade(kLeaf, -25), 7, 12);
}

void Rock(Surface& s, int x, int y) {
    Grass(s, x, y, 13);
    FillEllipse(s, x + 16, y + 19, 13, 10, kOutline);
    FillEllipse(s, x + 16, y + 19, 12, 9, kStone);
    FillEllipse(s, x + 12, y + 15, 5, 3, Shade(kStone, 40));
}

void Stump(Surface& s, int x, int y) {
    Grass(s, x, y, 15);
    FillRect(s, x + 8, y + 12, 16, 14, kOutline);
    FillRect(s, x + 9, y + 13, 14, 12, kWood);
    FillEllipse(s, x + 16, y + 13, 7, 3, Shade(kWood, 50));
}

void Trunk(Surface& s, int x, int y) {
    Grass(s, x, y, 17);
    FillEllipse(s, x + 16, y + 14, 15, 14, kOutline);
    FillEllipse(s, x + 16, y + 13, 14, 13, Shade(kLeaf, -10));
    FillRect(s, x + 12, y + 18, 8, 13, kOutline);
    FillRect(s, x + 13, y + 18, 6, 12, kWood);
}

// This tile has no grass under it, so the pixels outside the foliage keep the surface's CLEAR. The
// foliage reaches the tile's bottom row, and that row is set back to CLEAR at the end.
void TreeTop(Surface& s, int x, int y) {
    FillEllipse(s, x + 16, y + 18, 15, 15, kOutline);
    FillEllipse(s, x + 16, y + 18, 14, 14, kLeaf);
    FillEllipse(s, x + 11, y + 13, 6, 5, Shade(kLeaf, 35));
    Speckle(s, x + 3, y + 6, 26, 24, Shade(kLeaf, -30), 6, 21);
    FillRect(s, x, y + 31, T, 1, CLEAR);
}

// kind 0 outlines the left edge, kind 2 the right edge and kind 1 neither, so a roof reads as
// left, middle and right pieces. ridge adds a darker 4-pixel band across the top. The shingle
// lines fall at y + 7, 15, 23 and 31.
void Roof(Surface& s, int x, int y, int kind, bool ridge) {
    FillRect(s, x, y, T, T, kRoof);
    for (int r = 0; r < 4; ++r) FillRect(s, x, y + r * 8 + 7, T, 1, Shade(kRoof, -45));
    if (ridge) FillRect(s, x, y, T, 4, Shade(kRoof, -60));
    if (kind == 0) FillRect(s, x, y, 2, T, kOutline);
    if (kind == 2) FillRect(s, x + T - 2, y, 2, T, kOutline);
}

// Every wall gets a wooden beam 2 pixels high at the top and a stone base 3 pixels high at the
// bottom. kind 1 adds a four-pane window, kind 2 a door with a handle, and kind 0 stays plain.
void Wall(Surface& s, int x, int y, int kind) {
    FillRect(s, x, y, T, T, kPlaster);
    FillRect(s, x, y, T, 2, Shade(kWood, -20));
    FillRect(s, x, y + T - 3, T, 3, Shade(kStone, -30));
    if (kind == 1) {  // window
        FillRect(s, x + 8, y + 7, 16, 14, kOutline);
        FillRect(s, x + 9, y + 8, 14, 12, Rgb(120, 180, 230));
        FillRect(s, x + 15, y + 8, 2, 12, kOutline);
        FillRect(s, x + 9, y + 13, 14, 2, kOutline);
    } else if (kind == 2) {  // door
        FillRect(s, x + 7, y + 5, 18, T - 5, kOutline);
        FillRect(s, x + 8, y + 6, 16, T - 6, kWood);
        FillRect(s, x + 20, y + 18, 2, 2, Rgb(230, 200, 80));
    }
}

// A horizontal fence has two rails, at y + 12 and y + 21, crossed by posts at x + 4 and x + 24. A
// vertical fence is a single rail in the middle columns, x + 13..x + 18.
void Fence(Surface& s, int x, int y, bool horizontal) {
    Grass(s, x, y, 23);
    if (horizontal) {
        FillRect(s, x, y + 12, T, 4, kOutline);
        FillRect(s, x, y + 13, T, 2, kWood);
        FillRect(s, x, y + 21, T, 4, kOutline);
        FillRect(s, x, y + 22, T, 2, kWood);
        for (int px : {4, 24}) {
            FillRect(s, x + px, y + 8, 5, 20, kOutline);
            FillRect(s, x + px + 1, y + 9, 3, 18, Shade(kWood, 20));
        }
    } else {
        FillRect(s, x + 13, y, 6, T, kOutline);
        FillRect(s, x + 14, y, 4, T, Shade(kWood, 20));
    }
}

void Well(Surface& s, int x, int y) {
    Grass(s, x, y, 25);
    FillEllipse(s, x + 16, y + 18, 14, 11, kOutline);
    FillEllipse(s, x + 16, y + 18, 13, 10, kStone);
    FillEllipse(s, x + 16, y + 17, 9, 6, Rgb(40, 70, 140));
    FillRect(s, x + 4, y + 2, 3, 16, kWood);
    FillRect(s, x + 25, y + 2, 3, 16, kWood);
    FillRect(s, x + 3, y + 1, 26, 3, kOutline);
}

void Sign(Surface& s, int x, int y) {
    Grass(s, x, y, 27);
    FillRect(s, x + 14, y + 14, 4, 16, kOutline);
    FillRect(s, x + 15, y + 14, 2, 15, kWood);
    FillRect(s, x + 4, y + 4, 24, 14, kOutline);
    FillRect(s, x + 5, y + 5, 22, 12, Shade(kWood, 40));
    for (int r = 0; r < 3; ++r) FillRect(s, x + 8, y + 7 + r * 3, 14 - r * 3, 1, kOutline);
}

void Barrel(Surface& s, int x, int y) {
    Grass(s, x, y, 29);
    FillEllipse(s, x + 16, y + 17, 11, 13, kOutline);
    FillEllipse(s, x + 16, y + 17, 10, 12, kWood);
    FillRect(s, x + 6, y + 10, 20, 2, Shade(kStone, -40));
    FillRect(s, x + 6, y + 22, 20, 2, Shade(kStone, -40));
}

// The diagonal brace is drawn as 20 short 2 x 1 steps, each one pixel right of and one pixel below
// the one before, from the inner top-left corner down to the bottom right.
void Crate(Surface& s, int x, int y) {
    Grass(s, x, y, 31);
    FillRect(s, x + 5, y + 6, 22, 22, kOutline);
    FillRect(s, x + 6, y + 7, 20, 20, Shade(kWood, 25));
    for (int i = 0; i < 20; ++i) FillRect(s, x + 6 + i, y + 7 + i, 2, 1, kOutline);
}

// The bridge has no grass under it: planks 8 pixels apart, with rails 3 pixels wide along both
// sides.
void Bridge(Surface& s, int x, int y) {
    FillRect(s, x, y, T, T, Shade(kWood, 30));
    for (int r = 0; r < 4; ++r) FillRect(s, x, y + r * 8, T, 1, kOutline);
    FillRect(s, x, y, 3, T, kOutline);
    FillRect(s, x + T - 3, y, 3, T, kOutline);
}

void Lamp(Surface& s, int x, int y) {
    Grass(s, x, y, 33);
    FillRect(s, x + 14, y + 8, 4, 22, kOutline);
    FillRect(s, x + 9, y + 1, 14, 11, kOutline);
    FillRect(s, x + 10, y + 2, 12, 9, Rgb(255, 230, 120));
}

void FlowerPot(Surface& s, int x, int y) {
    StoneFloor(s, x, y);
    FillRect(s, x + 8, y + 16, 16, 12, kOutline);
    FillRect(s, x + 9, y + 17, 14, 10, Rgb(190, 100, 60));
    FillEllipse(s, x + 16, y + 12, 8, 6, kLeaf);
    FillEllipse(s, x + 13, y + 10, 2, 2, Rgb(240, 80, 120));
    FillEllipse(s, x + 19, y + 11, 2, 2, Rgb(250, 220, 80));
}

// One auto-tile block: `inside` painted over the whole tile, with a rim of grass
// on the sides named (the quarters of the block take the matching corner).
struct Rim {
    // corners paints grass into the four corner notches only; the fixed rim table in AutoTile sets
    // it only for block 3.
    bool top, bottom, left, right, corners;
};

// The order of the steps matters: fill, then texture, then the grass bands, then a 2-pixel edge
// line inside each band. A later step overwrites an earlier one.
void AutoBlock(Surface& s, int x, int y, const Rim& rim, uint32_t inside, uint32_t edge, int frame, bool water) {
    FillRect(s, x, y, T, T, inside);
    if (water) {
        // Ripples that drift with the frame.
        for (int i = 0; i < 6; ++i) {
            // Each frame moves every ripple 5 pixels right, wrapping within 0..T - 7, so a ripple
            // 5 pixels long never leaves the tile. For example, a start offset of 20 becomes (20 +
            // 10) % 26 = 4 in frame 2.
            const int rx = x + static_cast<int>((Hash(i, 7, 3) + static_cast<uint32_t>(frame) * 5) % (T - 6));
            const int ry = y + static_cast<int>(Hash(i, 8, 3) % (T - 2));
            FillRect(s, rx, ry, 5, 1, Shade(inside, 55));
        }
    } else {
        Speckle(s, x, y, T, T, Shade(inside, -25), 7, 41);
        Speckle(s, x, y, T, T, Shade(inside, 20), 13, 43);
    }
    const int band = 5;
    auto grassBand = [&](int bx, int by, int bw, int bh) {
        FillRect(s, bx, by, bw, bh, kGrass);
        Speckle(s, bx, by, bw, bh, Shade(kGrass, 22), 9, 1);
    };
    if (rim.top) {
        grassBand(x, y, T, band);
        FillRect(s, x, y + band, T, 2, edge);
    }
    if (rim.bottom) {
        grassBand(x, y + T - band, T, band);
        FillRect(s, x, y + T - band - 2, T, 2, edge);
    }
    if (rim.left) {
        grassBand(x, y, band, T);
        FillRect(s, x + band, y, 2, T, edge);
    }
    if (rim.right) {
        grassBand(x + T - band, y, band, T);
        FillRect(s, x + T - band - 2, y, 2, T, edge);
    }
    // Where two rims meet, their edge lines cross inside the corner. A grass square of band + 2 =
    // 7 pixels is painted over the crossing, so the corner shows grass and the edge lines start
    // beyond it.
    if (rim.top && rim.left) grassBand(x, y, band + 2, band + 2);
    if (rim.top && rim.right) grassBand(x + T - band - 2, y, band + 2, band + 2);
    if (rim.bottom && rim.left) grassBand(x, y + T - band - 2, band + 2, band + 2);
    if (rim.bottom && rim.right) grassBand(x + T - band - 2, y + T - band - 2, band + 2, band + 2);
    // Unlike the side rims, these notches are band x band squares with no edge line.
    if (rim.corners) {
        // Inner corners: the grass shows only in the four corner notches.
        for (int cx : {0, T - band}) {
            for (int cy : {0, T - band}) {
                grassBand(x + cx, y + cy, band, band);
            }
        }
    }
}

// Five blocks stacked downwards, as the quarter codes name them: 0 rim all
// round, 1 rim left and right, 2 rim top and bottom, 3 inner corners, 4 inside.
Surface AutoTile(int frames, uint32_t inside, uint32_t edge, bool water) {
    // The surface holds frame f in column f and block d in row d. The frame number is passed on
    // only for the water's ripple drift.
    Surface s(T * frames, T * 5, CLEAR);
    const Rim rims[5] = {{true, true, true, true, false},
                         {false, false, true, true, false},
                         {true, true, false, false, false},
                         {false, false, false, false, true},
                         {false, false, false, false, false}};
    for (int f = 0; f < frames; ++f)
        for (int d = 0; d < 5; ++d) AutoBlock(s, f * T, d * T, rims[d], inside, edge, f, water);
    return s;
}

}  // namespace

Surface Demo_TileSetImage() {
    // There are 8 tiles to a row over TILE_ROWS rows, which gives the 32 slots of TILE_COUNT.
    // Slots that no painter below draws (27..31) stay CLEAR.
    Surface s(8 * T, TILE_ROWS * T, CLEAR);
    // at() maps a tile number to its top-left pixel: tile 20 is column 20 % 8 = 4 and row 20 / 8 =
    // 2, which is (4T, 2T).
    auto at = [&](int tile) { return std::pair<int, int>{(tile % 8) * T, (tile / 8) * T}; };
    auto paint = [&](int tile, auto fn) {
        const auto [x, y] = at(tile);
        fn(x, y);
    };
    paint(GRASS, [&](int x, int y) { Grass(s, x, y, 1); });
    paint(FLOWERS, [&](int x, int y) { Flowers(s, x, y); });
    paint(TALL_GRASS, [&](int x, int y) { TallGrass(s, x, y); });
    paint(STONE, [&](int x, int y) { StoneFloor(s, x, y); });
    paint(BUSH, [&](int x, int y) { Bush(s, x, y); });
    paint(ROCK, [&](int x, int y) { Rock(s, x, y); });
    paint(STUMP, [&](int x, int y) { Stump(s, x, y); });
    paint(TRUNK, [&](int x, int y) { Trunk(s, x, y); });
    paint(ROOF_LEFT, [&](int x, int y) { Roof(s, x, y, 0, false); });
    paint(ROOF_MID, [&](int x, int y) { Roof(s, x, y, 1, false); });
    paint(ROOF_RIGHT, [&](int x, int y) { Roof(s, x, y, 2, false); });
    paint(WALL_WINDOW, [&](int x, int y) { Wall(s, x, y, 1); });
    paint(WALL, [&](int x, int y) { Wall(s, x, y, 0); });
    paint(DOOR, [&](int x, int y) { Wall(s, x, y, 2); });
    paint(FENCE_H, [&](int x, int y) { Fence(s, x, y, true); });
    paint(FENCE_V, [&](int x, int y) { Fence(s, x, y, false); });
    paint(WELL, [&](int x, int y) { Well(s, x, y); });
    paint(SIGN, [&](int x, int y) { Sign(s, x, y); });
    paint(BARREL, [&](int x, int y) { Barrel(s, x, y); });
    paint(CRATE, [&](int x, int y) { Crate(s, x, y); });
    paint(TREE_TOP, [&](int x, int y) { TreeTop(s, x, y); });
    paint(BRIDGE, [&](int x, int y) { Bridge(s, x, y); });
    paint(LAMP, [&](int x, int y) { Lamp(s, x, y); });
    paint(FLOWER_POT, [&](int x, int y) { FlowerPot(s, x, y); });
    paint(RIDGE_LEFT, [&](int x, int y) { Roof(s, x, y, 0, true); });
    paint(RIDGE_MID, [&](int x, int y) { Roof(s, x, y, 1, true); });
    paint(RIDGE_RIGHT, [&](int x, int y) { Roof(s, x, y, 2, true); });
    return s;
}

// The water uses blue inside with a sandy edge line and WATER_FRAMES frames of drifting ripples.
Surface Demo_WaterImage() { return AutoTile(WATER_FRAMES, Rgb(58, 120, 200), Rgb(214, 196, 140), true); }

// The path uses a single frame, with a darker shade of the dirt as its edge line.
Surface Demo_PathImage() { return AutoTile(1, kDirt, Shade(kDirt, -40), false); }

}  // namespace demo
