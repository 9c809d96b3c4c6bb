#include "shell/Scene.h"

#include <algorithm>

#include "gamedata/CommonEventData.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "interpreter/GameInterpreter.h"
#include "map/GameMap.h"
#include "net/HttpTransfer.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/KitInput.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "save/SaveManager.h"
#include "shell/FrameCounter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/Replay.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"
#include "sound/SoundManager.h"

std::vector<std::string>* g_SceneTrace = nullptr;

namespace {
void Trace(const char* step) {
    if (g_SceneTrace) g_SceneTrace->push_back(step);
}

bool SpinPumping(int64_t us) {
    while (KitTime_GetMicroseconds() <= us) {
        if (KitSys_ProcessMessage() == -1) return false;
        if (Plat_IsVirtualClock()) KitTime_SpinUntilUs(us);
    }
    return true;
}

const PacerClock kKitClock{KitTime_GetMilliseconds, KitTime_GetMicroseconds, [](int ms) { KitTime_Wait(ms); },
                           SpinPumping};

// The map's parallel common events: their interpreters run once a frame. The
// map has none until map events and parallel common events are built.
void RunParallelCommonEvents() { Trace("parallel common events"); }

void UpdateTransitionTimers() {
    g_System.transitionTimer = std::max(-10, g_System.transitionTimer - g_FramesPerUpdate);
    g_System.transitionTimerNext = std::max(-10, g_System.transitionTimer - g_FramesPerUpdate);
}

bool StopAfterInterpreters() {
    return g_AbortEvents || g_System.titleReentry || g_System.sceneState == SCENE_EXIT;
}
}  // namespace

int Scene_ResumeEntry(int list, int entry, const std::string& file, const int settings[3]) {
    // -3, or an entry past the list's own rows, names a sound by file: it takes
    // the next of the ten scratch rows after the list's rows, in turn.
    if (entry != -3 && entry < g_System.fixedSoundCount[list]) return entry;
    if (file.empty()) return -1;
    const int slot = ((g_System.addedSoundCount[list] % 10) + 10) % 10;
    const int row = g_System.fixedSoundCount[list] + slot;
    const int type = list + 1;
    g_SystemDB.DB_WriteString(type, row, 0, file);
    for (int i = 0; i < 3; ++i) g_SystemDB.DB_WriteInt(type, row, i + 1, settings[i]);
    g_SoundManager.LoadFromFile(list, row);
    g_System.addedSoundCount[list] = (slot + 1) % 10;
    return row;
}

void Scene_ResumeSavedMusic() {
    const int bgm = g_Screen.savedBgmEntry;
    const int bgs = g_Screen.savedBgsEntry;
    g_Screen.savedBgmEntry = g_Screen.savedBgsEntry = -100;
    const int bgmEntry = Scene_ResumeEntry(0, bgm, g_Screen.savedBgmFile, g_Screen.savedBgmSettings);
    const int bgsEntry = Scene_ResumeEntry(1, bgs, g_Screen.savedBgsFile, g_Screen.savedBgsSettings);
    g_SoundManager.Play(0, bgmEntry, 20);
    g_SoundManager.Play(1, bgsEntry, 20);
}

int Scene_TileUnit(int tileSize) { return tileSize == 48 ? 4 : std::max(1, tileSize / 8); }

int Scene_CameraFor(int half, int tileSize, int screenSize, int centre, int mapTiles, bool loops) {
    const long long pos = (2LL * half + 2) * tileSize - 2LL * (screenSize + 2LL * centre);
    if (loops) return static_cast<int>(std::clamp<long long>(pos, INT32_MIN, INT32_MAX));
    const long long limit = (static_cast<long long>(mapTiles) * tileSize - screenSize) * 4;
    if (limit < 0) return 0;
    return static_cast<int>(std::clamp<long long>(pos, 0, limit));
}

Game_Scene::Game_Scene() : tileUnit(Scene_TileUnit(g_TileSize)) {
    sceneTable[0] = nullptr;
    sceneTable[1] = &Game_Scene::RunScene;
    Reset();
}

Game_Scene::~Game_Scene() { choiceWindow.ReleaseImages(); }

void Game_Scene::Reset() {}

void Game_Scene::Setup() {
    messageWindow.LoadCursorImage();
    choiceWindow.LoadSkin();
}

void Game_Scene::RunSceneState(int state) {
    if (state == SCENE_RUNNING) (this->*sceneTable[1])();
}

void Game_Scene::RunScene() { RunFrameLoop(); }

void Game_Scene::RunFrameLoop() {
    pacer.Start(g_FramesPerUpdate, kKitClock);
    Reset();
    KitSys_ProcessMessage();
    g_Input.hatTrusted = 1;
    KitSys_ProcessMessage();
    KitPadState pad;
    KitInput_GetPadDirectState(KIT_PAD1, &pad);
    if (pad.pov[0] != -1) g_Input.hatTrusted = 0;

    for (;;) {
        if (KitSys_ProcessMessage() == -1) return;
        bool quit = false;
        drawThisTurn = pacer.Pace(g_Screen.frameSkipFactor, g_Screen.programFps, g_System.frameWaitCarry,
                                  kKitClock, quit);
        if (quit) return;
        if (pacer.drewLastTurn) KitScreen_Flip();
        Input_Poll();
        if (g_ReplayPlayback && g_ReplayStop) {
            g_ReplayPlayback = 0;
            g_ReplayStop = 0;
            g_System.sceneState = SCENE_RESTART;
            messageWindow.Close();
            choiceWindow.Close();
            return;
        }
        for (int i = 4; i > 0; --i) g_System.frameStamps[i] = g_System.frameStamps[i - 1];
        g_System.frameStamps[0] = KitTime_GetMicroseconds();
        UpdateFrame();
        if (g_System.sceneState == SCENE_EXIT) return;
        Shell_HandleSystemKeys();
        Shell_CountFrames(true);
        if (g_System.sceneState != SCENE_RUNNING) {
            messageWindow.Close();
            choiceWindow.Close();
            g_SoundManager.StopSE(0);
            g_SoundManager.ReleaseUnused(1);
            return;
        }
        pacer.frameTimeMs = pacer.normalFrameMs;
        if (g_ReplayPlayback) {
            if (g_Input.rawButtons[BUTTON_CONFIRM]) pacer.frameTimeMs = g_Input.rawButtons[BUTTON_SUB] ? 1 : 5;
            if (g_Input.rawButtons[BUTTON_CANCEL]) g_ReplayStop = 1;
        }
    }
}

