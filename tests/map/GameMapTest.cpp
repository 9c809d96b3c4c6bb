/*
 * Checks the global map object g_Map by installing small maps through the fixture, setting its
 * fields directly and stepping Update for a fixed number of frames. Each Update moves scroll,
 * shake, zoom, the frame counter and the refresh flag forward together, so each test sets only the
 * fields it reads back. Install and Setup read the map's database row, using item 4 for the
 * panorama setting and item 7 for the panorama text. From that row and the map they fill the tile
 * data, the events, the parallel list and the screen's panorama. A failed set-up is expected to
 * set the scene to exit and leave the running map in place.
 */
#include "MapTestSupport.h"

// The current map: set-up from the map file, scroll, shake, zoom, panorama
// text, the parallel list and the frame counter.

TEST_F(MapTest, ScrollMovesTheDisplayByItsSpeedTable) {
    // Each row gives a map size, a loop setting, a start position, a scroll request and the
    // position expected after the given number of frames. For example, speed 0 moves 2 a frame, so
    // 3 frames from 0 end at 6.
    struct Case {
        const char* what;
        int mapW, mapH, loop;
        int32_t startX, startY, dx, dy, speed, frames;
        int32_t expectX, expectY;
    } cases[] = {
        {"speed 0 moves 2 a frame", 40, 30, 0, 0, 0, 100, 0, 0, 3, 6, 0},
        {"up at the top stays at 0", 40, 30, 0, 0, 0, 0, -100, 1, 2, 0, 0},
        {"speed 8 covers the distance at once", 40, 30, 0, 0, 0, 1000, 500, 8, 1, 1000, 500},
        {"left on a loop map wraps", 40, 30, 1, 0, 0, -100, 0, 3, 1, 5104, 0},
        {"right stops at the map's right edge", 40, 30, 0, 0, 0, 3000, 0, 8, 1, 2560, 0},
        {"right on a loop map runs past the width", 40, 30, 1, 4000, 0, 3000, 0, 8, 1, 7000, 0},
        {"a map narrower than the screen stays at 0", 10, 10, 0, 0, 0, 100, 100, 8, 1, 0, 0},
        {"speed 9 counts 2^9", 40, 30, 0, 0, 0, 2000, 0, 9, 1, 512, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Install(EmptyMap(c.mapW, c.mapH), {TileSet({})}, c.loop));
        // The start position is written after Install so that Install's own placement of the view
        // does not replace it.
        g_Map.displayX = c.startX;
        g_Map.displayY = c.startY;
        g_Map.StartScroll(c.dx, c.dy, c.speed);
        // StartScroll only records the request; the display moves only inside Update, once per
        // frame.
        for (int i = 0; i < c.frames; ++i) g_Map.Update();
        EXPECT_EQ(g_Map.displayX, c.expectX);
        EXPECT_EQ(g_Map.displayY, c.expectY);
    }
}

TEST_F(MapTest, ScrollOfNothingEndsAtOnceAndHugeSpeedsStayInRange) {
    // A scroll of zero distance keeps both speeds at 1 and leaves no rest, so it is already
    // finished.
    g_Map.StartScroll(0, 0, 5);
    EXPECT_EQ(g_Map.scrollSpeedX, 1);
    EXPECT_EQ(g_Map.scrollSpeedY, 1);
    EXPECT_EQ(g_Map.scrollRestX, 0);
    // The remaining distance is kept as a magnitude: -2000000000 gives a rest of 2000000000, and
    // speed 40 still yields a step of at least 1.
    g_Map.StartScroll(2000000000, -2000000000, 40);
    EXPECT_GE(g_Map.scrollSpeedX, 1);
    EXPECT_EQ(g_Map.scrollRestY, 2000000000);
    // INT32_MIN has no positive counterpart, so its rest is held at INT32_MAX.
    g_Map.StartScroll(INT32_MIN, 0, 8);
    EXPECT_EQ(g_Map.scrollRestX, INT32_MAX);
    g_Map.Update();  // no overflow on the way
}

