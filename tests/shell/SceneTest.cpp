/*
 * Tests the scene's per-frame update order, its camera and tile-unit helpers, a transfer to the
 * map already loaded, and how sounds resumed by file take scratch rows. TraceOneFrame resets the
 * game data, system and map for one data version, points g_SceneTrace at a vector and runs a
 * single UpdateFrame without drawing, so the order tests compare whole step lists. All tests work
 * on the shared globals g_System, g_Map and g_Player, so each sets the fields it reads before
 * acting.
 */
#include <gtest/gtest.h>

#include "gamedata/GameData.h"
#include "interpreter/GameInterpreter.h"
#include "map/GameMap.h"
#include "save/SaveManager.h"
#include "shell/GameSystem.h"
#include "shell/Scene.h"
#include "shell/ShellGlobals.h"

namespace {
// Runs one frame with drawing off and returns the names of the steps it traced; g_AbortEvents is
// cleared afterwards so that later tests start without an abort.
std::vector<std::string> TraceOneFrame(int dataVersion, bool abortEvents) {
    g_GameData.SetDefaults();
    g_GameData.Value(VAL_DATA_VERSION) = static_cast<int16_t>(dataVersion);
    g_System = Game_System(dataVersion);
    g_System.sceneState = SCENE_RUNNING;
    g_Map = Game_Map();
    g_Map.mapId = 0;
    g_AbortEvents = abortEvents ? 1 : 0;
    Game_Scene scene;
    scene.drawThisTurn = false;
    std::vector<std::string> trace;
    g_SceneTrace = &trace;
    scene.UpdateFrame();
    // The trace vector is local, so the hook is cleared before returning; a later frame would
    // otherwise write into a vector that no longer exists.
    g_SceneTrace = nullptr;
    g_AbortEvents = 0;
    return trace;
}
}  // namespace

// From version 231 the hero's motion follows the map at once and hero input comes after the
// interpreters; the single frame must raise g_SaveFlushCount by exactly one.
TEST(SceneUpdate, OrderAfterVersion230) {
    const int flushes = g_SaveFlushCount;
    EXPECT_EQ(TraceOneFrame(231, false),
              (std::vector<std::string>{"map", "hero motion", "panorama and fog", "transfer poll",
                                        "main interpreter", "parallel common events", "hero input",
                                        "choice window", "message window", "pictures", "sound fades",
                                        "transition timers", "mouse confinement", "tone", "save flush"}));
    EXPECT_EQ(g_SaveFlushCount, flushes + 1);
}

// Up to version 230 the hero is one step after the parallel common events, and panorama, fog and
// the transfer poll move to just before the flush.
TEST(SceneUpdate, OrderUpToVersion230) {
    EXPECT_EQ(TraceOneFrame(230, false),
              (std::vector<std::string>{"map", "main interpreter", "parallel common events", "hero",
                                        "choice window", "message window", "pictures", "sound fades",
                                        "transition timers", "mouse confinement", "tone", "panorama and fog", "transfer poll",
                                        "save flush"}));
}

// With g_AbortEvents set, both orders stop at the parallel common events, so neither the flush nor
// anything after it runs.
TEST(SceneUpdate, StopsAfterTheInterpretersWithoutFlushOrDraw) {
    for (int version : {230, 231}) {
        SCOPED_TRACE(version);
        const int flushes = g_SaveFlushCount;
        std::vector<std::string> trace = TraceOneFrame(version, true);
        EXPECT_EQ(trace.back(), "parallel common events");
        EXPECT_EQ(g_SaveFlushCount, flushes);
    }
}

