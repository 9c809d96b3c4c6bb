#include <algorithm>

#include "gamedata/CommonEventData.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/GamedataLoad.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "map/GameMap.h"
#include "picture/GameScreen.h"
#include "picture/ScreenMask.h"
#include "platform/KitSys.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveManager.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/Random.h"
#include "shell/Replay.h"
#include "shell/Shell.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"
#include "sound/SoundManager.h"
#include "text/FontCache.h"

namespace {
// Rows of a sound list of the system database (types 1..3), -1 when missing.
int SoundListRows(int kind) { return g_SystemDB.DB_GetDataCount(kind + 1); }
}  // namespace

bool Shell_TitleProcessing(bool firstRun) {
    // 1: images, soft images and masks, the transition screens, pictures and
    // the scene's window images.
    KitScreen_SetDrawTarget(-2);
    Graphic_ClearCache();
    KitGraph_DeleteAll();
    KitSoftImage_DeleteAll();
    Mask_ClearAll();
    g_System.CreateTransitionScreens();
    Picture_ClearAll(true);
    Shell_SetupReloadScene();

    // 2-3: Game.dat again. When the game's own cannot be read, missing or
    // damaged, the Game.dat in the game's root (the folder holding its data
    // folder, so the same game's) stands in for it.
    if (!g_GameData.Load(g_DataRoot + "BasicData/Game.dat", false)) g_GameData.Load(g_BaseDir + "Game.dat", true);
    g_PictureSampleMode = g_GameData.Option(18);
    g_RunWhenInactive = g_GameData.Option(19);
    KitWindow_SetRunWhenInactive(g_RunWhenInactive);
    KitWindow_SetMouseVisible(g_Screen.showMouseCursor);

    // 4: common events; a game cannot run without them. The ".common" files
    // loaded so far are forgotten with the list.
    g_LoadedCommonFiles.clear();
    g_CommonEventNameMap.clear();
    g_CommonEvents.clear();
    Gamedata_Release(GD_HOLD_COMMON_EVENTS);
    Gamedata_Release(GD_HOLD_COMMON_FILES);
    CommonEvent_ResizeList(1);
    if (!CommonEvent_LoadFile("BasicData/CommonEvent.dat")) return false;
    CommonEvent_RebuildNameMap();
    Shell_ShowStartupProgress(2);

    // 6: sound back to silence with a fresh manager.
    for (int kind = 0; kind < 3; ++kind) g_SoundManager.Play(kind, -1, 0, 0, -1);
    for (int i = 0; i < 3; ++i) g_SoundManager.UpdateFade();
    Sound_DeleteAll();
    g_SoundManager = Game_SoundManager();
    g_SoundManager.ResizeTables();
    g_SoundManager.UpdateFade();

    // 7-9: events, replay, databases.
    g_AbortEvents = 0;
    if (!g_ReplayPlayback)
        g_Replay = Game_Replay(true);
    else if (!g_Replay.values.empty())
        Rand_Generate(2, static_cast<uint32_t>(g_Replay.values[0]));
    DB_ReloadForTitle(!firstRun || g_TestPlay);

    // 10-11: fonts, the system state.
    Game_FontCache::Setup();
    Text_LoadIcons();
    g_System.CreateTransitionScreens();
    // The fresh record names no screens: these go before it replaces them.
    KitHandle_Delete(g_System.transitionScreen, 0);
    KitHandle_Delete(g_System.stillScreen, 0);
    g_System = Game_System(g_GameData.Value(VAL_DATA_VERSION));
    for (int kind = 0; kind < 3; ++kind) {
        const int n = SoundListRows(kind);
        g_System.fixedSoundCount[kind] = n < 0 ? -11 : n - 10;
        g_System.addedSoundCount[kind] = 0;
    }

    // 13-17: fresh records for a new game.
    g_Variables = Game_Variables();
    g_Screen = Game_Screen();
    g_Screen.SetDefaults();
    g_Player = Game_Player();
    g_Map = Game_Map();
    Picture_ClearAll(false);
    g_Player.SetGraphic(g_GameData.Text(TXT_HERO_GRAPHIC));
    Input_Reset();
    g_Variables.screen = &g_Screen;
    for (int i = 1; i <= 4; ++i) g_Variables.SetSystemVar(i, -1);
    const int skip = std::clamp(g_FrameSkipSetting, 0, 2);
    g_Screen.frameSkip = skip;
    g_FrameSkipSetting = skip;
    g_Screen.frameSkipFactor = skip == 0 ? 1.0f : skip == 1 ? 0.5f : 0.25f;
    g_SaveManager = Game_SaveManager();

    // 18-19: running, with the start map pending.
    g_System.sceneState = SCENE_RUNNING;
    g_Map.mapId = -1;
    g_System.transferMap = g_SystemDB.DB_ReadInt(7, 0, 0);
    g_System.transferX = 2 * g_SystemDB.DB_ReadInt(7, 0, 1);
    g_System.transferY = 2 * g_SystemDB.DB_ReadInt(7, 0, 2);
    g_System.transferRequested = 0;
    g_System.CreateTransitionScreens();
    TileSet_LoadFile(g_Map.tileSets);

    // 20-22.
    g_System.statusMode = g_TestPlay ? 1 : -10;
    Shell_ShowStartupProgress(3);
    Interp_PrelinkCommonEvents();
    Shell_ShowStartupProgress(4);
    g_Screen.interpreter.Reset();
    for (DataBase* db : {&g_SystemDB, &g_UserDB, &g_VariableDB}) {
        db->systemDb = &g_SystemDB;
        db->userDb = &g_UserDB;
        db->variableDb = &g_VariableDB;
    }
    return true;
}
