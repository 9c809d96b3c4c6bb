#include "EventTestSupport.h"

// The hero: key steps with their touch checks, confirm and touch starts, the
// counter look-across, and the five followers walking in its footsteps.

namespace {

// One frame as the scene runs it for newer game data: map, hero motion, the
// main interpreter, then the hero's input with the given direction and confirm.
void Frame(int dir, bool confirm = false) {
    g_Input.dir8 = dir;
    g_Input.dir4 = dir;
    g_Input.buttonsPressed[BUTTON_CONFIRM] = confirm ? 1 : 0;
    g_Map.Update();
    g_Player.Update(0, 1);
    g_Screen.interpreter.RunFrame();
    g_Player.Update(1, 0);
}

void Frames(int n, int dir) {
    for (int i = 0; i < n; ++i) Frame(dir);
}

}  // namespace

TEST_F(EventTest, FollowersRepeatTheHerosStepsBySpacing) {
    for (int spacing : {1, 2}) {
        SCOPED_TRACE(spacing);
        ASSERT_TRUE(Build(20, 4, {}));
        g_Screen.followerSpacing = static_cast<int16_t>(spacing);
        PlaceHero(0, 2);
        g_Player.moveSpeed = 6;  // one half tile per frame
        ASSERT_EQ(g_Player.stepTrail.size(), 100u);
        Frames(24, 6);
        Frames(4, 0);
        const int steps = g_Player.x;
        EXPECT_GE(steps, 10);
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const Game_Character& f = g_Player.followers[i];
            EXPECT_EQ(f.x, std::max(0, steps - spacing * static_cast<int>(i + 1)));
            EXPECT_EQ(f.pixelX, f.x * 64);
            EXPECT_EQ(f.moveSpeed, 6);
        }
        EXPECT_EQ(g_Player.stepTrail.size(), 100u);
    }
}

TEST_F(EventTest, FormationModeCopiesEachStepAtOnce) {
    ASSERT_TRUE(Build(20, 4, {}));
    PlaceHero(0, 2);
    g_Player.formationMode = 1;
    g_Player.moveSpeed = 6;
    Frames(6, 6);
    Frames(1, 0);
    EXPECT_EQ(g_Player.x, 6);
    for (const auto& f : g_Player.followers) EXPECT_EQ(f.x, g_Player.x);
    EXPECT_EQ(g_Player.stepTrail, std::vector<int32_t>(100, 0));
    EXPECT_EQ(g_Player.formationStep, 6);
}

TEST_F(EventTest, FollowerShadowsFollowTheHerosOrTheirOwn) {
    ASSERT_TRUE(Build(6, 6, {}));
    g_Screen.heroShadow = 3;
    g_Screen.followerShadows = {-1, -5, 7, -1, -2};
    g_Player.Update(0, 1);
    const int expect[5] = {3, 255, 7, 3, 255};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(g_Player.followers[i].extraBytes[0], expect[i]) << i;
    EXPECT_EQ(g_Player.extraBytes[0], 3);
}

TEST_F(EventTest, HeroTouchStartsOnceAndEventTouchEveryFrame) {
    EventPageData heroTouch = Page(3, "", AddToVar(1, 1));
    EventPageData eventTouch = Page(4, "", AddToVar(2, 1));
    eventTouch.route.pageFlags |= 0x80;  // half a tile left: x = 5
    ASSERT_TRUE(Build(10, 4, {Event(0, 2, 1, {heroTouch}), Event(1, 3, 1, {eventTouch})}));
    ASSERT_EQ(Ev(1).x, 5);
    PlaceHero(3, 2);
    g_Player.moveSpeed = 6;
    Frame(6);   // step onto the hero-touch event
    Frames(5, 0);  // arrive and stand: started once
    EXPECT_EQ(Var(1), 1);
    // The event-touch event one column away starts on every frame the hero stands there.
    EXPECT_GE(Var(2), 5);
    const int32_t before = Var(2);
    Frames(3, 0);
    EXPECT_EQ(Var(2), before + 3);
    EXPECT_EQ(Var(1), 1);
}

TEST_F(EventTest, BlockedStepStillTurnsAndTouchChecks) {
    // A solid touch event on a wall tile, right of the hero.
    EventPageData p = Page(3, "solid.png", AddToVar(1, 1));
    MapData m = EmptyMap(6, 4);
    m.layers[0][2][1] = Chip(42);
    m.events = {Event(0, 2, 1, {p})};
    ASSERT_TRUE(Install(m, {TileSet({{42, 0x0F}})}));
    PlaceHero(2, 2);
    g_Player.direction = 2;
    Frame(6);
    EXPECT_EQ(g_Player.x, 2);
    EXPECT_EQ(g_Player.direction, 6);
    Frame(0);
    EXPECT_EQ(Var(1), 1);  // the blocked target was touch-checked
    // With the direction fixed the hero does not turn.
    g_Player.directionFix = 1;
    Frame(2);
    EXPECT_EQ(g_Player.direction, 6);
}