TEST(SceneCamera, CameraTable) {
    struct Case {
        const char* name;
        int half, tile, screen, centre, mapTiles;
        bool loops;
        int expect;
    };
    // (2 x half + 2) x T - 2 x (screen + 2 x centre), clamped to 0..(map x T - screen) x 4.
    const Case cases[] = {
        {"middle", 40, 32, 640, 0, 60, false, 82 * 32 - 1280},
        {"near the left edge", 2, 32, 640, 0, 60, false, 0},
        {"near the right edge", 118, 32, 640, 0, 60, false, (60 * 32 - 640) * 4},
        {"looping map is not clamped", 2, 32, 640, 0, 60, true, 6 * 32 - 1280},
        {"map narrower than the screen", 10, 32, 640, 0, 15, false, 0},
        {"centre correction", 40, 32, 640, 8, 60, false, 82 * 32 - 2 * (640 + 16)},
        {"tile 16", 30, 16, 320, 0, 40, false, 62 * 16 - 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scene_CameraFor(c.half, c.tile, c.screen, c.centre, c.mapTiles, c.loops), c.expect);
    }
}

// The transfer target 60,50 is treated by the camera formula as its half argument. Thus displayX
// is 122 x 32 - 1280 = 2624, which is under the clamp (50 x 32 - 640) x 4 = 3840. The map keeps
// its id and width, and every follower lands on the hero.
TEST(SceneCamera, TransferToTheSameMapKeepsTheMap) {
    g_TileSize = 32;
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    g_ScreenScale = 1;
    g_System = Game_System();
    g_System.sceneState = SCENE_RUNNING;
    g_Map = Game_Map();
    g_Map.mapId = 4;
    g_Map.data.header.width = 50;
    g_Map.data.header.height = 40;
    g_Map.data.InitLayers();
    g_System.transferMap = 4;
    g_System.transferX = 60;
    g_System.transferY = 50;
    g_System.transferRequested = 1;
    Game_Scene scene;
    scene.ApplyMapTransfer();
    EXPECT_EQ(g_Map.mapId, 4);
    EXPECT_EQ(g_Map.GetWidth(), 50);
    EXPECT_EQ(g_Player.x, 60);
    EXPECT_EQ(g_Player.y, 50);
    EXPECT_EQ(g_Player.followers[4].x, 60);
    EXPECT_EQ(g_System.transferRequested, 0);
    EXPECT_EQ(g_Map.displayX, 122 * 32 - 1280);
    EXPECT_EQ(g_Map.displayY, 102 * 32 - 960);
}

// The unit is 16, 32 and 40 divided by 8, but 48 gives 4 rather than 6.
TEST(SceneCamera, TileUnit) {
    EXPECT_EQ(Scene_TileUnit(16), 2);
    EXPECT_EQ(Scene_TileUnit(32), 4);
    EXPECT_EQ(Scene_TileUnit(40), 5);
    EXPECT_EQ(Scene_TileUnit(48), 4);
}

TEST(SceneMusic, SoundsByFileTakeTheScratchRowsInTurn) {
    g_System = Game_System();
    g_System.fixedSoundCount[0] = 5;
    g_System.fixedSoundCount[1] = 3;
    const int settings[3] = {80, 100, 0};
    struct Case {
        const char* name;
        int list, entry;
        const char* file;
        int expect;
    };
    // With 5 fixed BGM and 3 fixed BGS rows, a by-file load takes the first row past the fixed
    // ones. Entry 7 with a file takes 6, the next free row, and a by-file entry without a name
    // gives -1.
    const Case cases[] = {
        {"a list entry stays", 0, 2, "", 2},
        {"by file", 0, -3, "town.ogg", 5},
        {"past the list's rows", 0, 7, "field.ogg", 6},
        {"by file without a name", 1, -3, "", -1},
        {"BGS by file", 1, -3, "rain.ogg", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scene_ResumeEntry(c.list, c.entry, c.file, settings), c.expect);
    }
    // After ten loads the ring comes back to the first scratch row, never past the tenth.
    for (int i = 0; i < 8; ++i) Scene_ResumeEntry(0, -3, "loop.ogg", settings);
    EXPECT_EQ(g_System.addedSoundCount[0], 0);
    EXPECT_EQ(Scene_ResumeEntry(0, -3, "again.ogg", settings), 5);
    // The fixed sound counts set above are reset so they do not leak into later tests.
    g_System = Game_System();
}
