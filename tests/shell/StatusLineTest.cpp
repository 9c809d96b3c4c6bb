/*
 * Tests of the status line that is written into the window title and drawn over the frame, run on
 * the headless kit. Each test calls Debug_DrawStatus and reads back the "title" lines that the
 * kit's transcript has gained since a mark. The tests check when a title is written again and what
 * it holds. They cover the hint line, the information line, the countdown notice after a resize,
 * the load bar text and the draw rate. SetUp resets every global that the status line reads, so no
 * test depends on the one before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "picture/GameScreen.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/PlatOs.h"
#include "platform/graphics/KitDraw.h"
#include "platform/PlatTestSupport.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"
#include "shell/StatusLine.h"

namespace {
// A 640 x 480 game titled "Quest" on the headless kit.
class StatusLine : public testing::Test {
protected:
    void SetUp() override {
        // An ASSERT inside SetUp stops this test before its body runs, so no test draws without a
        // kit.
        ASSERT_TRUE(StartHeadless640(env, dir));
        KitWindow_SetScale(1.0, 1.0);
        g_TestPlay = 0;
        g_SoftModeFlag = 0;
        // With the English UI off, the titles come out in the Japanese wording that the tests
        // compare against.
        g_EnglishUi = 0;
        g_GameData.SetDefaults();
        g_GameData.Text(TXT_TITLE) = "Quest";
        g_GameData.Text(TXT_TITLE_SUFFIX) = " II";
        g_System = Game_System();
        // A fresh screen state takes the player's frame-skip setting, which
        // other tests of this program change (F5, Game.ini).
        g_FrameSkipSetting = 0;
        g_Screen = Game_Screen();
        g_Input = Game_Input();
        Debug_ResetStatusLine();
    }
    void TearDown() override {
        KitWindow_SetScale(1.0, 1.0);
        g_TestPlay = 0;
        // This leaves the English UI switched on for whatever test runs next.
        g_EnglishUi = 1;
        g_System = Game_System();
    }
    // The titles written since the mark.
    std::vector<std::string> TitlesSince(size_t mark) const {
        std::vector<std::string> titles;
        const auto& t = Headless_Transcript();
        for (size_t i = mark; i < t.size(); ++i)
            if (t[i].rfind("title ", 0) == 0) titles.push_back(t[i].substr(6));
        return titles;
    }
    TempFolder dir;
    PlatEnv env;
};
}  // namespace

TEST_F(StatusLine, HintTitleIsWrittenOncePerModeChange) {
    g_System.mouseLockAllowed = 1;
    g_System.mouseLock = 0;
    const size_t mark = Headless_Transcript().size();
    // Three draws with no change in between must give only one title, because the hint is written
    // once for each mode change.
    for (int i = 0; i < 3; ++i) Debug_DrawStatus();
    g_System.statusMode = -10;  // asks for the hint title again
    Debug_DrawStatus();
    const std::string hint = "Quest II 　　 F4:画面変更 / F8:情報変更 / F9:カーソルロック[OFF]";
    EXPECT_EQ(TitlesSince(mark), (std::vector<std::string>{hint, hint}));
    // Drawing the requested hint puts the status mode back to 0.
    EXPECT_EQ(g_System.statusMode, 0);
}

TEST_F(StatusLine, InformationLineOutsideTestPlayOnlyWhenANumberChanges) {
    g_System.statusMode = 1;
    g_GameData.Option(23) = 1;
    const size_t mark = Headless_Transcript().size();
    Debug_DrawStatus();
    // The second draw has the same numbers as the first, so it writes no title.
    Debug_DrawStatus();
    // A change of frame skip changes the text, which gives the second and last title.
    g_Screen.frameSkip = 1;
    Debug_DrawStatus();
    const std::vector<std::string> titles = TitlesSince(mark);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0].find("[高スペック用/なめらか(F5で変更)]　 F8:情報変更"), std::string::npos) << titles[0];
    EXPECT_NE(titles[1].find("[中スペック用/ノーマル(F5で変更)]"), std::string::npos) << titles[1];
}

TEST_F(StatusLine, SizeNoticeCountsDownThenGivesTheTitleBack) {
    Debug_DrawStatus();
    KitWindow_SetScale(2.0, 2.0);
    const size_t mark = Headless_Transcript().size();
    // Nine draws 500 ms apart span 4.5 s. Because a title is written only when its text changes,
    // the countdown 3, 2, 1, 0 gives four titles, and the plain title is the fifth.
    for (int i = 0; i < 9; ++i) {
        Debug_DrawStatus();
        KitTime_Wait(500);
    }
    const std::vector<std::string> titles = TitlesSince(mark);
    ASSERT_EQ(titles.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(titles[i].find("[消去まで " + std::to_string(3 - i) + " 秒]"), std::string::npos) << titles[i];
    }
    EXPECT_EQ(titles[4], "Quest II 　　 F4:画面変更 / F8:情報変更");
}

TEST_F(StatusLine, StatusModeChangeCancelsTheNotice) {
    Debug_DrawStatus();
    KitWindow_SetScale(2.0, 2.0);
    Debug_DrawStatus();
    const size_t mark = Headless_Transcript().size();
    // A status mode change while the notice is up replaces the notice with the information line.
    g_System.statusMode = 1;  // F8
    Debug_DrawStatus();
    const std::vector<std::string> titles = TitlesSince(mark);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].rfind("[描画FPS", 0), 0u) << titles[0];
}

TEST_F(StatusLine, TestPlayInformationLineOnEveryFifthDraw) {
    g_TestPlay = 1;
    g_System.statusMode = -11;
    g_System.drawDuration = 12345;
    g_System.frameStamps[2] = 40000;
    g_CommandsThisFrame = 2500;
    const size_t mark = Headless_Transcript().size();
    // Ten draws give two titles, one on each fifth draw. The mode -11 ends up as 1.
    for (int i = 0; i < 10; ++i) Debug_DrawStatus();
    const std::vector<std::string> titles = TitlesSince(mark);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(g_System.statusMode, 1);
    // A drawDuration of 12345 prints as 12.3 ms, so the stamps are in microseconds. 2500 commands
    // print as "(2.5k)".
    EXPECT_NE(titles[0].find("=12.3ms<NoSkip>"), std::string::npos) << titles[0];
    EXPECT_NE(titles[0].find("[(2.5k)Ev処理]=40.0ms||||||||||"), std::string::npos) << titles[0];
}

TEST_F(StatusLine, LoadTextBar) {
    const struct {
        int64_t stamps[5];
        std::string text;
    } cases[] = {
        {{40000, 0, 0, 0, 0}, "40.0ms||||||||||■■■■■★★"},
        {{0, 12345, 0, 0, 0}, "12.3ms||||||||||"},
        {{-5000, 0, 0, 0, 0}, "0.0ms"},
        {{0, 0, 0, 0, 200000}, "200.0ms||||||||||■■■■■★★★★★★"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Debug_LoadText(c.stamps), c.text);
    }
}

TEST_F(StatusLine, DrawsOfTheLastSecondBecomeTheDrawRate) {
    for (int i = 0; i < 30; ++i) {
        Debug_DrawStatus();
        // Thirty draws 40 ms apart come to about 25 draws a second. The range 21 to 26 leaves room
        // for timer slack.
        KitTime_Wait(40);
    }
    EXPECT_GT(g_Screen.drawFps, 20);
    EXPECT_LE(g_Screen.drawFps, 26);
}

TEST_F(StatusLine, F8HeldInTestPlayDarkensTheFrameUnderTheOverlay) {
    const struct {
        int testPlay;
        bool darkened;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.testPlay);
        g_TestPlay = c.testPlay;
        g_Input.fnDown[FN_F8] = 1;
        KitDraw_SetBlendMode(0, 255);
        // The frame is filled with white so that any darkening under the overlay shows at pixel
        // (600, 240).
        KitDraw_Box(0, 0, 640, 480, KitDraw_MakeColor(255, 255, 255), 1);
        Debug_DrawStatus();
        KitDraw_SetBlendMode(0, 255);
        KitScreen_Flip();
        const uint32_t pixel = Headless_LastFrame().Row(240)[600] & 0xFFFFFFu;
        EXPECT_EQ(pixel != 0xFFFFFFu, c.darkened) << std::hex << pixel;
    }
}
