/*
 * Each test here sets up the map through Install, builds a Game_TileMap, and draws a frame with
 * the fixture's Draw, which divides the display position by 4 and runs pass 0, then pass 1 for the
 * listed rows, then pass 2. The result is compared against RefFrame, which pulls each pixel from
 * the map through RefMapPixel. A few single pixels are also checked against TilePixel or
 * AutoPixel. The world field carries the flags and the class limits that the reference uses.
 */
#include "TileMapTestSupport.h"

// Whole frames of the tile-map renderer against the pulled reference: origins,
// loops, shaking, auto-tile frames, draw classes, the doubled screen and zoom.

namespace {

// Layer 1 holds three auto tiles, layer 2 two half-transparent tiles.
MapData FeatureMap() {
    MapData m = TileTestMap(5, 4);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 4; ++y) m.layers[0][static_cast<size_t>(x)][static_cast<size_t>(y)] = (x + 5 * y) % 16;
    // RefMapPixel reads the last four digits as quarter blocks: thousands for top-left, hundreds
    // for top-right, tens for bottom-left and units for bottom-right. So 1234 gives blocks 1, 2, 3
    // and 4.
    m.layers[1][1][1] = 200000 + 1234;
    m.layers[1][3][2] = 200000 + 4321;
    // All four quarter digits are 0, so every quarter draws block 0.
    m.layers[1][0][3] = 200000;
    // Tile 6 is transparent in its left half, so the tile on layer 0 shows through there.
    m.layers[2][2][2] = 6;
    m.layers[2][4][0] = 6;
    return m;
}

// The origin the renderer uses: y wraps into the map before the shake.
int WrappedOriginY(int oy) {
    // A 4-row map gives h = 64. For example, -9 becomes 55 and 60 stays 60. There is only one
    // addition, so an oy below -h would stay negative; every case here keeps oy at -h or above.
    const int h = kTile * g_Map.GetHeight();
    if (oy < 0) oy += h;
    return oy % h;
}

}  // namespace

// Display positions are in quarter pixels, so 20 is 5 pixels. With loop 0, the reference draws
// black wherever the view leaves the map.
TEST_F(TileMapTest, FrameMatchesTheReferenceAtEveryOrigin) {
    struct Case {
        const char* name;
        int displayX, displayY, loop;
    } cases[] = {
        {"origin", 0, 0, 0},
        {"five pixels right", 20, 0, 0},
        {"odd origin", 4 * 7, 4 * 9, 0},
        {"past the right and bottom edges", 4 * 30, 4 * 40, 0},
        {"left of the map", -4 * 5, 0, 0},
        {"loop wraps the first column", -4 * 8, 0, 3},
        {"loop wraps both ways", 4 * 75, 4 * 60, 3},
        {"loop far to the left", -4 * 333, -4 * 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(FeatureMap(), {}, c.loop);
        Game_TileMap tm;
        g_Map.displayX = c.displayX;
        g_Map.displayY = c.displayY;
        Draw(tm);
        const Surface expected = RefFrame(world, 64, 48, c.displayX / 4, WrappedOriginY(c.displayY / 4));
        // &c - cases is the case's index, so each mismatch is written under its own name, origin_0
        // to origin_7.
        EXPECT_TRUE(SameFrame(Plat_BackBuffer(), expected, std::string("origin_") + std::to_string(&c - cases)));
        EXPECT_EQ(g_TileMap, &tm);
    }
    // Five pixels right puts tile 1 (column 1) at x = 11.
    Install(FeatureMap());
    Game_TileMap tm;
    g_Map.displayX = 20;
    Draw(tm);
    // The origin is at x = 5, so column 1 starts at 16 - 5 = 11, and pixel 10 is the last pixel
    // (lx 15) of column 0.
    EXPECT_EQ(Plat_BackBuffer().At(11, 0), TilePixel(1, 0, 0));
    EXPECT_EQ(Plat_BackBuffer().At(10, 0), TilePixel(0, 15, 0));
}

TEST_F(TileMapTest, ShakeMovesEveryTileBySoManyPixels) {
    Install(FeatureMap());
    Game_TileMap tm;
    g_Map.displayX = 4 * 16;
    g_Map.displayY = 4 * 6;
    g_Map.shakeOffsetX = 2;
    g_Map.shakeOffsetY = -3;
    Draw(tm, {0, 1, 2, 3});
    // The shake (2, -3) moves the picture right and up, so the reference origin (16, 6) becomes
    // (14, 9).
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 16 - 2, 6 + 3), "shake"));
    // Screen x 2 lies on map x 16 and y 9, which is tile 1 at pixel (0, 9).
    EXPECT_EQ(Plat_BackBuffer().At(2, 0), TilePixel(1, 0, 9));
}

