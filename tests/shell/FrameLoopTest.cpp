#include <gtest/gtest.h>

#include "gamedata/GameData.h"
#include "map/GameMap.h"
#include "picture/GameScreen.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/PlatTestSupport.h"
#include "shell/FrameCounter.h"
#include "shell/GameSystem.h"
#include "shell/Scene.h"
#include "sound/MidiBridge.h"
#include "shell/ShellGlobals.h"

// The frame loop on the headless kit and its virtual clock: 300 presented
// frames take 300 frame times of the game's rate.
TEST(FrameLoop, ThreeHundredFramesAtTheGamesRate) {
    struct Case {
        int rate;
        int expectMs;
    };
    for (Case c : {Case{20, 15000}, Case{30, 10000}, Case{60, 5000}}) {
        SCOPED_TRACE(c.rate);
        PlatEnv env;
        env.Set("VORN_HEADLESS", "1");
        env.Set("VORN_FRAMES", "300");
        Plat_ReloadConfig();
        ASSERT_EQ(KitSys_Init(), 0);
        g_GameData.SetDefaults();
        g_FramesPerUpdate = 60 / c.rate;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Screen = Game_Screen();
        g_Map = Game_Map();
        g_Map.mapId = 0;  // no start map to load
        Shell_ResetFrameCounter();
        const int64_t presentedBefore = Headless_FrameCount();
        const int start = KitTime_GetMilliseconds();
        {
            Game_Scene scene;
            scene.RunFrameLoop();
        }
        const int spent = KitTime_GetMilliseconds() - start;
        EXPECT_EQ(Headless_FrameCount() - presentedBefore, 300);
        EXPECT_GE(spent, c.expectMs * 97 / 100);
        EXPECT_LE(spent, c.expectMs * 103 / 100);
        EXPECT_EQ(g_System.sceneState, SCENE_RUNNING);
        g_System = Game_System();
    }
}

namespace {
int g_MidiStops = 0;
}  // namespace

// A scene that leaves the running state stops the MIDI music before the title
// or the exit takes over.
TEST(FrameLoop, LeavingTheRunningStateStopsMidi) {
    PlatEnv env;
    env.Set("VORN_HEADLESS", "1");
    env.Set("VORN_FRAMES", "10");
    Plat_ReloadConfig();
    ASSERT_EQ(KitSys_Init(), 0);
    g_GameData.SetDefaults();
    g_FramesPerUpdate = 1;
    g_System = Game_System();
    g_System.sceneState = SCENE_RESTART;
    g_Screen = Game_Screen();
    g_Map = Game_Map();
    g_Map.mapId = 0;
    g_MidiStops = 0;
    const Midi_Player saved = g_MidiPlayer;
    g_MidiPlayer.stop = [](int) { ++g_MidiStops; };
    {
        Game_Scene scene;
        scene.RunFrameLoop();
    }
    g_MidiPlayer = saved;
    EXPECT_EQ(g_MidiStops, 1);
    g_System = Game_System();
}
