#include "TileMapTestSupport.h"
#include "catalog/MessageCatalog.h"

// Damaged or unusual tile data: images of the wrong size, quarter codes and tile
// values that name nothing, names that leave the game folder; the tile queries,
// the chip-image mode and the mask switch.

namespace {

MapData AutoTileMap(int32_t value) {
    MapData m = TileTestMap(5, 4);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 4; ++y) m.layers[0][static_cast<size_t>(x)][static_cast<size_t>(y)] = 1;
    m.layers[1][1][1] = value;
    return m;
}

const char* SizeWarning() { return Msg_Translate("このままでは強制終了の可能性があります。"); }
const char* NegativeTileLine() {
    return Msg_Translate("存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください");
}

}  // namespace

TEST_F(TileMapTest, AutoTileImagesOfTheWrongSizeDrawWhatTheyHold) {
    struct Case {
        const char* name;
        int w, h;
        int32_t value;
        int frames, rows;  // as the reference sees the image
    } cases[] = {
        {"narrower than a tile has no frame", 8, 80, 200000 + 1234, 0, 10},
        {"lower than five tiles lacks blocks", 32, 32, 200000 + 123, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.Path() + "/Game_ErrorLog.txt");
        PutImage("auto.png", AutoTileImage(c.w, c.h));
        Install(AutoTileMap(c.value));
        world.autoFrames = c.frames;
        world.autoRows = c.rows;
        Game_TileMap tm;
        EXPECT_EQ(ReportsHolding(SizeWarning()), 1);
        for (int frameCount : {0, 20}) {
            g_Map.frameCount = frameCount;
            Draw(tm);
            EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 0), std::string("size_") + c.name));
        }
        EXPECT_EQ(tm.QueryTile(2, 0, 2, 2, 1, false), c.frames);
        EXPECT_EQ(tm.QueryTile(1, 0, 2, 2, 1, false), c.frames < 1 ? 1 : 2);
        tm.QueryTile(3, 0, 3, 3, 1, true);  // no division by zero frames
        Graphic_ClearCache();
    }
}

TEST_F(TileMapTest, QuarterDigitsBeyondFourAreSkipped) {
    Install(AutoTileMap(200000 + 1590));
    Game_TileMap tm;
    Draw(tm);
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 0), "digits"));
    EXPECT_EQ(Plat_BackBuffer().At(16, 16), AutoPixel(0, 2, 0, 0));
    EXPECT_EQ(Plat_BackBuffer().At(24, 16), TilePixel(1, 8, 0));  // block 5: the ground shows
    EXPECT_EQ(Plat_BackBuffer().At(16, 24), TilePixel(1, 0, 8));  // block 9
}

TEST_F(TileMapTest, TilesPastTheFlagTableOfAWideImageLieOnTheGround) {
    PutImage("tiles.png", TileSetImage(16, 5));  // 80 cells, twice the usual width
    MapData m = AutoTileMap(100000);
    m.layers[0][0][0] = 45;  // chip 77, past the 72 flags
    m.layers[0][1][0] = 80;  // the cell count: no such tile
    Install(m);
    Game_TileMap tm;
    EXPECT_EQ(ReportsHolding(Msg_Translate("「タイルセット設定」で適切なタイル用ファイルを選択してください")), 1);
    EXPECT_EQ(g_Map.tileFlags.size(), 32u + 8u * 5u);  // grown to the image's rows
    world.tileCells = 80;
    world.classLimit = [](int) { return 0; };
    Draw(tm, {}, false);
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 0), "wide"));
    EXPECT_EQ(Plat_BackBuffer().At(3, 4), TilePixel(45, 3, 4));
    EXPECT_EQ(Plat_BackBuffer().At(16, 0), 0xFF000000u);
}

TEST_F(TileMapTest, NegativeTileIsReportedOncePerMapAndSkipped) {
    MapData m = AutoTileMap(-5);
    m.layers[1][2][1] = -7;
    m.layers[2][1][1] = 3;
    Install(m);
    {
        Game_TileMap tm;
        for (int i = 0; i < 3; ++i) {
            Draw(tm, {0, 1, 2, 3});
            EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 0), "negative"));
        }
        EXPECT_EQ(ReportsHolding(NegativeTileLine()), 1);
        EXPECT_EQ(ReportsHolding("-5"), 1);
        EXPECT_EQ(g_System.sceneState, SCENE_RUNNING);
    }
    Game_TileMap next;  // the scene's rebuild for the next visit
    Draw(next);
    EXPECT_EQ(ReportsHolding(NegativeTileLine()), 2);
}

