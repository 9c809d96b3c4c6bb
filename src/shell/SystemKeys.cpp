#include "shell/SystemKeys.h"

#include <filesystem>

#include "catalog/MessageCatalog.h"
#include "data/TextUtil.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/GameData.h"
#include "map/GameMap.h"
#include "net/HttpTransfer.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/GraphicLoad.h"
#include "picture/ScreenMask.h"
#include "platform/KitSys.h"
#include "platform/PlatOs.h"
#include "platform/font/KitFont.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/GameIni.h"
#include "shell/DebugPages.h"
#include "shell/DebugWindow.h"
#include "shell/PictureInspector.h"
#include "interpreter/GameInterpreter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/Scene.h"
#include "shell/ShellGlobals.h"
#include "text/EncodedText.h"
#include "text/FontCache.h"

int g_TitleReturnKind = 0;
int g_WinKeyRecovery = 0;
int g_WindowMaximized = 0;

namespace {
// The scene whose windows the reloads refresh (none before start-up builds it).
Game_Scene* g_ReloadScene = nullptr;

constexpr int kBlendNone = 0;
constexpr int kBlendAlpha = 1;
constexpr int kStyleFramed = 7;
constexpr int kStyleBorderless = 2;
constexpr int kIcon = 100;

// Basic-settings switches of the keys.
constexpr int OPT_ALLOW_F4 = 22, OPT_ALLOW_F5 = 23, OPT_ALLOW_F8 = 24, OPT_ALLOW_F11 = 25, OPT_ALLOW_F12 = 26;

bool Option(int index) { return g_GameData.Option(index) != 0; }

void ShowCursorAsScreenSays() { KitWindow_SetMouseVisible(g_Screen.showMouseCursor ? 1 : 0); }

// A window whose top went above the desktop is moved back onto it.
void KeepTopOnDesktop() {
    PlatRect r;
    if (Plat_GetWindowRect(r) && r.y < 0) KitWindow_SetPosition(r.x, 0);
}

// The framed window at scale n (set just above n first, so the kit resizes
// even when n is the present scale).
void FramedWindowAt(double n) {
    KitWindow_SetStyleMode(kStyleFramed);
    KitWindow_SetScale(n + 0.001, -1);
    KitWindow_SetScale(n, -1);
    KitWindow_SetIcon(kIcon);
}

void StepWindowSize() {
    if (g_WindowModeFlag != 1) {
        KitWindow_SetScale(1.0, -1);
        KeepTopOnDesktop();
    } else {
        int deskW = 0, deskH = 0;
        Plat_FullScreenClientSize(&deskW, &deskH);
        const int n = static_cast<int>(KitWindow_GetScale() + 0.01);
        if (g_WindowMaximized == 1) {
            Plat_RestoreWindow();
            g_WindowMaximized = 0;
            FramedWindowAt(1.0);
            KeepTopOnDesktop();
        } else if (g_ScreenWidth * (n + 1.01) > deskW || g_ScreenHeight * (n + 1.01) > deskH) {
            KitWindow_SetStyleMode(kStyleBorderless);
            Plat_MaximizeWindow();
            g_WindowMaximized = 1;
        } else {
            Plat_RestoreWindow();
            g_WindowMaximized = 0;
            FramedWindowAt(n + 1.0);
            KeepTopOnDesktop();
        }
        ShowCursorAsScreenSays();
    }
    Shell_ClipMouse(-1);
}

void CycleFrameSkip() {
    const int mode = (g_Screen.frameSkip + 1) % 3;
    g_Screen.frameSkip = mode;
    g_FrameSkipSetting = mode;
    g_Screen.frameSkipFactor = Screen_FrameSkipFactor(mode);
}

void SwitchScreenMode() {
    if (g_WindowModeFlag <= 0) {
        ChangeWindowMode(1);
        KitScreen_SetDrawTarget(-2);
        Shell_ReloadGraphics();
        ShowCursorAsScreenSays();
        FramedWindowAt(1.0);
    } else if (g_WindowMaximized == 1) {
        Plat_RestoreWindow();
        g_WindowMaximized = 0;
        FramedWindowAt(1.0);
    } else {
        // A borderless maximised window serves as full screen.
        KitWindow_SetStyleMode(kStyleBorderless);
        Plat_MaximizeWindow();
        g_WindowMaximized = 1;
    }
    g_WindowModeFlag = 1;
}

// Test play: the game data is read again while a notice says which files.
void ReloadGameData() {
    KitScreen_SetDrawTarget(-2);
    KitDraw_SetBlendMode(kBlendAlpha, 180);
    KitFont_SetDefaultSize(10);
    KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight, KitDraw_MakeColor(0, 0, 0), 1);
    KitDraw_SetBlendMode(kBlendNone, 255);
    const struct {
        int y;
        const char* text;
    } lines[] = {
        {150, Msg_Translate("【注意】テストプレイ時はShiftを押しながらF11で全画面化になります（【非テストプレイ時】ならF11だけで全画面化です！）")},
        {168, Msg_Translate("・マップファイル")},
        {186, Msg_Translate("・タイルセット設定")},
        {204, Msg_Translate("・ユーザデータベース・システムデータベース")},
        {222, Msg_Translate("・コモンイベント")},
        {249, Msg_Translate("以上のファイルを最新版に更新しています。")},
        {294, Msg_Translate("※可変データベースは更新されませんのでご注意下さい。")},
    };
    for (const auto& line : lines)
        KitString_DrawFormatted(50, line.y, KitDraw_MakeColor(200, 200, 255), "%s", line.text);
    KitScreen_Flip();
    // The common events are read over the old ones, which stay as they are
    // when the file cannot be read: its box is shown and the game plays on.
    Map_ReloadGameData();
    g_System.titleReentry = 1;
    g_System.clearAfterReload = 1;
    KitFont_SetDefaultSize(g_Screen.defaultFontSize);
}