TEST_F(MapTest, ShakeStepsByPowerSpeedAndFrameRate) {
    struct Case {
        int f;
        std::vector<int32_t> values, offsets;
    } cases[] = {
        {1, {96, 192, 288}, {1, 3, 4}},
        {2, {48, 96, 144}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        // At frame rate 2 each step is half the rate-1 step (48 against 96), and the offsets
        // follow the smaller values.
        SetFrameRate(c.f);
        // Rebuilding the map after changing the frame rate starts each case from a zero shake
        // value and offset.
        g_Map = Game_Map();
        g_Map.shakePowerX = 5;
        g_Map.shakeSpeedX = 3;
        g_Map.shakeFramesX = 100000;
        g_Map.shakeDirX = 1;
        for (size_t i = 0; i < c.values.size(); ++i) {
            g_Map.Update();
            EXPECT_EQ(g_Map.shakeValueX, c.values[i]);
            EXPECT_EQ(g_Map.shakeOffsetX, c.offsets[i]);
        }
        // A length this large is not counted down, unlike the one-frame shake below, which reaches
        // 0.
        EXPECT_EQ(g_Map.shakeFramesX, 100000);
    }
}

TEST_F(MapTest, ShakeTurnsAtItsPowerAndEndsAtTheZeroCrossing) {
    g_Map.shakePowerY = 1;
    g_Map.shakeSpeedY = 10;  // 64 a frame, turning beyond 128
    g_Map.shakeFramesY = 100000;
    g_Map.shakeDirY = 1;
    std::vector<int32_t> seen;
    for (int i = 0; i < 5; ++i) {
        g_Map.Update();
        seen.push_back(g_Map.shakeValueY);
    }
    // The value climbs by 64 a frame, turns after 192 and walks back down.
    EXPECT_EQ(seen, (std::vector<int32_t>{64, 128, 192, 128, 64}));
    g_Map.shakeFramesY = 0;  // the stop command
    g_Map.Update();
    // With the length at 0, the next step from 64 meets zero and the value stays at 0 on later
    // frames.
    EXPECT_EQ(g_Map.shakeValueY, 0);
    g_Map.Update();
    EXPECT_EQ(g_Map.shakeValueY, 0);

    // One frame never moves: 0 x anything is not positive.
    g_Map.shakePowerX = 9;
    g_Map.shakeSpeedX = 9;
    g_Map.shakeFramesX = 1;
    g_Map.shakeDirX = 1;
    g_Map.Update();
    EXPECT_EQ(g_Map.shakeValueX, 0);
    EXPECT_EQ(g_Map.shakeFramesX, 0);

    // Script-sized power and speed do not overflow.
    g_Map.shakePowerX = INT32_MAX;
    g_Map.shakeSpeedX = INT32_MAX;
    g_Map.shakeFramesX = 100000;
    for (int i = 0; i < 3; ++i) g_Map.Update();
}

TEST_F(MapTest, ZoomInterpolatesTowardItsTarget) {
    struct Case {
        int32_t frames, left;
        std::vector<int32_t> percents;
    } cases[] = {
        {1, 1, {200, 200}},
        {4, 4, {125, 150, 175, 200, 200}},
        {0, 2, {100, 200, 200}},  // a saved zero length counts as one frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        g_Map = Game_Map();
        // The view percent moves from zoomStartPercent to zoomPercent in equal parts: with 4
        // frames it reads 125, 150, 175 and 200, then holds at the target.
        g_Map.zoomPercent = 200;
        g_Map.zoomStartPercent = 100;
        g_Map.zoomCenterX = 320;
        g_Map.zoomStartCenterX = 0;
        g_Map.zoomFrames = c.frames;
        g_Map.zoomFramesLeft = c.left;
        for (int32_t expect : c.percents) {
            g_Map.Update();
            EXPECT_EQ(g_Map.viewZoomPercent, expect);
        }
        // The centre is checked after the last frame, when it has reached zoomCenterX.
        EXPECT_EQ(g_Map.viewCenterX, 320);
    }
}

TEST_F(MapTest, PanoramaTextIsReadLineByLine) {
    struct Case {
        const char* text;
        const char* file;
        int32_t x, y, parallax;
    } cases[] = {
        {"", "", 0, 0, 0},
        {"12pano.png", "12pano.png", 12, 12, 12},
        {"p.png\n1\n2\n3", "p.png", 1, 2, 3},
        {"p.png\r\n-1\r\n 2\r\n3\r\n", "p.png", -1, 2, 3},
        {"7p\n1\n2", "7p", 1, 2, 7},
        {"7p\n1", "7p", 1, 7, 1},
        {"p\nx\n99999999999", "p", 0, INT32_MAX, 0},
    };
    // The first line is the file name and the next three are x, y and parallax. CRLF endings and a
    // leading space are accepted, a non-number reads as 0 and an overflowing number reads as
    // INT32_MAX. A single line such as 12pano.png yields 12 for all three values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PanoramaText p = Map_ParsePanoramaText(c.text);
        EXPECT_EQ(p.file, c.file);
        EXPECT_EQ(p.scrollX, c.x);
        EXPECT_EQ(p.scrollY, c.y);
        EXPECT_EQ(p.parallax, c.parallax);
    }
}

