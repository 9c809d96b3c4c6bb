/*
 * Drives the test-play picture inspector on the headless kit. Debug_InspectorRows formats one
 * picture's state as text rows, and Debug_CutUtf8 trims text. Debug_PictureUnderPoint hit-tests a
 * picture's last drawn rectangle. Debug_DrawPictureInspector runs the paged view as its own frame
 * loop and leaves on confirm from the last page, on Ctrl, or on a quit. The fixture sets the
 * globals the inspector reads (test play on, non-English labels, a running scene, page 0, no
 * pictures) and restores them afterwards, so one case's state does not reach the next.
 * Headless_FrameCount differences measure how many frames a call shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ShellTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/PlatTestSupport.h"
#include "shell/DebugPages.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/PictureInspector.h"
#include "shell/ServiceLinks.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"

namespace {
// Key codes pushed to the headless kit for left Control and F2.
constexpr int DIK_LCONTROL = 29, DIK_F2 = 60;

// A 640 x 480 test play on the headless kit with `count` pictures numbered
// 1 up.
class PictureInspector : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartHeadless640(env, dir));
        g_TestPlay = 1;
        g_EnglishUi = 0;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Input = Game_Input();
        g_InspectorPage = 0;
        g_Pictures.pictures.clear();
        // The mouse is parked at (10, 10) with no button and then polled, so no press carries over
        // from an earlier test.
        Headless_SetMouse(10, 10, 0);
        Input_Poll();
    }
    void TearDown() override {
        Headless_SetMouse(10, 10, 0);
        g_Pictures.pictures.clear();
        g_Map.displayX = g_Map.displayY = 0;
        g_TestPlay = 0;
        g_EnglishUi = 1;
        g_InspectorPage = 0;
        g_System = Game_System();
    }
    // Replaces any earlier list with count default pictures numbered 1 to count.
    static void AddPictures(int count) {
        g_Pictures.pictures.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) g_Pictures.pictures[static_cast<size_t>(i)].number = i + 1;
    }
    TempFolder dir;
    PlatEnv env;
};
}  // namespace

TEST_F(PictureInspector, BlockRowsShowValuesInMotionAndTheScripts) {
    AddPictures(1);
    Game_Picture& p = g_Pictures.pictures[0];
    p.number = 4;
    p.framesLeft = 5, p.framesTotal = 10;  // half way
    p.targetX = 100, p.startX = 0;
    p.targetY = 50, p.startY = 0;
    p.followsMap = 1;
    // 400 and 200 quarter pixels are a 100 x 50 pixel scroll; half way from 0 to 100 and from 0 to
    // 50 gives 50 and 25, so this map-following picture shows at -50, -25.
    g_Map.displayX = 400, g_Map.displayY = 200;  // quarter pixels
    p.targetAnchor = 1;
    p.cellWidth = 32, p.cellHeight = 16;
    p.isText = 1;
    p.text.sourceText = "Hi\nthere";
    // Half way from 55 to 255 shows opacity 155, and half way from a zoom of 200 to 100 shows 150.
    p.targetOpacity = 255, p.startOpacity = 55;
    p.targetZoomX = p.targetZoomY = 100, p.startZoomX = p.startZoomY = 200;
    // The queued move's first value appears in the second row as the delay 7.
    p.queuedArgs = {{7, PICTURE_KIND_MOVE}};
    const int32_t shown[4] = {-1, -1, 5, 12};
    const int32_t moved[4] = {3, 7, -1, 2};
    std::copy(shown, shown + 4, p.showOrigin);
    std::copy(moved, moved + 4, p.moveOrigin);
    const auto rows = Debug_InspectorRows(p);
    EXPECT_EQ(rows[0], "■ID: 4 / X:-50 Y:-25 [中心] サイズ=X:32 Y:16 / 文字列:Hi\\nthere");
    EXPECT_EQ(rows[1], "　不透明度:155 / 角度:0 / 拡大率 横150％ 縦150％ /動作フレーム:残5(ディレイ:7)");
    EXPECT_EQ(rows[2], "　最後に[表示]したEv 【 コモン5 / 12行 】 /  最後に[移動]したEv 【 Map3 MapEv7 / 2行 】");

    // A window picture gives its window size times its zoom; no move, no queue.
    p = Game_Picture();
    p.number = 9;
    p.isWindow = 1;
    p.columns = 200, p.rows = 100;
    // Window size is columns and rows scaled by the zoom: 200 at 150% is 300 and 100 at 50% is 50.
    p.targetZoomX = 150, p.targetZoomY = 50;
    p.source = "<SQUARE>";
    EXPECT_EQ(Debug_InspectorRows(p)[0], "■ID: 9 / X:0 Y:0 [左上] サイズ=X:300 Y:50 / ウィンドウ:<SQUARE>");
}

TEST_F(PictureInspector, CutsTextsOnWholeCharacters) {
    std::string kana;
    for (int i = 0; i < 60; ++i) kana += "あ";  // 180 bytes
    // Each kana is three bytes, so 150 bytes end on a whole character. With a leading "a", byte
    // 150 falls inside the 50th kana, which is dropped, leaving 148 bytes.
    EXPECT_EQ(Debug_CutUtf8(kana, 150), kana.substr(0, 150));
    EXPECT_EQ(Debug_CutUtf8("a" + kana, 150), "a" + kana.substr(0, 147));
    EXPECT_EQ(Debug_CutUtf8("short", 150), "short");
    // An escape run is never cut open.
    EXPECT_EQ(Debug_CutUtf8("ab\x01\x04xyz", 4), "ab");
}

TEST_F(PictureInspector, HoldingConfirmPagesThroughAndLeavesFromTheLastPage) {
    AddPictures(30);  // 11 blocks a page: pages 0, 1 and 2
    const struct {
        int startPage;
        int flips;
    } cases[] = {
        {0, 3},  // page 1 at the press, page 2 after the hold, then out
        {7, 1},  // a page past the end opens the last one, which confirm leaves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startPage);
        g_InspectorPage = c.startPage;
        // The held mouse button acts as confirm; every case must end with the page reset to 0 and
        // the scene still running.
        Headless_SetMouse(10, 10, 1);
        const int64_t before = Headless_FrameCount();
        Debug_DrawPictureInspector();
        EXPECT_EQ(Headless_FrameCount() - before, c.flips);
        EXPECT_EQ(g_InspectorPage, 0);
        EXPECT_EQ(g_System.sceneState, SCENE_RUNNING);
        // Releasing and polling clears the held button, so the next case starts with it up.
        Headless_SetMouse(10, 10, 0);
        Input_Poll();
    }
}

TEST_F(PictureInspector, CtrlLeavesAndKeepsThePage) {
    AddPictures(30);
    g_InspectorPage = 1;
    // Ctrl leaves after a single frame and, unlike confirm on the last page, keeps the page.
    Headless_PushKey(DIK_LCONTROL, true);
    const int64_t before = Headless_FrameCount();
    Debug_DrawPictureInspector();
    Headless_PushKey(DIK_LCONTROL, false);
    EXPECT_EQ(Headless_FrameCount() - before, 1);
    EXPECT_EQ(g_InspectorPage, 1);
}

TEST_F(PictureInspector, NothingOutsideTestPlayAndAQuitEndsTheGame) {
    AddPictures(3);
    // Outside test play the inspector returns without showing any frame.
    g_TestPlay = 0;
    const int64_t before = Headless_FrameCount();
    Debug_DrawPictureInspector();
    EXPECT_EQ(Headless_FrameCount(), before);
    g_TestPlay = 1;
    // A quit request met inside the inspector's loop moves the scene to SCENE_EXIT.
    Headless_RequestQuit();
    Debug_DrawPictureInspector();
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
}

TEST_F(PictureInspector, PointOverAPictureAsLastDrawn) {
    Game_Picture p;
    p.drawnLeft = 100, p.drawnRight = 50, p.drawnTop = 10, p.drawnBottom = 40;  // either order
    // The drawn edges are taken in either order. The smaller edge is inside and the larger
    // outside, so x 50..99 and y 10..39 hit, while x 100, x 49 and y 40 miss.
    const struct {
        int x, y;
        bool over;
    } cases[] = {{50, 10, true}, {99, 39, true}, {100, 20, false}, {49, 20, false}, {70, 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Debug_PictureUnderPoint(p, c.x, c.y), c.over);
    }
}

TEST_F(PictureInspector, F2CopiesTheStringPictureUnderTheMouse) {
    // Links the services so the clipboard copy shows up in the headless transcript, and turns on
    // both clipboard options.
    Shell_LinkServices();
    g_SelectedTextToClipBoardF2 = 1;
    g_ClipBoardUse = 1;
    AddPictures(3);
    for (Game_Picture& p : g_Pictures.pictures) {
        p.drawnLeft = 0, p.drawnRight = 100, p.drawnTop = 0, p.drawnBottom = 100;
        p.drawnOpacity = 255;
    }
    g_Pictures.pictures[0].isText = 1;
    g_Pictures.pictures[0].text.sourceText = "lower";
    g_Pictures.pictures[1].isText = 1;
    g_Pictures.pictures[1].text.sourceText = "upper";
    g_Pictures.pictures[1].drawnOpacity = 0;  // shown invisible: passed over
    // Picture 3 is an image: not a text to copy.
    Headless_SetMouse(20, 20, 0);
    // The mouse at (20, 20) lies over all three pictures, and the one visible text among them,
    // picture 1, is the one copied. F2 must be polled before Shell_HandleSystemKeys reads it.
    Headless_PushKey(DIK_F2, true);
    Input_Poll();
    Shell_HandleSystemKeys();
    Headless_PushKey(DIK_F2, false);
    const auto& t = Headless_Transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), "clipboard lower"), t.end());
    g_SelectedTextToClipBoardF2 = 0;
}