void SoftReset() {
    g_TitleReturnKind = 1;
    KitScreen_SetDrawTarget(-2);
    KitDraw_Box(0, 0, g_ScreenWidth, g_ScreenHeight, KitDraw_MakeColor(0, 0, 0), 1);
    KitScreen_Flip();
    Net_AbortRequest();
    Graphic_ClearCache();
    Game_FontCache::Flush();
    g_Pictures.Clear(true);
    Text_LoadIcons();
    g_System.sceneState = SCENE_RESTART;
    g_System.titleReentry = 1;
}

void RecoverFromWindowsKey(const Game_Input& in) {
    if (g_WinKeyRecovery == 1 && KitWindow_IsActive() && g_WindowModeFlag == 0) {
        KitWindow_SetScale(1.0, -1);
        Shell_ReloadGraphics();
        ShowCursorAsScreenSays();
        g_WinKeyRecovery = 0;
    }
    if (in.winKeyPressed) g_WinKeyRecovery = 1;
}

bool ScreenShotAsked(const Game_Input& in) {
    if (!KitWindow_IsActive() || !g_ScreenShotFlag || !Option(27)) return false;
    return in.sysKeyDown || (Plat_IsPrintScreenDown() && in.keyEnabled[KEY_PRINTSCREEN]);
}

// Both reloads share their steps; mode 0 re-creates into the old handles,
// mode 1 loads anew.
void ReloadImages(int mode) {
    if (!g_BaseDir.empty()) {
        std::error_code ec;
        std::filesystem::current_path(g_BaseDir, ec);
    }
    if (g_ReloadScene) {
        g_ReloadScene->choiceWindow.LoadSkin();
        g_ReloadScene->messageWindow.LoadCursorImage();
    }
    Graphic_ReloadCache(mode);
    Text_LoadIcons();
    Picture_ReloadAll(mode);
    Mask_Rebuild();
    // Our kit keeps its images through a loss: screens that survived keep what
    // they hold (a frozen screen stays frozen on its picture).
    int w = 0, h = 0;
    if (KitGraph_GetSize(g_System.transitionScreen, &w, &h) != 0 || KitGraph_GetSize(g_System.stillScreen, &w, &h) != 0)
        g_System.CreateTransitionScreens();
    g_System.LoadTransitionImage(-2, 0, false);
    g_System.tilesChanged = 1;
}
}  // namespace

