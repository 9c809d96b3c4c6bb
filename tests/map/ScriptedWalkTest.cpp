#include "EventTestSupport.h"

#include "shell/Scene.h"

// Sixty frames of the real scene with scripted keys: the hero walks right
// across a small map, steps onto a hero-touch event, stops at a villager and
// talks to it with the confirm key, while the five followers walk in its
// footsteps. The events report through the variables they set.

TEST_F(EventTest, ScriptedWalkAcrossAMap) {
    EventPageData plate = Page(3, "", AddToVar(1, 1));          // a pressure plate at tile (3, 1)
    EventPageData villager = Page(0, "villager.png", AddToVar(2, 1));  // at tile (7, 1)
    ASSERT_TRUE(Build(8, 3, {Event(0, 3, 1, {plate}), Event(1, 7, 1, {villager})}));
    g_Map.Reset();
    g_System.transferMap = 1;
    g_System.transferX = 0;
    g_System.transferY = 2;
    g_Player.moveSpeed = 4;  // a half tile in four frames

    Game_Scene scene;
    scene.drawThisTurn = false;
    std::vector<int32_t> heroPath{0}, followerPath{0};
    int plateFrame = -1;
    for (int frame = 1; frame <= 60; ++frame) {
        g_Input.dir8 = frame <= 52 ? 6 : 0;
        g_Input.buttonsPressed[BUTTON_CONFIRM] = frame == 54 ? 1 : 0;
        scene.UpdateFrame();
        ASSERT_EQ(g_System.sceneState, SCENE_RUNNING) << frame;
        if (plateFrame < 0 && Var(1) == 1) plateFrame = frame;
        if (g_Player.x != heroPath.back()) heroPath.push_back(g_Player.x);
        if (g_Player.followers[0].x != followerPath.back()) followerPath.push_back(g_Player.followers[0].x);
        if (frame == 53) {
            EXPECT_EQ(Var(2), 0);  // not before the confirm key
        }
    }

    // The hero crossed to the villager, who blocks the way.
    EXPECT_EQ(g_Player.x, 12);
    EXPECT_EQ(g_Player.y, 2);
    EXPECT_EQ(g_Player.pixelX, 12 * 64);
    EXPECT_EQ(g_Player.direction, 6);
    ASSERT_EQ(heroPath.size(), 13u);
    for (size_t i = 0; i < heroPath.size(); ++i) EXPECT_EQ(heroPath[i], static_cast<int32_t>(i));

    // The plate started once, on arrival; the villager once, on confirm.
    EXPECT_EQ(Var(1), 1);
    EXPECT_GT(plateFrame, 20);
    EXPECT_LT(plateFrame, 30);
    EXPECT_EQ(Var(2), 1);

    // Followers walk the same cells two steps apart (the default spacing).
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Game_Character& f = g_Player.followers[i];
        EXPECT_EQ(f.x, 12 - 2 * static_cast<int32_t>(i + 1));
        EXPECT_EQ(f.y, 2);
        EXPECT_EQ(f.pixelX, f.x * 64);
    }
    std::vector<int32_t> expected;
    for (int32_t x = 0; x <= 10; ++x) expected.push_back(x);
    EXPECT_EQ(followerPath, expected);
}
