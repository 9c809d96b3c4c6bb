#pragma once
#include <string>
#include <vector>

#include "platform/Surface.h"

// The demo game's images, painted in code.
namespace demo {

// 8 x 4 tiles of the village (tile numbers in DemoTiles.h).
Surface Demo_TileSetImage();
// Auto tiles: frames side by side, five blocks stacked downwards.
Surface Demo_WaterImage();
Surface Demo_PathImage();

// One figure's colours.
struct Look {
    uint32_t skin, hair, shirt, legs;
    int hairStyle;  // 0 short, 1 long, 2 white with a beard, 3 helmet
};

// A character sheet: 3 patterns x 4 directions (down, left, right, up) of
// 32 x 48 cells.
Surface Demo_CharacterSheet(const Look& look);

// A character file name with the look of each figure of the village.
struct Figure {
    std::string file;
    Look look;
};
std::vector<Figure> Demo_Figures();

Surface Demo_KeyWaitCursor();   // frames stacked downwards
Surface Demo_WindowSkin();      // 3 x 3 cells
Surface Demo_ChoiceCursor();    // 3 x (3 x frames) cells
Surface Demo_Icon(int number);  // 1 heart, 2 star, 3 coin, 4 potion
Surface Demo_TitleImage();      // the title screen's backdrop, 640 x 480

}  // namespace demo