TEST_F(TileMapTest, ImagesOutsideTheGameFolderAreNotRead) {
    const std::filesystem::path outside = std::filesystem::path(dir.Path()).parent_path() / "tilemap_outside.png";
    {
        std::string png;
        ASSERT_TRUE(Plat_EncodePng(TileSetImage(8, 2), png));
        std::ofstream(outside, std::ios::binary) << png;
    }
    TileSetData ts = TileSet({});
    ts.imageFiles[0] = "../tilemap_outside.png";
    ts.imageFiles[1] = outside.string();
    ASSERT_TRUE(MapTest::Install(SmallMap(), {ts}));
    Game_TileMap tm;
    EXPECT_EQ(tm.tileSetEntry, -1);
    EXPECT_EQ(tm.autoTilePresent[0], 0);
    Draw(tm);
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), Surface(64, 48), "outside"));
    std::filesystem::remove(outside);
}

TEST_F(TileMapTest, QueryTileAnswersForTheWrappedHalfTile) {
    MapData m = AutoTileMap(100000);
    m.layers[1][0][0] = 200000 + 1234;
    m.layers[1][4][3] = 3201234;
    Install(m);
    Game_TileMap tm;
    tm.animationStep = 1;  // map frame 20..39
    struct Case {
        int32_t kind, value, x, y, layer;
        bool byPiece;
        int32_t expected;
    } cases[] = {
        {0, 0, 0, 0, 1, false, 2345},
        {0, 0, 0, 0, 1, true, 2},
        {0, 0, 1, 0, 1, true, 3},
        {0, 0, 0, 1, 1, true, 4},
        {0, 0, 1, 1, 1, true, 5},
        {0, 0, 10, 8, 1, true, 2},     // one map width and height further
        {0, 0, -10, -7, 1, true, 4},   // one map to the left and up, lower half
        {0, 0, -1, -1, 1, false, 2345},  // the last column and row: 3,201,234
        {1, 0, 1, 1, 1, false, 2},
        {2, 0, 1, 1, 1, false, 2},
        {3, 0, 1, 1, 1, true, 1 + 9 * 4 + 2 + 1},
        {3, 0, 1, 1, 1, false, -1},
        {4, 0, 1, 1, 1, false, 40},
        {5, 77, 1, 1, 1, false, 77},
        {9, 77, 1, 1, 1, false, 9},
        {2, 0, 1, 1, 7, false, 0},     // no such layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " at " << c.x << "," << c.y);
        EXPECT_EQ(tm.QueryTile(c.kind, c.value, c.x, c.y, c.layer, c.byPiece), c.expected);
    }
}

TEST_F(TileMapTest, ChipImageModeDrawsEachChipFromItsOwnImage) {
    // Chip image 34 (tile 1): two 16 x 16 frames stacked, red then green, shifted (2, 3).
    Surface chip(16, 32, 0xFFFF0000u);
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < 16; ++x) chip.Set(x, y, 0xFF00FF00u);
    PutImage("chip1.png", chip);
    MapData m = AutoTileMap(100000);
    for (auto& column : m.layers[0]) std::fill(column.begin(), column.end(), 100000);
    m.layers[0][1][1] = 1;
    m.layers[1][3][0] = 1;
    Install(m);
    g_Screen.mapExpansionOnZoomOut = 1;
    g_Screen.chipImageNames.assign(40, "");
    g_Screen.chipImageNames[34] = "chip1.png";
    g_Screen.chipImageOffsetX.assign(40, 2);
    g_Screen.chipImageOffsetY.assign(40, 3);
    g_Screen.chipImageFrameCounts.assign(40, 2);
    g_Screen.chipImageFrameTimes.assign(40, 5);
    Game_TileMap tm;
    ASSERT_EQ(g_Screen.chipImageSizes.size(), 40u);
    EXPECT_EQ(g_Screen.chipImageSizes[34], 16 * 10000 + 16);

    for (int frameCount : {0, 5, 10}) {
        SCOPED_TRACE(frameCount);
        g_Map.frameCount = frameCount;
        Draw(tm);
        const uint32_t colour = (frameCount / 5) % 2 == 0 ? 0xFFFF0000u : 0xFF00FF00u;
        Surface expected(64, 48);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                expected.Set(16 + 2 + x, 16 + 3 + y, colour);
                if (48 + 2 + x < 64) expected.Set(48 + 2 + x, 0 + 3 + y, colour);
            }
        EXPECT_TRUE(SameFrame(Plat_BackBuffer(), expected, "chips_" + std::to_string(frameCount)));
    }
    // The red frame fills the half-open rectangle (x1, y1)-(x2, y2) and nothing around its corners.
    const auto ExpectRedRect = [](int x1, int y1, int x2, int y2) {
        const Surface& f = Plat_BackBuffer();
        EXPECT_EQ(f.At(x1, y1), 0xFFFF0000u);
        EXPECT_EQ(f.At(x2 - 1, y2 - 1), 0xFFFF0000u);
        EXPECT_EQ(f.At(x1 - 1, y1), 0xFF000000u);
        EXPECT_EQ(f.At(x1, y1 - 1), 0xFF000000u);
        EXPECT_EQ(f.At(x2, y2 - 1), 0xFF000000u);
        EXPECT_EQ(f.At(x2 - 1, y2), 0xFF000000u);
    };
    // Zoom 0 or below: nothing, before any arithmetic with the zoom.
    for (int zoom : {0, -100}) {
        g_Map.viewZoomPercent = zoom;
        Draw(tm);
        EXPECT_TRUE(SameFrame(Plat_BackBuffer(), Surface(64, 48), "chips_zoom0"));
    }
    // Zoom 200 about (32, 24): the chip's corners (18, 19) and (34, 35) move to (4, 14) and (36, 46).
    g_Map.viewZoomPercent = 200;
    g_Map.viewCenterX = 32;
    g_Map.viewCenterY = 24;
    Draw(tm);
    ExpectRedRect(4, 14, 36, 46);
    g_Map.viewZoomPercent = 100;

    // On a doubled screen the chip and its offset in drawn pixels: (16 x 2 + 2, 16 x 2 + 3).
    SetScreen(64, 48, 2);
    g_Map.frameCount = 0;
    Draw(tm);
    ExpectRedRect(34, 35, 66, 67);
    SetScreen(64, 48, 1);

    // The links follow a changed cell once the interpreter says so.
    g_Map.mapData.layers[0][0][0] = 1;
    g_ChipLinksDirty = 1;
    g_Map.frameCount = 0;
    Draw(tm);
    EXPECT_EQ(Plat_BackBuffer().At(2, 3), 0xFFFF0000u);
    EXPECT_EQ(g_ChipLinksDirty, 0);
    g_Map.mapData.layers[0][2][0] = 1;
    tm.ResetDrawCache();
    Draw(tm);
    EXPECT_EQ(Plat_BackBuffer().At(34, 3), 0xFFFF0000u);
}