// The steps both update orders share after the hero's update: a requested
// transfer, the windows, pictures, sound fades, transitions and the tone.
void Game_Scene::UpdateAfterInterpreters() {
    if (g_System.transferRequested) {
        Trace("transfer");
        ApplyMapTransfer();
    }
    Trace("choice window");
    choiceWindow.Update();
    Trace("message window");
    messageWindow.Update();
    Trace("pictures");
    Picture_UpdateAll();
    Trace("sound fades");
    g_SoundManager.UpdateFade();
    Trace("transition timers");
    UpdateTransitionTimers();
    Trace("tone");
    g_Screen.UpdateTone();
}

void Game_Scene::UpdateFrame() {
    if (g_Map.mapId == -1) {
        Trace("start map");
        ApplyMapTransfer();
        if (g_System.sceneState == SCENE_EXIT) return;
    }
    if (g_System.titleReentry) {
        Trace("rebuild");
        g_System.textEntryActive = 0;
        g_Screen.textEntryState = -1;
        choiceWindow.Close();
        Graphic_ClearCache();
        Reset();
        choiceWindow.LoadSkin();
        messageWindow.Close();
        messageWindow.LoadCursorImage();
        g_System.titleReentry = 0;
        g_AbortEvents = 0;
        Scene_ResumeSavedMusic();
        if (g_CommonEvents.empty()) CommonEvent_ResizeList(1);
        CommonEvent_LoadFile("BasicData/CommonEvent.dat");
        Interp_PrelinkCommonEvents();
        g_Screen.interpreter.Reset();
        g_Map.Update();
    }
    g_Screen.frameCount = (g_Screen.frameCount + 1) % 10000000;
    if (g_System.tilesChanged) g_System.tilesChanged = 0;

    if (g_GameData.Value(VAL_DATA_VERSION) > 230) {
        Trace("map");
        g_Map.Update();
        Trace("hero motion");
        g_Player.Update(0, 1);
        Trace("panorama and fog");
        Trace("transfer poll");
        Net_PollRequest();
        Trace("main interpreter");
        g_Screen.interpreter.RunFrame();
        RunParallelCommonEvents();
        if (StopAfterInterpreters()) return;
        Trace("hero input");
        g_Player.Update(1, 0);
        UpdateAfterInterpreters();
    } else {
        Trace("map");
        g_Map.Update();
        Trace("main interpreter");
        g_Screen.interpreter.RunFrame();
        RunParallelCommonEvents();
        if (StopAfterInterpreters()) return;
        Trace("hero");
        g_Player.Update(1, 1);
        UpdateAfterInterpreters();
        Trace("panorama and fog");
        Trace("transfer poll");
        Net_PollRequest();
    }
    Trace("save flush");
    Save_FlushPending();
    g_System.frameStamps[0] = KitTime_GetMicroseconds() - g_System.frameStamps[0];

    pacer.drewLastTurn = false;
    if (!drawThisTurn || g_System.transitionPrepared) return;
    pacer.drewLastTurn = true;
    Trace("draw");
    const int64_t drawStart = KitTime_GetMicroseconds();
    pacer.OnDrawn();
    DrawFrame();
    g_System.spritesChanged = 0;
    g_System.drawDuration = KitTime_GetMicroseconds() - drawStart;
}

void Game_Scene::DrawFrame() {
    // Nothing of the map scene can be drawn yet: the frame shows the cleared screen.
    Surface& s = Plat_BackBuffer();
    std::fill(s.pixels.begin(), s.pixels.end(), 0xFF000000u);
}

void Game_Scene::ApplyMapTransfer() {
    g_System.transferRequested = 0;
    const bool newMap = g_Map.mapId != g_System.transferMap;
    if (newMap) {
        g_SoundManager.ReleaseUnused(0);
        g_Map.Setup(g_System.transferMap);
        if (g_System.sceneState == SCENE_EXIT) return;
        g_Map.StartMapAudio();
    }
    g_Player.MoveTo(g_System.transferX, g_System.transferY, true);
    const int w = g_ScreenWidth / g_ScreenScale;
    const int h = g_ScreenHeight / g_ScreenScale;
    g_Map.displayX = Scene_CameraFor(g_System.transferX, g_TileSize, w, g_Screen.heroCenterX, g_Map.GetWidth(),
                                     g_Map.loopHorizontal);
    g_Map.displayY = Scene_CameraFor(g_System.transferY, g_TileSize, h, g_Screen.heroCenterY, g_Map.GetHeight(),
                                     g_Map.loopVertical);
    g_Player.ResetMotion();
    g_NeedRefresh = 1;
    g_Map.Update();
    if (newMap) {
        Graphic_ClearCache();
        Reset();
    }
    g_Player.ResetFollowers();
}