TEST_F(EventTest, ConfirmStartsTheEventInFrontButNotDuringAMessage) {
    EventPageData talk = Page(0, "npc.png", AddToVar(1, 1));
    ASSERT_TRUE(Build(8, 4, {Event(0, 3, 1, {talk})}));
    PlaceHero(4, 2);
    g_Player.direction = 6;
    g_System.messageWindowActive = 1;
    Frame(0, true);
    Frame(0);
    EXPECT_EQ(Var(1), 0);
    g_System.messageWindowActive = 0;
    Frame(0, true);
    Frame(0);
    EXPECT_EQ(Var(1), 1);
    // Facing away starts nothing.
    g_Player.direction = 4;
    Frame(0, true);
    Frame(0);
    EXPECT_EQ(Var(1), 1);
}

TEST_F(EventTest, ConfirmLooksAcrossACounter) {
    EventPageData clerk = Page(0, "clerk.png", AddToVar(1, 1));
    MapData m = EmptyMap(8, 4);
    m.layers[0][3][1] = Chip(43);  // counter at tile (3, 1)
    m.events = {Event(0, 4, 1, {clerk})};
    ASSERT_TRUE(Install(m, {TileSet({{43, 0x0F | TILE_COUNTER}})}));
    PlaceHero(5, 2);
    g_Player.direction = 6;
    const Game_Player::Request confirm{true, false, false, false, false};
    EXPECT_TRUE(g_Player.CheckConfirmFront(confirm));
    EXPECT_TRUE(Ev(0).startRequested);
    // Without the counter the clerk is out of reach.
    Ev(0).startRequested = 0;
    g_Map.tileFlags[43] = 0x0F;
    EXPECT_FALSE(g_Player.CheckConfirmFront(confirm));
}

TEST_F(EventTest, InputWaitsForTheHeroAndForEvents) {
    ASSERT_TRUE(Build(8, 4, {}));
    PlaceHero(2, 2);
    EXPECT_TRUE(g_Player.InputAllowed());
    g_Player.forcedRoute = 1;
    EXPECT_FALSE(g_Player.InputAllowed());
    g_Player.forcedRoute = 0;
    g_System.transitionRunning = 1;
    EXPECT_TRUE(g_Player.InputAllowed());
    g_System.transitionHoldsEvents = 1;
    EXPECT_FALSE(g_Player.InputAllowed());
    g_System.transitionRunning = 0;
    g_Screen.interpreter.StartOwnRun(AddToVar(1, 1), -1, -1);
    EXPECT_FALSE(g_Player.InputAllowed());
    // Keys switched off for the hero: a diagonal falls back to the other key.
    g_Screen.interpreter.Reset(true);
    g_Input.heroEnabled[INPUT_DOWN] = 0;
    Frame(3);
    EXPECT_EQ(g_Player.x, 3);
    EXPECT_EQ(g_Player.y, 2);
}

// A half tile is 64 quarter pixels at tile size 32; the 4 x 4 loop map is 512
// quarter pixels wide. At speed 6 a step glides in one frame.
TEST_F(EventTest, HeroWrapsOnALoopMapMovingTheView) {
    ASSERT_TRUE(Build(4, 4, {}, 3));
    PlaceHero(7, 2);
    g_Player.moveSpeed = 6;
    g_Map.displayX = 100;
    // Frame 1 steps to x = 8; frame 2 glides there and wraps hero and view by
    // 512 together (x 0, view 100 - 512), then steps to 1; frame 3 glides to 1
    // and steps to 2.
    Frames(2, 6);
    EXPECT_EQ(g_Player.x, 1);
    EXPECT_EQ(g_Player.pixelX, 0);
    EXPECT_EQ(g_Map.displayX, 100 - 512);
    Frames(1, 6);
    EXPECT_EQ(g_Player.x, 2);
    EXPECT_EQ(g_Player.pixelX, 64);
    // The hero stayed 103 pixels into the view all along: the view did not jump.
    EXPECT_EQ((g_Player.pixelX - g_Map.displayX) / 4, 16 + 103);
    EXPECT_EQ(g_Map.displayX, 100 - 512);
    EXPECT_EQ(g_Player.y, 2);
}

// On a map wider than the screen the view follows a hero walking right once it
// is past the anchor: 4 sx > 2 (640 - 32), that is more than 304 pixels in.
TEST_F(EventTest, TheViewFollowsTheHeroPastTheAnchor) {
    ASSERT_TRUE(Build(30, 4, {}, 1));
    PlaceHero(18, 2);  // 288 pixels in
    g_Player.moveSpeed = 6;
    g_Map.displayX = 0;
    // Glides end at x 19 (304: not past), then 20, 21, 22, 23 (320 each time,
    // the view moving 64 quarter pixels after each).
    Frames(5, 6);
    Frames(1, 0);
    EXPECT_EQ(g_Player.x, 23);
    EXPECT_EQ(g_Player.pixelX, 23 * 64);
    EXPECT_EQ(g_Map.displayX, 4 * 64);
    EXPECT_EQ(g_Map.displayY, 0);
    // The hero rests at 304 pixels in; each step back left lands at 288, left
    // of the anchor, so the view follows it back by 64 each time.
    Frames(2, 4);
    Frames(1, 0);
    EXPECT_EQ(g_Player.x, 21);
    EXPECT_EQ(g_Map.displayX, 2 * 64);
}
