#include <gtest/gtest.h>

#include "interpreter/GameVariables.h"
#include "interpreter/VarServices.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "platform/KitInput.h"
#include "platform/PlatBackend.h"
#include "shell/Input.h"
#include "shell/SystemKeys.h"
#include "picture/GameScreen.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

// The engine-side system values, through the live store and the engine's own
// service entries.

namespace {

class SystemWorldTest : public ::testing::Test {
protected:
    SystemWorldTest() : savedMap(g_Map), savedTile(g_TileSize), savedSystem(g_System) {
        g_TileSize = 32;
        g_Map = Game_Map();
        g_Map.data.header.width = 50;
        g_Map.data.header.height = 40;
    }
    ~SystemWorldTest() override {
        g_Map = savedMap;
        g_TileSize = savedTile;
        g_System = savedSystem;
    }
    Game_Map savedMap;
    int savedTile;
    Game_System savedSystem;
};

}  // namespace

TEST_F(SystemWorldTest, ScrollWrapsOverTheMapWidth) {
    struct Case {
        int displayX;
        int32_t read;
    };
    for (const Case& c : {Case{4 * 1700, 100}, Case{4 * 1400, -200}, Case{4 * 100, 100}, Case{-4 * 100, -100}}) {
        SCOPED_TRACE(c.displayX);
        g_Map.displayX = c.displayX;
        EXPECT_EQ(g_Variables.ReadInt(9000104), c.read);
    }
    // No map loaded: the position unwrapped, never a division by zero.
    g_Map.data.header.width = 0;
    g_Map.displayX = 4 * 123;
    EXPECT_EQ(g_Variables.ReadInt(9000104), 123);
}

TEST_F(SystemWorldTest, ScrollWritesClampByLooping) {
    g_Variables.WriteInt(9000104, 5000);
    EXPECT_EQ(g_Map.displayX, 4 * 30 * 32);  // (w - 20) tiles
    g_Variables.WriteInt(9000104, -5);
    EXPECT_EQ(g_Map.displayX, 0);
    g_Map.loopHorizontal = true;
    g_Variables.WriteInt(9000104, -5000);
    EXPECT_EQ(g_Map.displayX, 4 * (1 - 320));
    g_Variables.WriteInt(9000105, 5000);
    EXPECT_EQ(g_Map.displayY, 4 * (25 * 32 + 1));  // (h - 15) tiles + 1
    g_Map.loopVertical = true;
    g_Variables.WriteInt(9000105, -5000);
    EXPECT_EQ(g_Map.displayY, 4 * (-240 - 1));

    // A save slot's store leaves the map alone.
    Game_Variables slot(0, {});
    g_Map.displayX = 8;
    slot.WriteInt(9000104, 100);
    EXPECT_EQ(g_Map.displayX, 8);
}

TEST_F(SystemWorldTest, SystemStateValues) {
    g_System.lastChoiceIndex = 3;
    g_System.timeOffset = 60;
    g_System.lastMessageText = "hello";
    g_System.pendingChoices = "one\ntwo\nthird\n";
    g_System.choiceStart[2] = 8;
    g_System.choiceLength[2] = 5;
    EXPECT_EQ(g_Variables.ReadInt(9000020), 3);
    EXPECT_EQ(g_Variables.ReadInt(9000083), 60);
    g_Variables.WriteInt(9000083, 5);  // read-only
    EXPECT_EQ(g_System.timeOffset, 60);
    EXPECT_EQ(g_Variables.ReadInt(9000115), 314);
    const int32_t year = g_Variables.ReadInt(9000077);
    EXPECT_GE(year, 2000);
    const int32_t month = g_Variables.ReadInt(9000078);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_EQ(g_Variables.ReadString(9900025), "hello");
    EXPECT_EQ(g_Variables.ReadString(9900042), "third");
    g_Variables.WriteString(9900031, nullptr, "Fog.png");
    EXPECT_EQ(g_System.fogFileChanged, 1);
    EXPECT_EQ(g_Screen.fogFile, "Fog.png");
    g_Screen.fogFile.clear();
}

