/*
 * Tests of the player's system keys on a headless 640 x 480 window. They cover F12 reset,
 * screenshots, F4 window sizes, Alt+F4, F5 frame skip, F8/F9, F11 mode switches, F2 clipboard
 * copy, device loss and the Windows key. Press feeds a key through the same steps as the frame
 * loop: push to the kit, Input_Poll, Shell_HandleSystemKeys. It then releases the key and polls
 * again, so the next Press is a new press. SetUp turns on every player switch and options 22 to
 * 27, so each test can turn off only the one switch it checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ShellTestSupport.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "picture/ScreenMask.h"
#include "platform/BackBuffer.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitMask.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/PlatOs.h"
#include "platform/PlatTestSupport.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ServiceLinks.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"
#include "text/EncodedText.h"

namespace {
// These are DirectInput scan codes for the function keys, as the shell's key handling receives
// them.
constexpr int DIK_F2 = 60, DIK_F4 = 62, DIK_F5 = 63, DIK_F8 = 66, DIK_F9 = 67, DIK_F11 = 87, DIK_F12 = 88;

// A 640 x 480 game in a window on the headless kit, every key allowed.
class SystemKeys : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartHeadless640(env, dir));
        KitWindow_SetHookProc(Shell_WindowHook);
        g_TestPlay = 0;
        g_BaseDir.clear();
        g_WindowModeFlag = 1, g_WindowMaximized = 0, g_F12Reset = 1, g_ScreenShotFlag = 1;
        g_GameData.SetDefaults();
        // Options 22 to 27 are all set to 1, so each test switches off only the option it is
        // about.
        for (int i = 22; i <= 27; ++i) g_GameData.Option(i) = 1;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        // A fresh screen state takes the player's frame-skip setting, which
        // other tests of this program change (F5, Game.ini).
        g_FrameSkipSetting = 0;
        g_Screen = Game_Screen();
        g_Input = Game_Input();
        g_TitleReturnKind = 0;
    }
    void TearDown() override {
        g_System = Game_System();
        g_SelectedTextToClipBoardF2 = 0;
        g_FrameSkipSetting = 0;
    }
    // One new press of a key (with another held, when given) as the frame loop sees it.
    static void Press(int dik, int held = -1) {
        // The held key goes down first, so a modifier is already down when the main key arrives.
        if (held >= 0) Headless_PushKey(held, true);
        Headless_PushKey(dik, true);
        Input_Poll();
        Shell_HandleSystemKeys();
        Headless_PushKey(dik, false);
        if (held >= 0) Headless_PushKey(held, false);
        // Polling after the release clears the key's down state, so the next call counts as a new
        // press.
        Input_Poll();
    }
    static bool TranscriptHas(const std::string& line) {
        const auto& t = Headless_Transcript();
        return std::find(t.begin(), t.end(), line) != t.end();
    }
    TempFolder dir;
    PlatEnv env;
};
}  // namespace

TEST_F(SystemKeys, F12ReturnsToTheTitleOnlyWhenBothSwitchesAllowIt) {
    const struct {
        int f12Reset, option;
        bool resets;
    } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "F12Reset " << c.f12Reset << " option " << c.option);
        g_System.sceneState = SCENE_RUNNING;
        g_System.titleReentry = 0;
        g_TitleReturnKind = 0;
        g_F12Reset = c.f12Reset;
        g_GameData.Option(26) = c.option;
        Press(DIK_F12);
        // The cases check that either switch at 0 blocks the reset. Only the first case sets the
        // scene to restart, sets title re-entry, and marks the return kind as 1.
        EXPECT_EQ(g_System.sceneState, c.resets ? SCENE_RESTART : SCENE_RUNNING);
        EXPECT_EQ(g_System.titleReentry, c.resets ? 1 : 0);
        EXPECT_EQ(g_TitleReturnKind, c.resets ? 1 : 0);
    }
}

// Scroll Lock counts as Print Screen; the PNG of the back buffer lands in the
// write folder and a fresh Enter dismisses the notice.
TEST_F(SystemKeys, ScrollLockWritesTheScreenToThePngInTheWriteFolder) {
    Headless_PushKey(KEY_SCROLL, true);
    Input_Poll();
    // Enter is pushed without a poll, so it reaches the notice's own wait as a new press and
    // closes it inside the handler.
    Headless_PushKey(KEY_ENTER, true);
    Shell_HandleSystemKeys();
    Headless_PushKey(KEY_SCROLL, false);
    Headless_PushKey(KEY_ENTER, false);
    std::vector<std::string> shots;
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
        if (e.path().filename().string().rfind("ScreenShot_", 0) == 0) shots.push_back(e.path().string());
    ASSERT_EQ(shots.size(), 1u);
    const std::string png = ReadWholeFile(shots[0]);
    ASSERT_GT(png.size(), 24u);
    // A PNG file starts with a byte followed by "PNG". The width and height are big-endian words
    // at offsets 16 and 20 in the IHDR chunk that comes next.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto be32 = [&](size_t at) {
        return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
               (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 640);
    EXPECT_EQ(be32(20), 480);
    // Mode -10 asks the status line to write the hint title again once the notice is gone.
    EXPECT_EQ(g_System.statusMode, -10);
    // The notice's green band is shown over the picture.
    const uint32_t inside = Headless_LastFrame().Row(240)[5] & 0xFFFFFF;
    // At pixel (5, 240) the green channel must be above zero, which shows the notice band.
    EXPECT_GT((inside >> 8) & 0xFF, 0u);
}

TEST_F(SystemKeys, NoScreenShotWhenTheSettingIsOff) {
    g_ScreenShotFlag = 0;
    Headless_PushKey(KEY_SCROLL, true);
    Input_Poll();
    Shell_HandleSystemKeys();
    Headless_PushKey(KEY_SCROLL, false);
    // With screenshots off, the write folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Dir()));
}

TEST_F(SystemKeys, ScreenShotNameCarriesTheLocalTime) {
    EXPECT_EQ(Shell_ScreenShotName(2026, 3, 7, 9, 5, 2), "ScreenShot_2026_0307_09_05_02.png");
    // The names of that form are the player's own, whatever the time.
    struct Case {
        const char* name;
        bool shot;
    } cases[] = {
        {"ScreenShot_2026_0307_09_05_02.png", true},   {"ScreenShot_12026_1231_23_59_59.png", true},
        {"ScreenShot_2026_0307_09_05_02.txt", false},  {"ScreenShot__0307_09_05_02.png", false},
        {"ScreenShot_2026_03a7_09_05_02.png", false},  {"ScreenShot_2026_0307_09_05.png", false},
        {"Save/ScreenShot_2026_0307_09_05_02.png", false}, {"screenshot_2026_0307_09_05_02.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Shell_IsScreenShotName(c.name), c.shot) << c.name;
}

// 640 x 480 on the headless desktop's 1920 x 1040 work area.
TEST_F(SystemKeys, F4StepsTheWindowFromOneToTwoToMaximisedAndBack) {
    KitWindow_SetScale(1.0, -1);
    // At scale 2 the window is 1280 x 960, which fits inside the 1040-pixel work height.
    Press(DIK_F4);
    EXPECT_DOUBLE_EQ(KitWindow_GetScale(), 2.0);
    EXPECT_EQ(g_WindowMaximized, 0);
    Press(DIK_F4);
    EXPECT_EQ(g_WindowMaximized, 1);
    EXPECT_TRUE(Plat_IsWindowMaximized());
    // The third press leaves the maximised state and returns to scale 1.
    Press(DIK_F4);
    EXPECT_EQ(g_WindowMaximized, 0);
    EXPECT_FALSE(Plat_IsWindowMaximized());
    EXPECT_DOUBLE_EQ(KitWindow_GetScale(), 1.0);
}

// Alt+F4 closes the window as the desktop's key does: the pump reports quit,
// and the game never sees F4, so the window keeps its size.
TEST_F(SystemKeys, AltF4EndsTheGameAndLeavesTheWindowSize) {
    constexpr int DIK_LALT = 56, DIK_RALT = 184;
    for (int alt : {DIK_LALT, DIK_RALT}) {
        SCOPED_TRACE(alt);
        // Ending and starting the kit again clears the quit that the previous loop pass set, so
        // each Alt key is tested from a live kit.
        ASSERT_EQ(KitSys_End(), 0);
        ASSERT_EQ(KitSys_Init(), 0);
        KitWindow_SetScale(1.0, -1);
        ASSERT_EQ(KitWindow_IsQuitting(), 0);
        Press(DIK_F4, alt);
        EXPECT_DOUBLE_EQ(KitWindow_GetScale(), 1.0);
        EXPECT_EQ(g_WindowMaximized, 0);
        EXPECT_EQ(KitWindow_IsQuitting(), 1);
        // Once the window is quitting, the message pump returns -1.
        EXPECT_EQ(KitSys_ProcessMessage(), -1);
    }
    // The kit lives on for the next test, not quitting.
    ASSERT_EQ(KitSys_End(), 0);
    ASSERT_EQ(KitSys_Init(), 0);
}

TEST_F(SystemKeys, F5CyclesFrameSkipping) {
    const struct {
        int mode;
        float factor;
    } steps[] = {{1, 0.5f}, {2, 0.25f}, {0, 1.0f}};
    for (const auto& s : steps) {
        Press(DIK_F5);
        EXPECT_EQ(g_Screen.frameSkip, s.mode);
        EXPECT_EQ(g_FrameSkipSetting, s.mode);
        EXPECT_FLOAT_EQ(g_Screen.frameSkipFactor, s.factor);
    }
}

TEST_F(SystemKeys, F8AlternatesTheStatusLineAndF9TheMouseLock) {
    Press(DIK_F8);
    EXPECT_EQ(g_System.statusMode, 1);
    Press(DIK_F8);
    EXPECT_EQ(g_System.statusMode, 0);
    Press(DIK_F9);  // lock not allowed: nothing
    // The lock starts at 1, and F9 has no effect while the lock is not allowed.
    EXPECT_EQ(g_System.mouseLock, 1);
    g_System.mouseLockAllowed = 1;
    Press(DIK_F9);
    EXPECT_EQ(g_System.mouseLock, 0);
    // Turning the lock off also sets mode -10, so the hint title shows the new lock state. Mouse
    // confinement follows the lock both ways.
    EXPECT_EQ(g_System.statusMode, -10);
    EXPECT_FALSE(Plat_State().window.confineMouse);
    Press(DIK_F9);
    EXPECT_EQ(g_System.mouseLock, 1);
    EXPECT_TRUE(Plat_State().window.confineMouse);
}

// Outside test play F11 alone switches (when allowed); in test play only Shift+F11 does.
TEST_F(SystemKeys, F11SwitchesBetweenWindowAndMaximisedBorderless) {
    const struct {
        int testPlay, option, shift;
        bool switches;
    } cases[] = {{0, 1, 0, true}, {0, 0, 0, false}, {1, 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "test play " << c.testPlay << " option " << c.option);
        // Each case starts from the restored, framed window.
        Plat_RestoreWindow();
        g_TestPlay = c.testPlay;
        g_GameData.Option(25) = c.option;
        Press(DIK_F11, c.shift ? KEY_LSHIFT : -1);
        EXPECT_EQ(g_WindowMaximized, c.switches ? 1 : 0);
        EXPECT_EQ(Plat_State().window.styleMode, c.switches ? 2 : 7);
        if (c.switches) {
            Press(DIK_F11, c.shift ? KEY_LSHIFT : -1);
            EXPECT_EQ(g_WindowMaximized, 0);
            EXPECT_EQ(Plat_State().window.styleMode, 7);
        }
    }
}

TEST_F(SystemKeys, F11FromFullScreenOpensTheWindowAndReloadsImages) {
    g_WindowModeFlag = 0;
    // This puts the kit into full screen first, so F11 brings the window back and marks the tiles
    // for reloading.
    ChangeWindowMode(0);
    Press(DIK_F11);
    EXPECT_EQ(g_WindowModeFlag, 1);
    EXPECT_TRUE(Plat_State().window.windowed);
    EXPECT_EQ(g_System.tilesChanged, 1);
}

TEST_F(SystemKeys, F2CopiesTheDecidedChoiceAsPlainText) {
    Shell_LinkServices();
    g_SelectedTextToClipBoardF2 = 1;
    g_ClipBoardUse = 1;
    const std::string yes = Text_PlainRun(RUN_EDGE_OFF) + "Yes" + Text_PlainRun(RUN_EDGE_ON);
    // The choices are "a", "b" and the wrapped "Yes". Index 2 starts at byte 4, just after
    // "a\nb\n". The plain-run markers are stripped, so the clipboard receives only "Yes".
    g_System.pendingChoices = "a\nb\n" + yes + "\n";
    g_System.choiceStart[2] = 4;
    g_System.choiceLength[2] = yes.size();
    g_System.lastChoiceIndex = 2;
    Press(DIK_F2);
    EXPECT_TRUE(TranscriptHas("clipboard Yes"));
}

TEST_F(SystemKeys, ALostDeviceRebuildsTheImagesThroughTheCallback) {
    KitScreen_SetRestoreCallback(Shell_RestoreGraphics);
    g_System.tilesChanged = 0;
    g_ScreenMask = Game_ScreenMask();
    g_ScreenMask.Fill(1);
    g_System.CreateTransitionScreens();
    const int still = g_System.stillScreen;
    Headless_SimulateDeviceLoss();
    // The callback is removed after the loss, so later tests do not rebuild images through it.
    KitScreen_SetRestoreCallback(nullptr);
    EXPECT_EQ(g_System.tilesChanged, 1);
    // The mask is made again from its log and blocks all; the frozen screen
    // our kit kept stays.
    EXPECT_EQ(g_ScreenMask.maskOn, 1);
    Surface& back = Plat_BackBuffer();
    // The back buffer is cleared to black, then a white box is drawn through the enabled mask.
    // Pixel (0, 0) staying black shows that the rebuilt mask blocks the whole screen.
    std::fill(back.pixels.begin(), back.pixels.end(), 0xFF000000u);
    KitMask_SetEnabled(1);
    KitDraw_SetBlendMode(0, 255);
    KitDraw_Box(0, 0, back.width, back.height, KitDraw_MakeColor(255, 255, 255), 1);
    KitMask_SetEnabled(0);
    EXPECT_EQ(back.At(0, 0), 0xFF000000u);
    EXPECT_EQ(g_System.stillScreen, still);
    g_ScreenMask = Game_ScreenMask();
    // The mask is reset and the kit's mask screen is deleted, so the full mask does not carry into
    // other tests.
    KitMask_DeleteScreen();
}

// A Windows key press in full screen brings the screen back on the next check.
TEST_F(SystemKeys, WindowsKeyInFullScreenReloadsTheImagesOnceAfter) {
    g_WindowModeFlag = 0;
    Press(KEY_LWIN);
    // In full screen, the Windows key only arms the recovery. The next handler pass clears it and
    // reloads the images once.
    EXPECT_EQ(g_WinKeyRecovery, 1);
    g_System.tilesChanged = 0;
    Input_Poll();
    Shell_HandleSystemKeys();
    EXPECT_EQ(g_WinKeyRecovery, 0);
    EXPECT_EQ(g_System.tilesChanged, 1);
}

// The notice's first line: 20 pixels higher for 16-pixel tiles at scale 2.
TEST_F(SystemKeys, ScreenShotNoticeSitsHigherForSmallTiles) {
    const auto topWhiteRow = [] {
        const Surface& f = Headless_LastFrame();
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if ((f.Row(y)[x] & 0xFFFFFF) == 0xFFFFFF) return y;
        return -1;
    };
    g_ScreenScale = 2;
    int rows[2];
    const int tiles[2] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        g_TileSize = tiles[i];
        // A fresh input state for each tile size lets the pushed Enter count as a new press that
        // closes the notice.
        g_Input = Game_Input();
        Headless_PushKey(KEY_ENTER, true);
        Shell_TakeScreenShot();
        Headless_PushKey(KEY_ENTER, false);
        Input_Poll();
        rows[i] = topWhiteRow();
    }
    // A first white row below 192 would mean something other than the notice text was found.
    ASSERT_GT(rows[0], 192);  // inside the band
    EXPECT_EQ(rows[1], rows[0] - 20);
}
