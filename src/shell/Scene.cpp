#include "shell/Scene.h"

#include <algorithm>

#include "gamedata/CommonEventData.h"
#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "gamedata/GameData.h"
#include "interpreter/GameInterpreter.h"
#include "shell/DebugWindow.h"
#include "map/GameEvent.h"
#include "map/GameMap.h"
#include "map/MapParallel.h"
#include "net/HttpTransfer.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/ScreenMask.h"
#include "picture/ScreenTransition.h"
#include "platform/KitInput.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/PlayersFiles.h"
#include "platform/SafeFile.h"
#include "platform/graphics/KitDraw.h"
#include "shell/TextEntryDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "save/SaveManager.h"
#include "shell/FrameCounter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/Replay.h"
#include "shell/StatusLine.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"
#include "sound/MidiBridge.h"
#include "sound/SoundManager.h"

std::vector<std::string>* g_SceneTrace = nullptr;
std::vector<std::string>* g_SceneDrawTrace = nullptr;

namespace {
void Trace(const char* step) {
    if (g_SceneTrace) g_SceneTrace->push_back(step);
}

void DrawTrace(const std::string& step) {
    if (g_SceneDrawTrace) g_SceneDrawTrace->push_back(step);
}

// The draw brightness the screen tone gives (left alone when every channel is
// above 0); the three values go to `out` when given.
void ApplyToneBrightness(int out[3] = nullptr) { g_Screen.ApplyTone(false, false, out); }

// What the draw order needs of one character.
DrawRowChar DrawRowOf(const Game_Character& c) {
    DrawRowChar d;
    d.baseY = c.GetScreenBaseY();
    d.above = c.alwaysOnTop != 0;
    d.cellHeight = c.cellHeight > 0 ? c.cellHeight : g_TileSize;
    return d;
}

bool SpinPumping(int64_t us) {
    // On the virtual clock the spin takes no time and no message can arrive
    // during it: a pump here would only add its own millisecond to the turn.
    if (Plat_IsVirtualClock()) {
        KitTime_SpinUntilUs(us);
        return true;
    }
    while (KitTime_GetMicroseconds() <= us) {
        if (KitSys_ProcessMessage() == -1) return false;
    }
    return true;
}

// On the virtual clock the pacer's waits are left out as well: every shown
// frame takes the clock on to the next step of the frame rate (the headless
// kit's grid), so a wait could only push a frame past its step.
const PacerClock kKitClock{KitTime_GetMilliseconds, KitTime_GetMicroseconds,
                           [](int ms) {
                               if (!Plat_IsVirtualClock()) KitTime_Wait(ms);
                           },
                           SpinPumping};

// The map's parallel common events: their interpreters run once a frame.
void RunParallelCommonEvents() {
    Trace("parallel common events");
    Map_RunParallelCommonEvents();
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
    g_SoundManager.LoadFromFile(list, row, file);
    const auto& cache = g_SoundNameCache[0];
    const auto found = cache.find(g_DataDirName + file);
    g_SoundManager.entryHandles[static_cast<size_t>(list)][row] = found == cache.end() ? 0 : found->second;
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

Game_Scene::~Game_Scene() {
    choiceWindow.ReleaseImages();
    // The hero and the followers outlive the scene: they must not keep links to
    // its sprites. (Map events may be gone already; their links go with them.)
    auto unlink = [](Game_CharacterSprite& s) {
        if (s.owner && s.owner->sprite == &s) s.owner->sprite = nullptr;
    };
    unlink(heroSprite);
    for (Game_CharacterSprite& s : followerSprites) unlink(s);
    if (g_TileMap == &tileMap) g_TileMap = nullptr;
    if (g_PanoramaLayer == &panorama) g_PanoramaLayer = nullptr;
    if (g_FogLayer == &fog) g_FogLayer = nullptr;
}

void Game_Scene::Reset() {
    heroSprite = Game_CharacterSprite(&g_Player);
    g_Player.sprite = &heroSprite;  // the temporary it was built in is gone
    followerSprites.clear();
    followerSprites.reserve(g_Player.followers.size());
    for (Game_Character& f : g_Player.followers) followerSprites.emplace_back(&f);
    // Reserved first: each sprite's owner points back at it.
    eventSprites.clear();
    eventSprites.reserve(g_Map.events.size());
    for (Game_Event& e : g_Map.events) eventSprites.emplace_back(&e);
    tileMap = Game_TileMap();
    panorama.ResetState();
    fog.ResetState();
    g_PanoramaLayer = &panorama;
    g_FogLayer = &fog;
}

void Game_Scene::Setup() {
    messageWindow.LoadCursorImage();
    choiceWindow.LoadSkin();
    KitMask_CreateScreen();
    KitMask_SetEnabled(0);
}

void Game_Scene::RunSceneState(int state) {
    if (state == SCENE_RUNNING) (this->*sceneTable[1])();
}

void Game_Scene::RunScene() { RunFrameLoop(); }

void Scene_EndFrameFiles() {
    // The notes of the player's own files (log lines, a screenshot) go to
    // the record at most every few seconds, however many there were.
    PlayersFiles_Flush();
    // A write replaced its file at once but did not wait on the disk: the
    // frame's files reach it together, so a loop of writes pays the disk
    // once a frame, not once a write.
    SafeFile_SyncWritten();
}

void Game_Scene::RunFrameLoop() {
    pacer.Start(g_FramesPerUpdate, kKitClock);
    Headless_SetFrameRate(60 / std::max(1, g_FramesPerUpdate));  // the headless frames' grid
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
        Scene_EndFrameFiles();
        if (g_System.sceneState != SCENE_RUNNING) {
            messageWindow.Close();
            choiceWindow.Close();
            Midi_Stop();
            g_SoundManager.StopSE(0);
            g_SoundManager.ReleaseUnused(true);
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
    Transition_UpdateTimers(g_FramesPerUpdate);
    if (KitWindow_IsActive()) {
        Trace("mouse confinement");
        g_System.ClipMouse(-1);
    }
    Trace("tone");
    g_Screen.UpdateTone();
}

void Game_Scene::RebuildAfterReentry() {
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
    // The run that loaded a game has returned by now.
    Save_ReleaseRetiredInterpreter();
    Scene_ResumeSavedMusic();
    if (g_CommonEvents.empty()) CommonEvent_ResizeList(1);
    CommonEvent_LoadFile("BasicData/CommonEvent.dat");
    Interp_PrelinkCommonEvents();
    if (g_System.reloadLayers) {
        g_System.reloadLayers = 0;
        g_Map.ReloadLayers(g_Map.mapId);
    }
    g_Screen.interpreter.Reset();
    // The events choose their pages under the loaded variables but keep
    // the graphics and movement settings the save restored.
    g_AfterLoadUpdate = 1;
    g_Map.Update();
    g_AfterLoadUpdate = 0;
}

// A load stops its frame before the draw and the next frame rebuilds the
// scene. A game that loads again in that frame (an autorun that loads with no
// guard) would then never show a frame, nor reach the frame-counted input and
// quit of a headless run. So a load that follows a load with no drawn frame
// between them rebuilds the scene at once and draws it: every load is followed
// by a drawn frame (with the transition the load started), and the window,
// the system keys and the message pump answer as in any game.
void Game_Scene::FinishStoppedFrame() {
    if (!g_System.titleReentry || g_System.sceneState != SCENE_RUNNING) return;
    if (loadsSinceDraw_++ == 0) return;
    RebuildAfterReentry();
    tileMap.originX = g_Map.displayX / 4;
    tileMap.originY = g_Map.displayY / 4;
    DrawTurn();
}

void Game_Scene::DrawTurn() {
    pacer.drewLastTurn = true;
    loadsSinceDraw_ = 0;
    Trace("draw");
    const int64_t drawStart = KitTime_GetMicroseconds();
    pacer.OnDrawn();
    DrawScreen();
    g_System.drawDuration = KitTime_GetMicroseconds() - drawStart;
}

void Game_Scene::UpdateFrame() {
    if (g_Map.mapId == -1) {
        Trace("start map");
        ApplyMapTransfer();
        if (g_System.sceneState == SCENE_EXIT) return;
    }
    if (g_System.titleReentry) RebuildAfterReentry();
    // The test-play reload drew its notice straight to the screen; once the
    // game is rebuilt the screen is cleared and shown empty.
    if (g_System.clearAfterReload) {
        KitScreen_ClearDrawTarget();
        KitScreen_Flip();
        g_System.clearAfterReload = 0;
    }
    g_Screen.frameCount = (g_Screen.frameCount + 1) % 10000000;
    if (g_System.tilesChanged) {
        g_System.tilesChanged = 0;
        tileMap.BuildTileFlags();
    }

    if (g_GameData.Value(VAL_DATA_VERSION) > 230) {
        Trace("map");
        g_Map.Update();
        Trace("hero motion");
        g_Player.Update(0, 1);
        Trace("panorama and fog");
        panorama.ScrollPanorama();
        fog.ScrollFog();
        Trace("transfer poll");
        Net_PollRequest();
        Trace("main interpreter");
        g_Screen.interpreter.RunFrame();
        RunParallelCommonEvents();
        if (StopAfterInterpreters()) return FinishStoppedFrame();
        Trace("hero input");
        g_Player.Update(1, 0);
        UpdateAfterInterpreters();
    } else {
        Trace("map");
        g_Map.Update();
        Trace("main interpreter");
        g_Screen.interpreter.RunFrame();
        RunParallelCommonEvents();
        if (StopAfterInterpreters()) return FinishStoppedFrame();
        Trace("hero");
        g_Player.Update(1, 1);
        UpdateAfterInterpreters();
        Trace("panorama and fog");
        panorama.ScrollPanorama();
        fog.ScrollFog();
        Trace("transfer poll");
        Net_PollRequest();
    }
    Trace("save flush");
    Save_FlushPending();
    g_System.frameStamps[0] = KitTime_GetMicroseconds() - g_System.frameStamps[0];
    tileMap.originX = g_Map.displayX / 4;
    tileMap.originY = g_Map.displayY / 4;
    // Graphics named by strings changed: every event sprite reloads now.
    if (g_SpriteReloadAll || g_System.spritesChanged)
        for (Game_CharacterSprite& sprite : eventSprites) sprite.LoadGraphic();

    pacer.drewLastTurn = false;
    if (drawThisTurn && !g_System.transitionPrepared) DrawTurn();
    g_SpriteReloadAll = 0;
}

void Game_Scene::DrawScreen() {
    g_Screen.ApplyFilters(0);
    KitScreen_ClearDrawTarget();
    KitDraw_SetSampleMode(0);
    // The mask use the last frame left behind covers nothing of this one.
    if (Mask_IsOn()) KitMask_SetEnabled(0);
    if (g_System.transferTransition) {
        // The first phase of a two-phase transition: the old screen fades out
        // over the cleared screen.
        DrawTrace("transition");
        g_System.DrawTransition();
    } else {
        ApplyToneBrightness();
        if (g_Screen.drawScene) {
            DrawFrame();
        } else if (g_System.stillScreen >= 0) {
            KitDraw_SetBlendMode(0, 255);
            KitDraw_Graph(0, 0, g_System.stillScreen, 0);
        }
        g_Screen.ApplyTone(true, false);
        KitDraw_SetBright(255, 255, 255);
        KitDraw_SetSampleMode(g_PictureSampleMode);
        KitDraw_Box(0, 0, 1, 1, 0, 1);  // closes the additive pass
        KitDraw_SetBlendMode(0, 255);

        DrawTrace("filters 1");
        g_Screen.ApplyFilters(1);
        // The map capture is taken once the map is drawn (again when asked).
        if (g_Screen.CaptureScreen(1) == 1) Picture_ReloadImageFile("<MAP_SCREENSHOT>");
        DrawTrace("pictures 0");
        Picture_DrawClass(0);
        KitDraw_SetBright(255, 255, 255);
        DrawTrace("message window");
        messageWindow.Draw();
        DrawTrace("choice window");
        choiceWindow.Draw();
        DrawTrace("pictures 1");
        Picture_DrawClass(1);
        KitDraw_SetSampleMode(0);
        // Flash and transition cover the whole screen, whatever mask the last
        // picture asked for.
        if (Mask_IsOn()) KitMask_SetEnabled(0);

        if (g_Screen.flashFramesLeft > 0) DrawTrace("flash");
        g_Screen.DrawFlash();
        if (g_System.transitionRunning) DrawTrace("transition");
        g_System.DrawTransition();
        DrawTrace("text entry");
        Input_DrawTextEntries();
    }
    Debug_DrawStatus();
    DrawTrace("filters 2");
    g_Screen.ApplyFilters(2);
    if (g_DebugTextChanged) DebugWin_Refresh();
    KitDraw_SetBlendMode(0, 255);
    KitDraw_SetBright(255, 255, 255);
    g_System.spritesChanged = 0;
}

void Game_Scene::DrawTileLayers(int pass, int row) {
    DrawTrace(pass == 1 ? "tiles 1 row " + std::to_string(row) : "tiles " + std::to_string(pass));
    tileMap.DrawLayers(static_cast<uint8_t>(pass), row);
}

void Game_Scene::BuildDrawRows() {
    DrawRowsInput in;
    in.tileSize = g_TileSize;
    in.tileUnit = tileUnit;
    in.screenHeight = g_ScreenHeight / std::max(1, g_ScreenScale);
    in.mapHeight = g_Map.GetHeight();
    in.loopsVertically = g_Map.loopVertical != 0;
    in.zoomPercent = g_Map.zoomPercent;
    in.firstRow = &g_System.tileView[1];
    in.events.reserve(g_Map.events.size());
    for (const Game_Event& e : g_Map.events) in.events.push_back(DrawRowOf(e));
    for (const Game_Character& f : g_Player.followers) in.followers.push_back(DrawRowOf(f));
    in.hero = DrawRowOf(g_Player);
    drawRows.Build(in);
}

void Game_Scene::DrawDrawItem(int id) {
    if (id >= 0) {
        if (static_cast<size_t>(id) < eventSprites.size()) {
            DrawTrace("event " + std::to_string(id));
            eventSprites[static_cast<size_t>(id)].Draw();
        }
    } else if (id == DRAW_ID_HERO) {
        DrawTrace("hero");
        heroSprite.Draw();
    } else if (id <= DRAW_ID_FOLLOWER0 && id > DRAW_ID_FOLLOWER0 - 5) {
        const int f = DRAW_ID_FOLLOWER0 - id;
        if (static_cast<size_t>(f) < followerSprites.size()) {
            DrawTrace("follower " + std::to_string(f));
            followerSprites[static_cast<size_t>(f)].Draw();
        }
    } else if (id <= -20) {
        DrawTileLayers(1, -1000 - id);
    }
}

void Game_Scene::DrawFrame() {
    ApplyToneBrightness();
    DrawTrace("panorama");
    panorama.DrawPanorama();
    DrawTrace("pictures -2");
    Picture_DrawClass(-2);
    if (g_TileMapMaskOn && g_TileMapMaskOn()) KitMask_SetEnabled(0);
    ApplyToneBrightness();
    if (g_Screen.smoothMap == 1) KitDraw_SetSampleMode(2);
    g_System.tileView[0] = -99999;
    DrawTileLayers(0, -1);
    KitDraw_SetSampleMode(g_PictureSampleMode);
    DrawTrace("pictures -1");
    Picture_DrawClass(-1);
    KitDraw_SetSampleMode(g_Screen.smoothMap == 1 ? 1 : 0);

    ApplyToneBrightness();
    BuildDrawRows();
    int characterBright[3] = {255, 255, 255};
    ApplyToneBrightness(characterBright);
    const int64_t mapPixels = static_cast<int64_t>(std::max(1, g_Map.GetHeight())) * std::max(1, g_TileSize);
    int64_t y0 = (g_Map.displayY / 4) % mapPixels;
    if (y0 < 0) y0 += mapPixels;
    for (;;) {
        KitDraw_SetBright(characterBright[0], characterBright[1], characterBright[2]);
        const int id = drawRows.Next(static_cast<int>(y0));
        if (id == DRAW_ID_END) break;
        DrawDrawItem(id);
    }
    DrawTileLayers(2, -1);
    DrawTrace("fog");
    fog.DrawFog();
}

void Game_Scene::ApplyMapTransfer() {
    g_System.transferRequested = 0;
    const bool newMap = g_Map.mapId != g_System.transferMap;
    if (newMap) {
        g_SoundManager.ReleaseUnused(false);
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