TEST_F(MapTest, SetupTakesTheTileSetLoopAndPanoramaOfTheMap) {
    // The third argument picks tile set 1, the second entry of the list given to Install, whose
    // image is base.png.
    MapData m = EmptyMap(5, 4, 1);
    MapEventData e;
    e.id = 0;
    e.name = "door";
    e.x = 2;
    e.y = 3;
    m.events.push_back(e);
    TileSetData second = TileSet({{33, 0x0F}}, {{33, 7}});
    second.imageFiles[0] = "base.png";
    second.imageFiles[31] = "auto31.png";
    g_SystemDB.DB_WriteInt(0, 1, 4, -3);
    g_SystemDB.DB_WriteString(0, 1, 7, "sky.png\r\n2\r\n3\r\n4");
    // A loop setting of 3 turns on both loopX and loopY.
    ASSERT_TRUE(Install(m, {TileSet({}), second}, 3));
    EXPECT_EQ(g_Map.mapId, 1);
    EXPECT_EQ(g_Map.loopX, 1);
    EXPECT_EQ(g_Map.loopY, 1);
    EXPECT_EQ(g_Map.baseChipImage, "base.png");
    // Auto-tile slots sit one below the tile set's image indexes, so file 31 lands in slot 30.
    EXPECT_EQ(g_Map.autoTileImages[30], "auto31.png");
    EXPECT_EQ(g_Map.tileFlags[33], 0x0F);
    EXPECT_EQ(g_Map.loadedTileFlags, g_Map.tileFlags);
    EXPECT_EQ(g_Map.tileTags[33], 7);
    ASSERT_EQ(g_Map.events.size(), 1u);
    // Event positions come out doubled: tile (2, 3) becomes (4, 6).
    EXPECT_EQ(g_Map.events[0].x, 4);
    EXPECT_EQ(g_Map.events[0].y, 6);
    EXPECT_EQ(g_Map.eventIdsByName.at("door"), 0);
    EXPECT_EQ(g_Screen.panoramaFile, "sky.png");
    EXPECT_EQ(g_Screen.panoramaParallax, 4);
    EXPECT_EQ(g_Screen.panoramaIndex, -1);
    EXPECT_EQ(g_PanoramaByFile, 1);
}

// Item 4 of the map's database row picks the panorama: a list entry, -3 with
// a file text in item 7, or anything else to keep the panorama shown.
TEST_F(MapTest, SetupSetsThePanoramaOfTheMapOrKeepsItOnRequest) {
    const struct {
        const char* what;
        int32_t setting;
        const char* text;
        int32_t index, byFile;
    } cases[] = {
        {"a list entry", 4, "", 4, 0},
        {"none", -1, "", -1, 0},
        {"-3 with an empty text: none", -3, "", -1, 0},
        {"-3 with a file: the layer reads it", -3, "sky.png\n1\n2\n3", 7, 1},
        {"-2 keeps the panorama shown", -2, "", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_Screen.panoramaIndex = 7;  // the previous map's panorama
        g_PanoramaByFile = 0;
        g_SystemDB.DB_WriteInt(0, 1, 4, c.setting);
        g_SystemDB.DB_WriteString(0, 1, 7, c.text);
        ASSERT_TRUE(Install(EmptyMap(5, 4), {TileSet({})}));
        EXPECT_EQ(g_Screen.panoramaIndex, c.index);
        EXPECT_EQ(g_PanoramaByFile, c.byFile);
    }
}

TEST_F(MapTest, AMapThatCannotBeSetUpEndsTheGameAndKeepsTheRunningMap) {
    ASSERT_TRUE(Install(EmptyMap(6, 6), {TileSet({})}));
    const MapData before = g_Map.mapData;

    // A tile-set number past the list is a damaged map.
    boxes.clear();
    EXPECT_FALSE(Install(EmptyMap(3, 3, 2), {TileSet({}), TileSet({})}));
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
    // The failure raises exactly one message box.
    EXPECT_EQ(boxes.size(), 1u);
    // The map data still has the width of the 6-wide map installed first.
    EXPECT_EQ(g_Map.mapData.header.width, before.header.width);

    // The scene state is set back to running so that the next failure can be seen setting it to
    // exit again.
    g_System.sceneState = SCENE_RUNNING;
    EXPECT_FALSE(Install(EmptyMap(3, 3, -1), {TileSet({})}));
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);

    g_System.sceneState = SCENE_RUNNING;
    // Row 2, item 0 names a map file that is not present, so Setup itself fails.
    g_SystemDB.DB_WriteString(0, 2, 0, "Missing.mps");
    EXPECT_FALSE(g_Map.Setup(2));
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
}

