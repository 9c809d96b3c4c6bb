#include <gtest/gtest.h>

#include "SaveFixture.h"
#include "shell/ServiceLinks.h"

namespace {

// The player links the sections that the records own; a save of the running
// game read back into the cache holds the same map, hero, screen and
// variables.
TEST_F(SaveTest, TheLinkedSectionsRoundTripTheRunningGame) {
    Shell_LinkServices();
    g_SaveGameHooks.shutdown = [] { ++shutdowns; };

    g_Map.mapId = 3;
    g_Player.x = 14;
    g_Player.y = 22;
    g_Player.direction = 8;
    g_Player.graphicName = "CharaChip/Hero.png";
    g_Player.followers[1].graphicName = "CharaChip/Elder.png";
    g_Screen.reservedText = "dusk";
    g_Variables.intSets[0][2] = -77;
    g_Pictures.Clear(false);

    ASSERT_TRUE(g_SaveManager.SaveSlot(6, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
    g_SaveManager.Clear();
    ASSERT_TRUE(g_SaveManager.LoadSlot(6, false, false, SAVE_DEFAULT_PREFIX)) << (reports.empty() ? "" : reports[0]);
    const Game_SaveSnapshot& s = g_SaveManager.snapshots[SlotPath(6)];
    EXPECT_EQ(s.map.mapId, 3);
    EXPECT_EQ(s.player.x, 14);
    EXPECT_EQ(s.player.y, 22);
    EXPECT_EQ(s.player.direction, 8);
    EXPECT_EQ(s.player.graphicName, "CharaChip/Hero.png");
    EXPECT_EQ(s.player.followers[1].graphicName, "CharaChip/Elder.png");
    EXPECT_EQ(s.screen.reservedText, "dusk");
    EXPECT_EQ(s.variables.intSets[0][2], -77);
    EXPECT_TRUE(s.pictures.pictures.empty());
    EXPECT_TRUE(reports.empty()) << reports[0];
}

}  // namespace
