#pragma once
#include <vector>

// The order in which the characters and the upper tile rows of the map are
// drawn: characters are bucketed by screen row (in steps of the tile unit) in
// three classes (below the hero's layer, with it, above it), and while the
// middle class is walked, an upper tile row is handed out after every tile's
// worth of character rows, so a character stands in front of the tiles behind
// it and behind the tiles in front of it.

// One character as the draw order sees it.
struct DrawRowChar {
    int baseY = 0;        // screen y without the jump height
    bool below = false;   // drawn below the hero's layer
    bool above = false;   // drawn above it
    int cellHeight = 32;  // height of one cell of its graphic
};

struct DrawRowsInput {
    int tileSize = 32;
    int tileUnit = 4;
    int screenHeight = 480;  // game pixels (surface height / scale)
    int mapHeight = 15;      // tiles
    bool loopsVertically = false;
    bool zoomView = false;   // the screen state's zoom view mode
    bool secondView = false; // the screen state's second view mode
    int zoomPercent = 100;
    int* firstRow = nullptr; // the tile view's first row (the view modes lower it to -1 or less)
    std::vector<DrawRowChar> events;     // in map order
    std::vector<DrawRowChar> followers;  // follower 0 first
    DrawRowChar hero;
};

// Ids handed out: a map event's index (0 and up), -10 the hero, -11..-15
// followers 0..4, -(1000 + t) the upper tile row t, -1 the end.
constexpr int DRAW_ID_HERO = -10;
constexpr int DRAW_ID_FOLLOWER0 = -11;
constexpr int DRAW_ID_END = -1;

class Game_DrawRows {
public:
    std::vector<std::vector<int>> rows[3];
    int cls = 0, row = 0, item = 0;
    int offset = 0;

    void Build(const DrawRowsInput& in);
    // The next item of the order for the start row y0 (map pixels).
    int Next(int y0);

private:
    int tileSize_ = 32, unit_ = 4, sub_ = 8, visibleRows_ = 15, screenHeight_ = 480;
    int mapHeight_ = 15, zoom_ = 100;
    bool loops_ = false, zoomView_ = false;
};