TEST_F(MapTest, TheParallelListIsBuiltOnceAndKeptAcrossTransfers) {
    g_CommonEvents.resize(3);
    g_CommonEvents[0].trigger = 0x03;  // parallel, always
    g_CommonEvents[1].trigger = 0x01;  // autorun: not listed
    g_CommonEvents[2].trigger = 0x22;  // parallel while condition 0 = 5 (never)
    g_CommonEvents[2].conditionVar = 0;
    g_CommonEvents[2].conditionValue = 5;
    ASSERT_TRUE(Install(EmptyMap(4, 4), {TileSet({})}));
    // Only the two parallel triggers are listed, and the entry whose condition fails has no
    // interpreter.
    ASSERT_EQ(g_Map.parallelEvents.size(), 2u);
    EXPECT_EQ(g_Map.parallelEvents[0].commonEventIndex, 0);
    ASSERT_EQ(g_Map.parallelEvents[0].interpreters.size(), 1u);
    EXPECT_EQ(g_Map.parallelEvents[0].interpreters[0].isParallel, 1);
    EXPECT_TRUE(g_Map.parallelEvents[1].interpreters.empty());
    // Marking the interpreter shows whether the next install keeps it or builds a new one.
    g_Map.parallelEvents[0].interpreters[0].mapId = 77;  // where it ran to

    // With a fourth argument of 2, the install keeps the existing list and its interpreters, as
    // the kept mapId of 77 shows.
    ASSERT_TRUE(Install(EmptyMap(5, 5), {TileSet({})}, 0, 2));
    ASSERT_EQ(g_Map.parallelEvents.size(), 2u);
    ASSERT_EQ(g_Map.parallelEvents[0].interpreters.size(), 1u);
    EXPECT_EQ(g_Map.parallelEvents[0].interpreters[0].mapId, 77);

    // Condition now holding (5 = 5), then failing again.
    g_CommonEvents[2].conditionVar = 5;
    // RefreshEvents tests the listed conditions again, adding an interpreter when a condition
    // holds and dropping it when the condition fails.
    g_Map.RefreshEvents();
    EXPECT_EQ(g_Map.parallelEvents[1].interpreters.size(), 1u);
    g_CommonEvents[2].trigger = 0x72;  // compare op 7 never holds
    g_Map.RefreshEvents();
    EXPECT_TRUE(g_Map.parallelEvents[1].interpreters.empty());
}

TEST_F(MapTest, FrameCountWrapsAndStopsWhenASaveWasLoaded) {
    MapData m = EmptyMap(4, 4);
    m.events.emplace_back();
    m.events.back().id = 0;
    ASSERT_TRUE(Install(m, {TileSet({})}));
    // From 2399999, one Update takes the count back to 0.
    g_Map.frameCount = 2399999;
    g_Map.Update();
    EXPECT_EQ(g_Map.frameCount, 0);
    // While events are aborted, Update neither counts the frame nor keeps the per-frame command
    // count.
    g_AbortEvents = 1;
    g_CommandsThisFrame = 9;
    g_Map.Update();
    EXPECT_EQ(g_Map.frameCount, 0);
    EXPECT_EQ(g_CommandsThisFrame, 0);
    // The flag is global, so it is cleared to let later tests run normally.
    g_AbortEvents = 0;
}

TEST_F(MapTest, CopiesAreMemberWiseAndTheSceneNamesFollowTheirOwnMap) {
    ASSERT_TRUE(Install(EmptyMap(7, 5), {TileSet({})}, 1));
    // The copy shares no state: changing its loop flag or width leaves g_Map as it was.
    Game_Map copy = g_Map;
    EXPECT_EQ(copy.data.header.width, 7);
    EXPECT_EQ(copy.loopHorizontal, 1);
    copy.loopHorizontal = 0;
    copy.data.header.width = 9;
    // loopX follows loopHorizontal, and GetWidth follows data.header.width, within the same
    // object.
    EXPECT_EQ(copy.loopX, 0);
    EXPECT_EQ(copy.GetWidth(), 9);
    EXPECT_EQ(g_Map.loopX, 1);
    EXPECT_EQ(g_Map.GetWidth(), 7);
    g_Map = copy;
    EXPECT_EQ(g_Map.GetWidth(), 9);
    // After the assignment, data still refers to g_Map's own mapData, not to the copy's.
    EXPECT_EQ(&g_Map.data, &g_Map.mapData);

    // Update clears the global refresh flag.
    g_NeedRefresh = 1;
    g_Map.Update();
    EXPECT_EQ(g_NeedRefresh, 0);
}
