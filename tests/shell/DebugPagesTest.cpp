/*
 * Runs the debug pages of test play on a headless 640 x 480 kit and checks what they show, how
 * many frames they flip and how they change the shell's globals. Each test starts from fresh
 * system, screen, input and system-database objects with the mouse button up at (10, 10). Covered
 * are the call trace read as a system string, the variable page's paging and quit handling, F9
 * handling, saving the debug log, and the overlay's parallel-event row. Frame counts come from
 * Headless_FrameCount, and the saved log's opening is read from the headless transcript.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ShellTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "map/GameMap.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/Headless.h"
#include "platform/KitSys.h"
#include "platform/PlatOs.h"
#include "platform/PlatTestSupport.h"
#include "shell/DebugPages.h"
#include "shell/DebugText.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"
#include "shell/SystemKeys.h"

namespace {
// Key code passed to Headless_PushKey for F9.
constexpr int DIK_F9 = 67;

// A 640 x 480 test play on the headless kit, writing into a folder of its own.
class DebugPages : public testing::Test {
protected:
    void SetUp() override {
        // ASSERT here stops the test when the headless kit cannot start, so no test body runs
        // without a screen.
        ASSERT_TRUE(StartHeadless640(env, dir));
        Err_SetEnv(nullptr);
        g_TestPlay = 1;
        g_EnglishUi = 0;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_Screen = Game_Screen();
        g_Input = Game_Input();
        g_SystemDB = DataBase();
        g_SystemDB.kind = DB_KIND_SYSTEM;
        g_DebugPageScroll = 0;
        Headless_SetMouse(10, 10, 0);
    }
    void TearDown() override {
        Headless_SetMouse(10, 10, 0);
        g_TestPlay = 0;
        g_EnglishUi = 1;
        g_CurrentInterpreter = nullptr;
        g_System = Game_System();
        g_SystemDB = DataBase();
    }
    TempFolder dir;
    PlatEnv env;
};
}  // namespace

TEST_F(DebugPages, CallTraceIsSystemString55) {
    Game_Interpreter main;
    main.eventId = 3;
    main.line = 10;
    main.children.emplace_back();
    Game_Interpreter& child = main.children.front();
    child.commonEventId = 7;
    child.line = 4;
    child.parent = &main;
    g_CurrentInterpreter = &child;
    EXPECT_EQ(g_Variables.ReadString(9900055), "Ev3  line9 -> \r\nCommon7 line4");
    g_CurrentInterpreter = nullptr;
    // With no current interpreter the trace is empty.
    EXPECT_EQ(g_Variables.ReadString(9900055), "");
}

TEST_F(DebugPages, VariablePagePagesOnWhileTheButtonIsHeld) {
    // 100 normal variables fill more than the two columns of a 640-pixel page.
    g_SystemDB.types.resize(24);
    g_SystemDB.tables.resize(24);
    // Types 4, 5 and 6 get three entries each and type 14 gets the 100 variables.
    for (int type : {4, 5, 6, 14}) g_SystemDB.DB_EnsureDataCount(type, type == 14 ? 100 : 3);
    const struct {
        int testPlay;
        int flips;
    } cases[] = {{0, 0}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.testPlay);
        g_TestPlay = c.testPlay;
        g_DebugPageScroll = 77;
        Headless_SetMouse(10, 10, 1);
        const int64_t before = Headless_FrameCount();
        Debug_DrawVariableList(true);
        EXPECT_EQ(Headless_FrameCount() - before, c.flips);
        EXPECT_EQ(g_DebugPageScroll, c.testPlay ? 0 : 77);
        EXPECT_EQ(g_System.sceneState, SCENE_RUNNING);
        Headless_SetMouse(10, 10, 0);
    }
}

TEST_F(DebugPages, VariablePageEndsTheGameOnAQuitRequest) {
    Headless_RequestQuit();
    const int64_t before = Headless_FrameCount();
    // A pending quit request ends the page after one frame and sets the scene to SCENE_EXIT.
    Debug_DrawVariableList(true);
    EXPECT_EQ(Headless_FrameCount() - before, 1);
    EXPECT_EQ(g_System.sceneState, SCENE_EXIT);
}

TEST_F(DebugPages, F9OpensTheVariablePageOnlyInTestPlay) {
    for (int testPlay : {0, 1}) {
        SCOPED_TRACE(testPlay);
        g_TestPlay = testPlay;
        Headless_SetMouse(10, 10, 1);
        Headless_PushKey(DIK_F9, true);
        Input_Poll();
        const int64_t before = Headless_FrameCount();
        Shell_HandleSystemKeys();
        // F9 with the button held flips one frame in test play and none outside it.
        EXPECT_EQ(Headless_FrameCount() - before, testPlay);
        Headless_PushKey(DIK_F9, false);
        Headless_SetMouse(10, 10, 0);
        // Key and button are released and polled, so the next case starts with nothing held.
        Input_Poll();
    }
}

TEST_F(DebugPages, SaveLogWritesOpensAndReportsEachTime) {
    const std::string path = dir.Dir() + "DebugLog.txt";
    const struct {
        std::string text;
        std::string file;
    } cases[] = {
        {std::string("one\r\ntwo \x01\x02\x01 three\n"), "one\r\ntwo \\ three\r\n"},
        {"short", "short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        g_DebugText = c.text;  // the escaped backslash marker as the text engine keeps it
        // Cleared so the file-name check sees only this save's report.
        g_System.errorText.clear();
        DebugWin_SaveLog();
        EXPECT_EQ(ReadWholeFile(path), c.file);
        // Every save ends by asking the shell to open the written file.
        EXPECT_EQ(Headless_Transcript().back(), "shell-open " + path);
        EXPECT_NE(g_System.errorText.find("DebugLog.txt"), std::string::npos) << g_System.errorText;
    }
    g_DebugText.clear();
}

// The overlay's row of running parallel common events: the heading at x 0 and
// the entries from x 120 on the same row. In either language the heading ends
// before the first entry begins, so the two are never drawn over each other.
TEST_F(DebugPages, OverlayHeadingEndsBeforeTheParallelEntries) {
    for (int english : {0, 1}) {
        SCOPED_TRACE(english);
        g_EnglishUi = english;
        g_Map.parallelEvents.clear();
        ParallelCommonEvent entry;
        entry.commonEventIndex = 0;
        entry.interpreters.emplace_back();
        entry.interpreters.back().line = 1;
        g_Map.parallelEvents.push_back(std::move(entry));
        // The target is cleared before drawing, so only the overlay's pixels are scanned.
        KitScreen_SetDrawTarget(-2);
        KitScreen_ClearDrawTarget();
        Debug_DrawOverlay();
        const Surface& frame = Plat_BackBuffer();
        int headingRight = -1, entryLeft = 640;
        // Rows 22 to 33 and the left half of the screen hold the row of parallel events.
        for (int y = 22; y < 34; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint32_t c = frame.At(x, y);
                const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                if (r > 90 && r > g + 40 && r > b + 40) headingRight = std::max(headingRight, x);  // (255, 120, 120)
                // Pixels with red, green and blue within 20 of each other and red above 90 count
                // as the white entry text; the dark background stays below that bound.
                if (r > 90 && std::abs(r - g) < 20 && std::abs(r - b) < 20) entryLeft = std::min(entryLeft, x);  // white
            }
        }
        EXPECT_GE(headingRight, 40) << "the heading is drawn";
        EXPECT_LT(headingRight, 118) << "the heading reaches into the entries' column";
        EXPECT_GE(entryLeft, 118) << "an entry starts left of its column";
        EXPECT_LT(entryLeft, 140) << "the entry \"0(1),\" is drawn at x 120";
    }
    g_Map.parallelEvents.clear();
}