int Shell_WindowHook(int, int message, intptr_t wparam, intptr_t) {
    if (message == KIT_WM_SYSCOMMAND) {
        if (wparam == KIT_SC_RESTORE) g_WindowMaximized = 0;
        else if (wparam == KIT_SC_MAXIMIZE) g_WindowMaximized = 1;
    }
    return 0;
}

void Shell_SetReloadScene(Game_Scene* scene) { g_ReloadScene = scene; }

void Shell_SetupReloadScene() {
    if (g_ReloadScene) g_ReloadScene->Setup();
}

void Shell_RestoreGraphics() { ReloadImages(0); }
void Shell_ReloadGraphics() { ReloadImages(1); }

void Shell_ClipMouse(int mode) { g_System.ClipMouse(mode); }

void Shell_CopyTextToClipboard() {
    if (g_SelectedTextToClipBoardF2 < 1 || g_ClipBoardUse < 1) return;
    const int choice = g_System.lastChoiceIndex;
    std::string text;
    bool found = false;
    if (choice >= 0 && choice <= 9) {
        text = g_System.ChoiceText(choice);
        found = true;
    } else {
        // The topmost string picture under the mouse that showed at all.
        const auto& list = g_Pictures.pictures;
        for (auto it = list.rbegin(); it != list.rend() && !found; ++it) {
            if (!it->isText || it->drawnOpacity < 1) continue;
            if (!Debug_PictureUnderPoint(*it, g_Input.mouseX, g_Input.mouseY)) continue;
            text = it->text.sourceText;
            found = true;
        }
    }
    if (!found) return;
    Text_CopyToClipboard(Text_StripCodes(Text_StripCodes(text)));
}

namespace {
bool g_UnderABox = false;
bool g_ReloadAfterTheBox = false;
}  // namespace

void Shell_HandleSystemKeysUnderABox() {
    g_UnderABox = true;
    Shell_HandleSystemKeys();
    g_UnderABox = false;
}

void Shell_HandleSystemKeys() {
    const Game_Input& in = g_Input;
    if (g_ReloadAfterTheBox && !g_UnderABox) {
        g_ReloadAfterTheBox = false;
        ReloadGameData();
    }
    if (in.fnPressed[FN_F2] && g_SelectedTextToClipBoardF2 == 1) Shell_CopyTextToClipboard();
    if (in.fnPressed[FN_F3] && g_TestPlay) {
        if (g_DebugWindowOpen) DebugWin_Destroy();
        else DebugWin_Create();
    }
    if (in.fnPressed[FN_F4] && Option(OPT_ALLOW_F4)) StepWindowSize();
    if (in.fnPressed[FN_F5] && Option(OPT_ALLOW_F5)) CycleFrameSkip();
    if (in.fnPressed[FN_F8] && Option(OPT_ALLOW_F8)) g_System.statusMode = (g_System.statusMode + 1) % 2;
    if (in.fnPressed[FN_F7] && g_TestPlay) Debug_DrawPictureInspector();
    if (in.fnPressed[FN_F9] && g_System.mouseLockAllowed) {
        Shell_ClipMouse(1 - g_System.mouseLock);
        g_System.statusMode = -10;
    }
    if (in.fnPressed[FN_F9] && g_TestPlay) Debug_DrawVariableList(true);
    if (in.fnPressed[FN_F11]) {
        if (!g_TestPlay) {
            if (Option(OPT_ALLOW_F11)) SwitchScreenMode();
        } else if (in.shiftDown) {
            SwitchScreenMode();
        } else if (g_UnderABox) {
            g_ReloadAfterTheBox = true;
        } else {
            ReloadGameData();
        }
    }
    if (in.fnPressed[FN_F12] && g_F12Reset && Option(OPT_ALLOW_F12)) SoftReset();
    RecoverFromWindowsKey(in);
    if (ScreenShotAsked(in)) Shell_TakeScreenShot();
}

bool Shell_LookBetweenCommands() {
    if (!KitSys_LookBetweenCommands()) return false;
    // The command that ran is whole (a save is written and renamed into
    // place); the rest of the frame is left, and the game ends as when its
    // window is closed between two frames.
    g_System.sceneState = SCENE_EXIT;
    return true;
}
