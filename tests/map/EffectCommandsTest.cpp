// Commands 130, 281 and 290 through the map's own service links: character
// moves and effects, the map zoom and scrolling back to the hero.
#include "MapTestSupport.h"
#include "map/MapServices.h"

namespace {

class EffectCommandsTest : public LinkedMapTest {};

}  // namespace

TEST_F(EffectCommandsTest, CharacterEffectsReachTheHero) {
    Run({MapCommand({290, 1 | (0 << 4), 12, -2, 0, 100, -100, 0}),   // flash
         MapCommand({290, 1 | (1 << 4), 0, -2, 0, 3, 4, 5}),          // shake, period 0 -> 1
         MapCommand({290, 1 | (3 << 4), 9, -2, 0, 0, 0, 0}),          // blink, restarting
         MapCommand({290, 1 | (5 << 4), 0, -2, 0, 2}),                // fixed cell
         MapCommand({290, 1 | (6 << 4), 0, -2, 0, 7}),                // height
         MapCommand({290, 1 | (8 << 4), 0, -2, 0, 5})});              // walk in place, clamped
    EXPECT_EQ(g_Player.flashColour, 200 * 65536 + 0 * 256 + 100);
    EXPECT_EQ(g_Player.flashTotal, 12);
    EXPECT_EQ(g_Player.flashFrames, 12);
    EXPECT_EQ(std::make_tuple(g_Player.shakeX, g_Player.shakeY, g_Player.shakeCount), std::make_tuple(3, 4, 5));
    EXPECT_EQ(g_Player.shakeHalf, 1);
    EXPECT_EQ(g_Player.shakePhase, 2);
    EXPECT_EQ(g_Player.blinkColour, 100 * 65536 + 100 * 256 + 100);
    EXPECT_EQ(g_Player.blinkPeriod, 9);
    EXPECT_EQ(g_Player.blinkKind, 1);
    EXPECT_EQ(g_Player.patternOverride, 2);
    EXPECT_EQ(g_Player.height, 7);
    EXPECT_EQ(g_Player.animateWhenStill, 1);
}

TEST_F(EffectCommandsTest, OpacityOffsetStartsFromTheOffsetReachedNow) {
    g_Player.fadeStart = 0;
    g_Player.fadeTarget = -100;
    g_Player.fadeTotal = 10;
    g_Player.fadeFrames = 4;  // 6 of 10 frames done: -100 + 100 * 4 / 10 = -60
    Run({MapCommand({290, 1 | (4 << 4), 20, -2, 0, 50})});
    EXPECT_EQ(g_Player.fadeStart, -60);
    EXPECT_EQ(g_Player.fadeTarget, 50);
    EXPECT_EQ(g_Player.fadeFrames, 20);
    EXPECT_EQ(g_Player.fadeTotal, 20);
}

TEST_F(EffectCommandsTest, MapZoomFromTheNormalZoomJumpsToTheNewPoint) {
    Run({MapCommand({290, 2, 30, 0, 0, 160, 120, 200})});
    EXPECT_EQ(g_Map.zoomStartPercent, 100);
    EXPECT_EQ(std::make_pair(g_Map.zoomStartCenterX, g_Map.zoomStartCenterY), std::make_pair(160, 120));
    EXPECT_EQ(g_Map.zoomPercent, 200);
    EXPECT_EQ(g_Map.zoomFramesLeft, 30);
    // Half way (15 of 30 left), a new zoom starts from 150 % and the point reached.
    g_Map.zoomFramesLeft = 15;
    g_Map.zoomStartCenterX = 0;
    Run({MapCommand({290, 2, 10, 0, 0, 100, 100, 100})});
    EXPECT_EQ(g_Map.zoomStartPercent, 150);
    EXPECT_EQ(g_Map.zoomStartCenterX, 80);
    EXPECT_EQ(g_Map.zoomStartCenterY, 120);
    EXPECT_EQ(g_Map.zoomCenterX, 100);
    EXPECT_EQ(g_Map.zoomFrames, 10);
}

TEST_F(EffectCommandsTest, TransferRequestAndScrollBackToTheHeroOnARealMap) {
    ASSERT_TRUE(Install(EmptyMap(20, 15), {TileSet({})}));
    g_Player.direction = 6;
    g_Player.x = 10;
    g_Player.y = 8;
    // Mode 1 on a map of exactly 20 x 15 tiles: the view goes back to (0, 0).
    g_Map.displayX = 64;
    g_Map.displayY = 32;
    Run({MapCommand({281, 1 | (4 << 4)}), MapCommand({130, -1, 2, 3, 4})});
    EXPECT_EQ(g_Map.scrollRestX, 64);
    EXPECT_EQ(g_Map.scrollRestY, 32);
    EXPECT_EQ(g_Map.scrollDirX, 4);
    EXPECT_EQ(g_System.transferRequested, 1);
    EXPECT_EQ(std::make_tuple(g_System.transferMap, g_System.transferX, g_System.transferY), std::make_tuple(4, 4, 6));
    EXPECT_EQ(g_System.transferDirection, 6);
}