TEST_F(TileMapTest, AutoTilesStepAFrameEveryTwentyMapFrames) {
    Install(FeatureMap());
    Game_TileMap tm;
    // With two frames, the frame is (frameCount / 20) % 2. So 19 gives 0, 20 and 39 give 1, 40
    // gives 0, and 20020 gives 1.
    for (int frameCount : {0, 19, 20, 39, 40, 59, 20 * 1001}) {
        SCOPED_TRACE(frameCount);
        g_Map.frameCount = frameCount;
        Draw(tm);
        EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 0), "auto_" + std::to_string(frameCount)));
    }
    // 200,000 + 1,234 at map frame 20: frame 1, blocks 1, 2, 3 and 4 in the four quarters.
    g_Map.frameCount = 20;
    Draw(tm);
    const Surface& f = Plat_BackBuffer();
    // Tile (1, 1) covers screen pixels 16 to 31. Each quarter takes cc = 2f + right and rr = 2d +
    // bottom. At (27, 26), for example, it is the bottom-right quarter with d = 4, so rr = 9, cc =
    // 3 and the cell pixel is (3, 2).
    EXPECT_EQ(f.At(16, 16), AutoPixel(2, 2, 0, 0));
    EXPECT_EQ(f.At(31, 16), AutoPixel(3, 4, 7, 0));
    EXPECT_EQ(f.At(16, 31), AutoPixel(2, 7, 0, 7));
    EXPECT_EQ(f.At(27, 26), AutoPixel(3, 9, 3, 2));
}

TEST_F(TileMapTest, DrawClassesSplitTheLayersBetweenThePasses) {
    // Tile 3 lies above the characters, tile 4 between them by row, tile 5 on the ground.
    MapData m = FeatureMap();
    m.layers[1][1][1] = 3;
    m.layers[2][1][1] = 5;
    m.layers[1][2][2] = 4;
    m.layers[1][3][1] = 4;
    m.layers[2][3][1] = 5;
    // Tiles take chip index value + 32, so tiles 3, 4 and 5 are chips 35, 36 and 37.
    Install(m, {{35, 0x10}, {36, 0x100}, {37, 0}});
    Game_TileMap tm;
    struct Case {
        const char* name;
        std::vector<int> middleRows;
        bool upper;
        std::function<int(int)> limit;
    } cases[] = {
        {"ground only", {}, false, [](int) { return 0; }},
        {"ground and row 2", {2}, false, [](int r) { return r == 2 ? 1 : 0; }},
        {"ground and every row", {0, 1, 2, 3}, false, [](int) { return 1; }},
        {"all passes", {0, 1, 2, 3}, true, [](int) { return 2; }},
        {"upper pass without rows", {}, true, [](int) { return 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.classLimit = c.limit;
        Draw(tm, c.middleRows, c.upper);
        EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 0), std::string("class_") + c.name));
    }
    // The class-2 tile holds back the ground tile above it until pass 2.
    Draw(tm, {1}, false);
    // At (1, 1), layer 0 holds tile 6, whose right half is opaque at lx 12. Layer 1's class-2 tile
    // 3 stops the reference before it reaches layer 2's tile 5.
    EXPECT_EQ(Plat_BackBuffer().At(28, 20), TilePixel(6, 12, 4));
    Draw(tm, {}, true);
    EXPECT_EQ(Plat_BackBuffer().At(28, 20), TilePixel(5, 12, 4));
}