TEST_F(SystemWorldTest, PadKeysGoThroughTheKeyConfiguration) {
    Game_Variables slot(0, {});
    Game_Screen screen{ScreenGeometry()};
    slot.screen = &screen;
    slot.WriteInt(9000055, 302);  // cancel's button: the two swap
    EXPECT_EQ(slot.ReadInt(9000055), 302);
    EXPECT_EQ(slot.ReadInt(9000056), 301);
    slot.WriteInt(9000057, 7);    // refused
    EXPECT_EQ(slot.ReadInt(9000057), 303);
    EXPECT_FALSE(g_Variables.ReadString(9900001).empty());
}

// Values the hero, the input poll and the return to the title own, read and
// written by scripts through the live store and the engine's real entries
// (the other variable tests stand in fakes for these).
TEST_F(SystemWorldTest, HeroMouseAndTitleReturnThroughTheRealLinks) {
    const Game_Player savedPlayer = g_Player;
    const Game_Input savedInput = g_Input;
    const int savedScale = g_ScreenScale;

    // 35: the hero between two half tiles.
    g_Player.x = 3;
    g_Player.y = 2;
    g_Player.pixelX = 3 * 64;
    g_Player.pixelY = 2 * 64;
    EXPECT_EQ(g_Variables.ReadInt(9000035), 0);
    g_Player.pixelX += 16;
    EXPECT_EQ(g_Variables.ReadInt(9000035), 1);
    g_Variables.WriteInt(9000035, 0);  // read-only
    EXPECT_EQ(g_Player.pixelX, 3 * 64 + 16);

    // 71, 72: the mouse in game pixels; a write moves the cursor by the screen scale.
    g_ScreenScale = 2;
    g_Input.mouseX = 123;
    g_Input.mouseY = 45;
    EXPECT_EQ(g_Variables.ReadInt(9000071), 123);
    EXPECT_EQ(g_Variables.ReadInt(9000072), 45);
    g_Variables.WriteInt(9000071, 50);
    g_Variables.WriteInt(9000072, 60);
    EXPECT_EQ(g_Variables.ReadInt(9000071), 50);
    EXPECT_EQ(g_Variables.ReadInt(9000072), 60);
    EXPECT_EQ(g_Input.mouseLastX, 50);
    EXPECT_EQ(g_Input.mouseLastY, 60);
    int x = 0, y = 0;
    KitInput_GetMousePosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);

    // 120: how the game last returned to the title, as F12 and command 174 set it.
    g_TitleReturnKind = 1;
    EXPECT_EQ(g_Variables.ReadInt(9000120), 1);
    g_Variables.SetSystemVar(120, 2);
    EXPECT_EQ(g_Variables.ReadInt(9000120), 2);
    g_Variables.WriteInt(9000120, 9);
    EXPECT_EQ(g_Variables.ReadInt(9000120), 2);
    g_Variables.WriteInt(9000120, -4);
    EXPECT_EQ(g_Variables.ReadInt(9000120), 0);

    g_Player = savedPlayer;
    g_Input = savedInput;
    g_ScreenScale = savedScale;
    g_TitleReturnKind = 0;
    KitInput_SetMousePosition(0, 0);
}

// System variable 74 shows or hides the cursor only while the pointer is not
// above the window; the flag is stored either way.
TEST_F(SystemWorldTest, MouseCursorFlagAppliesOnlyWhileThePointerIsNotAbove) {
    const bool wasActive = Plat_State().input.active;
    const int wasY = g_Input.mouseRawY;
    Plat_State().input.active = true;
    Plat_State().window.mouseVisible = true;
    g_Input.mouseRawY = -5;
    g_Variables.WriteInt(9000074, 0);
    EXPECT_EQ(g_Variables.ReadInt(9000074), 0);
    EXPECT_TRUE(Plat_State().window.mouseVisible);
    g_Input.mouseRawY = 0;
    g_Variables.WriteInt(9000074, 0);
    EXPECT_FALSE(Plat_State().window.mouseVisible);
    g_Variables.WriteInt(9000074, 1);
    EXPECT_TRUE(Plat_State().window.mouseVisible);
    g_Input.mouseRawY = wasY;
    Plat_State().input.active = wasActive;
}