// In chip-image mode the columns are drawn with no map-edge test: where the
// view passes the side of a map that does not loop, the column there shows
// the map's column on the other side.
TEST_F(TileMapTest, ChipImageColumnsOutsideAMapThatDoesNotLoopShowTheOtherSide) {
    PutImage("chip1.png", Surface(16, 16, 0xFFFF0000u));
    MapData m = AutoTileMap(100000);
    for (auto& column : m.layers[0]) std::fill(column.begin(), column.end(), 100000);
    m.layers[0][4][1] = 1;  // the last column of the 5 x 4 map, row 1
    Install(m);
    g_Screen.mapExpansionOnZoomOut = 1;  // chip-image mode
    g_Screen.chipImageNames.assign(40, "");
    g_Screen.chipImageNames[34] = "chip1.png";
    g_Screen.chipImageOffsetX.assign(40, 0);
    g_Screen.chipImageOffsetY.assign(40, 0);
    g_Screen.chipImageFrameCounts.assign(40, 1);
    g_Screen.chipImageFrameTimes.assign(40, 1);
    Game_TileMap tm;
    g_Map.displayX = -kTile * 4;  // one tile left of the map's edge
    Draw(tm);
    Surface expected(64, 48);
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < 16; ++x) expected.Set(x, y, 0xFFFF0000u);
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), expected, "chips_past_the_edge"));
}

TEST_F(TileMapTest, MapMaskSettingSwitchesTheMaskForTheLayers) {
    Install(SmallMap());
    Game_TileMap tm;
    ASSERT_EQ(KitMask_CreateScreen(), 0);
    KitMask_FillScreen(1);  // blocks everything while enabled
    g_TileMapMaskOn = [] { return 1; };
    g_Screen.mapMask = 1;
    Draw(tm);
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), Surface(64, 48), "masked"));
    g_Screen.mapMask = 0;
    Draw(tm);
    EXPECT_TRUE(SameFrame(Plat_BackBuffer(), RefFrame(world, 64, 48, 0, 0), "unmasked"));
    g_TileMapMaskOn = nullptr;
    KitMask_SetEnabled(0);
}

TEST_F(TileMapTest, LowerHalfTranslucencyReadsTheTilesUnderTheFeet) {
    MapData m = AutoTileMap(100000);
    m.layers[2][2][2] = 3;  // chip 35
    m.layers[2][3][2] = 3;
    Install(m, {{35, 0x40}});
    EXPECT_TRUE(TileMap_LowerHalfOnTranslucentTiles(4, 3));    // feet on (4..5, 4): tile (2, 2)
    EXPECT_FALSE(TileMap_LowerHalfOnTranslucentTiles(3, 3));   // one foot on tile (1, 2)
    g_Map.tileFlags.assign(3, 0);
    g_Map.tileFlags[2] = 0x40;  // past the table reads the last entry
    EXPECT_TRUE(TileMap_LowerHalfOnTranslucentTiles(0, 0));
    g_Map.tileFlags.clear();
    EXPECT_FALSE(TileMap_LowerHalfOnTranslucentTiles(4, 3));
}