TEST_F(TileMapTest, MiddlePassFollowsTheScrolledRow) {
    MapData m = FeatureMap();
    m.layers[1][2][2] = 4;
    Install(m, {{36, 0x100}});
    Game_TileMap tm;
    g_Map.displayY = 4 * 20;  // row 2 starts at y = 12
    world.classLimit = [](int r) { return r == 2 ? 1 : 0; };
    // Row 2 alone has limit 1, so only that row's class-1 tile 4 enters the middle pass.
    Draw(tm, {2}, false);
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 20), "middle_scrolled"));
    EXPECT_EQ(Plat_BackBuffer().At(32, 12), TilePixel(4, 0, 0));
}

TEST_F(TileMapTest, DoubledScreenDrawsEveryPixelAsABlock) {
    SetScreen(64, 48, 2);
    Install(FeatureMap(), {}, 3);
    Game_TileMap tm;
    g_Map.displayX = 4 * 7;
    g_Map.displayY = -4 * 9;
    g_Map.frameCount = 20;
    Draw(tm);
    // The back buffer is 128 x 96. A display y of -36 gives origin -9, which wraps to 55.
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 128, 96, 7, WrappedOriginY(-9), 2), "scale2"));
}

TEST_F(TileMapTest, ZoomMovesPixelsAwayFromTheCentre) {
    Install(FeatureMap());
    Game_TileMap tm;
    g_Map.viewZoomPercent = 200;
    g_Map.viewCenterX = 32;
    g_Map.viewCenterY = 24;
    Draw(tm);
    // p -> 2p - centre: screen pixel X shows unzoomed pixel (X + 32) / 2.
    Surface expected(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) expected.Set(x, y, RefMapPixel(world, (x + 32) / 2, (y + 24) / 2, 0xFF000000u));
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), expected, "zoom200"));

    // Zoom 0 or below draws nothing, in both drawing modes.
    for (int mode : {0, 1}) {
        for (int zoom : {0, -50}) {
            // This only labels the case: mode 1 with zoom -50 shows as 950.
            SCOPED_TRACE(mode * 1000 + zoom);
            g_Screen.mapExpansionOnZoomOut = mode;
            g_Map.viewZoomPercent = zoom;
            Draw(tm);
            EXPECT_TRUE(SameFrame(Plat_BackBuffer(), Surface(64, 48), "zoom_none"));
        }
    }
}

TEST_F(TileMapTest, StretchedTilesLeaveNoSeams) {
    // Every tile opaque on a looping map: any pixel left black is a seam.
    MapData m = FeatureMap();
    // Writing the value 100000 over the two tile-6 cells, and using tile 7 at (1, 1), leaves no
    // transparent pixel. Looping then covers the whole view, so a black pixel can only come from a
    // gap between tiles.
    m.layers[2][2][2] = 100000;
    m.layers[2][4][0] = 100000;
    m.layers[0][1][1] = 7;
    struct Case {
        int scale, zoom, smooth;
    } cases[] = {{1, 150, 0}, {1, 130, 1}, {2, 100, 1}, {2, 75, 0}, {2, 175, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " zoom " << c.zoom << " smooth " << c.smooth);
        SetScreen(64, 48, c.scale);
        Install(m, {}, 3);
        Game_TileMap tm;
        g_Map.viewZoomPercent = c.zoom;
        g_Map.viewCenterX = 32;
        g_Map.viewCenterY = 24;
        g_Screen.smoothMap = c.smooth;
        g_Map.displayX = 4 * 3;
        g_Map.displayY = 4 * 5;
        Draw(tm);
        const Surface& f = Plat_BackBuffer();
        int black = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) black += f.At(x, y) == 0xFF000000u ? 1 : 0;
        EXPECT_EQ(black, 0);
        // The zoom centre stays in place: it shows the tile under it unzoomed.
        const uint32_t centre = f.At(32 * c.scale + 1, 24 * c.scale + 1);
        EXPECT_EQ(centre >> 16 & 255, RefMapPixel(world, 32 + 3, 24 + 5, 0) >> 16 & 255) << std::hex << centre;
        // Comparing against an empty surface makes SameFrame write the frame as PNG when the two
        // differ.
        if (testing::Test::HasFailure()) SameFrame(f, Surface(f.width, f.height), "seams");
    }
}
