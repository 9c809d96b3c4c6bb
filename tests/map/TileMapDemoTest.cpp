#include "TileMapTestSupport.h"
#include "demo/DemoGame.h"
#include "shell/ErrorReporter.h"

// The bundled village drawn by the tile map alone: every image loads, the
// ground covers the screen, the water moves, and the frame is written into the
// test's folder (named on a failure).

TEST_F(TileMapTest, DemoVillageDrawsItsTileLayers) {
    std::string error;
    ASSERT_TRUE(Demo_WriteGame(dir.Path(), &error)) << error;
    g_TileSize = DEMO_TILE_SIZE;
    SetScreen(640, 480, 1);
    g_Map.mapData = Demo_Map();
    g_Map.tileSets = Demo_TileSets();
    g_Map.tileSet = g_Map.tileSets[static_cast<size_t>(g_Map.mapData.header.tileSet)];
    g_Map.baseChipImage = g_Map.tileSet.imageFiles[0];
    for (size_t i = 0; i < 31; ++i) g_Map.autoTileImages[i] = g_Map.tileSet.imageFiles[i + 1];
    g_Map.tileFlags = g_Map.tileSet.chipFlags;
    g_Map.displayX = 4 * 80;
    g_Map.displayY = 4 * 40;

    Game_TileMap tm;
    EXPECT_GE(tm.tileSetEntry, 0);
    EXPECT_EQ(ReportsHolding(ERR_LOG_SEPARATOR), 0) << "no report while loading";
    std::vector<int> rows;
    for (int r = 0; r < DEMO_MAP_HEIGHT; ++r) rows.push_back(r);
    Draw(tm, rows);
    const Surface first = Plat_BackBuffer();
    const std::string file = dir / "village.png";
    Plat_WritePng(first, file);
    int black = 0;
    for (uint32_t p : first.pixels) black += p == 0xFF000000u ? 1 : 0;
    EXPECT_EQ(black, 0) << "see " << file;

    g_Map.frameCount = 20;  // the next water frame
    Draw(tm, rows);
    EXPECT_NE(Headless_HashSurface(first), Headless_HashSurface(Plat_BackBuffer())) << "see " << file;
}
