#include "EventTestSupport.h"

// Map events: page choice, triggers and ranges, autonomous movement, the loop
// wrap, erasing and the parallel page's own interpreter.

TEST_F(EventTest, PageChoiceTakesTheLastPageWhoseConditionsHold) {
    EventPageData first = Page(0, "first.png", AddToVar(1, 1));
    EventPageData second = When(Page(3, "second.png", AddToVar(2, 1)), 5, 1);
    second.route.setting0 = 1;   // custom route
    second.route.setting2 = 5;   // speed
    second.route.pageFlags = 0x3C;  // direction fix, pass-through, on top, tall
    second.direction = 8;
    ASSERT_TRUE(Build(6, 6, {Event(0, 2, 2, {first, second})}));
    Game_Event& e = Ev(0);
    EXPECT_EQ(e.activePage, 0);
    EXPECT_EQ(e.graphicName, "first.png");
    EXPECT_EQ(e.trigger, 0);

    SetVar(5, 1);
    g_Map.needRefresh = 1;
    g_Map.Update();
    EXPECT_EQ(e.activePage, 1);
    EXPECT_EQ(e.graphicName, "second.png");
    EXPECT_EQ(e.trigger, 3);
    EXPECT_EQ(e.moveType, 1);
    EXPECT_EQ(e.moveSpeed, 5);
    EXPECT_EQ(e.direction, 8);
    EXPECT_TRUE(e.directionFix && e.passThrough && e.alwaysOnTop && e.tallCollision);
    ASSERT_EQ(e.commands.size(), 2u);  // the step and the end
    EXPECT_EQ(e.commands[0].intArgs[1], V(2));

    // The same page again changes nothing: route position and facing stay.
    e.routeIndex = 1;
    e.direction = 4;
    e.Refresh();
    EXPECT_EQ(e.routeIndex, 1);
    EXPECT_EQ(e.direction, 4);

    // A page change while a forced route runs keeps the forced route going.
    e.forcedRoute = 1;
    e.route = Route({Move(0), Move(0), Move(0)});
    SetVar(5, 0);
    e.Refresh();
    EXPECT_EQ(e.activePage, 0);
    EXPECT_EQ(e.route.commands.size(), 3u);
    EXPECT_EQ(e.savedRouteIndex, 0);
    EXPECT_EQ(e.savedRoute.commands.size(), first.route.commands.size());
}

TEST_F(EventTest, NoPageLeavesAnInertEvent) {
    ASSERT_TRUE(Build(6, 6, {Event(0, 2, 2, {When(Page(1, "a.png", AddToVar(1, 1)), 5, 1)})}));
    Game_Event& e = Ev(0);
    EXPECT_EQ(e.activePage, -1);
    EXPECT_TRUE(e.graphicName.empty());
    EXPECT_EQ(e.passThrough, 1);
    EXPECT_EQ(e.trigger, 0);
    EXPECT_TRUE(e.commands.empty());
    EXPECT_FALSE(e.startRequested);

    // With its page holding again it takes the page in full and asks to start.
    SetVar(5, 1);
    e.Refresh();
    EXPECT_EQ(e.activePage, 0);
    EXPECT_EQ(e.graphicName, "a.png");
    EXPECT_TRUE(e.startRequested);

    // An event without pages is inert too.
    MapEventData bare = Event(1, 1, 1, {});
    Game_Event none(bare);
    EXPECT_EQ(none.activePage, -1);
    EXPECT_EQ(none.x, 2);
}

TEST_F(EventTest, SelfStartNeedsCommands) {
    ASSERT_TRUE(Build(6, 6, {}));
    EventPageData empty = Page(1);
    empty.commands.clear();
    Game_Event idle(Event(0, 1, 1, {empty}));
    idle.Update();
    EXPECT_FALSE(idle.startRequested);

    Game_Event busy(Event(1, 1, 1, {Page(1, "", AddToVar(1, 1))}));
    EXPECT_TRUE(busy.startRequested);
    // An event being erased does not ask.
    busy.startRequested = 0;
    busy.eraseFrames = busy.eraseFramesLeft = 10;
    busy.CheckTriggers();
    EXPECT_FALSE(busy.startRequested);
}

TEST_F(EventTest, EventTouchRangesAroundTheHero) {
    struct Case {
        const char* what;
        int32_t hx, hy;
        uint8_t r1, r2;
        bool starts;
    } cases[] = {
        {"on the event", 4, 4, 0, 0, true},
        {"one column off", 5, 4, 0, 0, true},
        {"two columns off", 6, 4, 0, 0, false},
        {"one row below", 4, 5, 0, 0, false},
        {"two columns off, range 1", 6, 4, 1, 0, true},
        {"two rows above, range 2", 4, 2, 0, 2, true},
        {"three rows above, range 2", 4, 1, 0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventPageData p = Page(4, "", AddToVar(1, 1));
        p.pageBytes = {0, c.r1, c.r2};
        ASSERT_TRUE(Build(6, 6, {Event(0, 2, 2, {p})}));
        PlaceHero(c.hx, c.hy);
        Game_Event& e = Ev(0);
        e.startRequested = 0;
        e.CheckTriggers();
        EXPECT_EQ(e.startRequested != 0, c.starts);
    }
}

TEST_F(EventTest, EraseFadesThenErases) {
    ASSERT_TRUE(Build(6, 6, {Event(0, 1, 1, {Page(0, "a.png", AddToVar(1, 1))}), Event(1, 3, 3, {Page(0, "b.png")})}));
    // A fade of 0 frames makes the event invisible at once; its next update
    // erases it. The interpreter sees it as erased from the start.
    EXPECT_FALSE(g_InterpServices.eventErased(0));
    ASSERT_TRUE(g_CmdServices.eraseEvent(0, 0));
    EXPECT_EQ(Ev(0).opacity, 0);
    EXPECT_FALSE(Ev(0).erased);
    EXPECT_EQ(Ev(0).activePage, 0);
    EXPECT_TRUE(g_InterpServices.eventErased(0));
    Ev(0).Update();
    EXPECT_TRUE(Ev(0).erased);
    EXPECT_EQ(Ev(0).activePage, -1);
    EXPECT_TRUE(Ev(0).graphicName.empty());
    EXPECT_FALSE(g_CmdServices.eraseEvent(7, 0));

    // A fade of 4 frames at two frames per update: opacity halves, then gone.
    SetFrameRate(2);
    ASSERT_TRUE(g_CmdServices.eraseEvent(1, 4));
    EXPECT_EQ(Ev(1).opacity, 255);
    EXPECT_TRUE(g_InterpServices.eventErased(1));
    Ev(1).Update();
    EXPECT_EQ(Ev(1).opacity, 127);
    EXPECT_FALSE(Ev(1).erased);
    Ev(1).Update();
    EXPECT_EQ(Ev(1).opacity, 0);
    Ev(1).Update();
    EXPECT_TRUE(Ev(1).erased);
    // The fade's last step runs past zero as the games have it; drawing clamps.
    EXPECT_EQ(Ev(1).opacity, -127);
    // Once erased, a refresh never brings a page back.
    g_Map.RefreshEvents();
    EXPECT_EQ(Ev(1).activePage, -1);
}

TEST_F(EventTest, ParallelPageRestartsEveryFrame) {
    EventPageData p = When(Page(2, "", AddToVar(1, 1)), 5, 0);
    ASSERT_TRUE(Build(6, 6, {Event(0, 1, 1, {p})}));
    ASSERT_EQ(Ev(0).interpreters.size(), 1u);
    for (int i = 0; i < 3; ++i) g_Map.Update();
    EXPECT_EQ(Var(1), 3);
    // Leaving the page drops the interpreter.
    SetVar(5, 1);
    g_Map.needRefresh = 1;
    g_Map.Update();
    EXPECT_TRUE(Ev(0).interpreters.empty());
    EXPECT_EQ(Var(1), 3);
}

TEST_F(EventTest, ParallelPageMayChangeItsOwnPage) {
    // The script leaves its page and makes the event take another at once,
    // while its own interpreter is still running.
    std::vector<EventCommand> s{Cmd(121, {V(5), 1, 0, 0}), Cmd(121, {9100006, 8, 0, 0}),
                                Cmd(EventCommand::CODE_END)};
    EventPageData parallel = When(Page(2, "", s), 5, 0);
    EventPageData other = When(Page(0, "b.png"), 5, 1);
    ASSERT_TRUE(Build(6, 6, {Event(0, 1, 1, {parallel, other})}));
    g_Map.Update();
    EXPECT_EQ(Var(5), 1);
    EXPECT_EQ(Ev(0).activePage, 1);
    EXPECT_TRUE(Ev(0).interpreters.empty());
}

TEST_F(EventTest, HalfTileShiftsAtConstruction) {
    EventPageData up = Page(0);
    up.route.pageFlags = 0x40;
    EventPageData left = Page(0);
    left.route.pageFlags = 0x80;
    ASSERT_TRUE(Build(6, 6, {Event(0, 2, 3, {up}), Event(1, 2, 3, {left})}));
    EXPECT_EQ(Ev(0).x, 4);
    EXPECT_EQ(Ev(0).y, 5);
    EXPECT_EQ(Ev(0).pixelY, 5 * 64);
    EXPECT_EQ(Ev(1).x, 3);
    EXPECT_EQ(Ev(1).y, 6);
    EXPECT_EQ(Ev(1).pixelX, 3 * 64);
}

TEST_F(EventTest, CustomRouteWaitsForTheMoveFrequency) {
    EventPageData p = Page(0);
    p.route.setting0 = 1;  // custom route
    p.route.setting3 = 1;  // frequency: 20 idle frames between moves
    p.route.routeFlags = ROUTE_REPEAT;
    p.route.commands = {Move(2)};
    ASSERT_TRUE(Build(8, 4, {Event(0, 1, 1, {p})}));
    int firstMove = -1;
    for (int frame = 1; frame <= 30 && firstMove < 0; ++frame) {
        g_Map.Update();
        if (Ev(0).x != 2) firstMove = frame;
    }
    EXPECT_EQ(firstMove, 21);
    // No autonomous move while the main interpreter runs an event, unless
    // moving during events is allowed.
    Ev(0).idleFrames = 100;
    g_Screen.interpreter.StartOwnRun(AddToVar(1, 1), -1, -1);
    const int32_t before = Ev(0).x;
    Ev(0).pixelX = Ev(0).x * 64;
    g_Map.Update();
    EXPECT_EQ(Ev(0).x, before);
    g_Screen.moveDuringEvents = 1;
    Ev(0).idleFrames = 100;
    g_Map.Update();  // the repeating route turns back to its start
    g_Map.Update();
    EXPECT_EQ(Ev(0).x, before + 1);
}

TEST_F(EventTest, RandomAndApproachingMovementTypes) {
    EventPageData random = Page(0, "r.png");
    random.route.setting0 = 2;
    random.route.setting3 = 0;
    EventPageData approach = Page(0, "a.png");
    approach.route.setting0 = 3;
    approach.route.setting3 = 0;
    ASSERT_TRUE(Build(20, 20, {Event(0, 5, 5, {random}), Event(1, 15, 15, {approach})}));
    PlaceHero(34, 34);  // tile (17, 17): the approaching event is 4 half tiles away each way
    Rand_Generate(2, 12345);
    int randomMoves = 0, closer = 0;
    for (int frame = 0; frame < 400; ++frame) {
        const int32_t rx = Ev(0).x, ry = Ev(0).y;
        const int64_t before = std::llabs(Ev(1).x - 34LL) + std::llabs(Ev(1).y - 34LL);
        g_Map.Update();
        if (Ev(0).x != rx || Ev(0).y != ry) {
            ++randomMoves;
            EXPECT_LE(std::abs(Ev(0).x - rx), 1);
            EXPECT_LE(std::abs(Ev(0).y - ry), 1);
        }
        const int64_t after = std::llabs(Ev(1).x - 34LL) + std::llabs(Ev(1).y - 34LL);
        if (after < before) ++closer;
    }
    EXPECT_GT(randomMoves, 10);
    EXPECT_GT(closer, 3);
    // The approaching event ends next to the hero: it cannot step onto it.
    EXPECT_LE(std::llabs(Ev(1).x - 34LL) + std::llabs(Ev(1).y - 34LL), 6);
}

TEST_F(EventTest, LoopWrapIsAtOnceSidewaysAndOnArrivalUpward) {
    EventPageData p = Page(0);
    ASSERT_TRUE(Build(4, 4, {Event(0, 0, 0, {p})}, 3));
    Game_Event& e = Ev(0);
    e.StepLeft(false);
    e.Update();
    EXPECT_EQ(e.x, 7);
    e = Game_Event(g_Map.mapData.events[0]);
    e.StepUp(false);
    e.Update();
    EXPECT_EQ(e.y, -1);
    for (int i = 0; i < 20 && e.y < 0; ++i) e.Update();
    EXPECT_EQ(e.y, 7);
    EXPECT_EQ(e.pixelY, 7 * 64);
}

TEST_F(EventTest, TouchStepAskedWhenBlockedByTheHero) {
    EventPageData p = Page(4, "t.png", AddToVar(1, 1));
    p.route.setting0 = 1;
    p.route.setting3 = 0;
    p.route.commands = {Move(2)};  // step right, into the hero
    ASSERT_TRUE(Build(8, 4, {Event(0, 1, 1, {p})}));
    PlaceHero(4, 2);
    g_Player.SetGraphic("hero.png");
    Ev(0).idleFrames = 100;
    Ev(0).StepPageRoute();
    EXPECT_EQ(Ev(0).x, 2);  // blocked
    EXPECT_TRUE(Ev(0).startRequested);
    // The main interpreter takes it and runs it.
    g_Screen.interpreter.RunFrame();
    EXPECT_EQ(Var(1), 1);
}

// The event-free check matches a tall event at the point one row below its
// own row (the event's row equals y - 1), not above it as the step check does;
// kept as the games were made against it.
TEST_F(EventTest, TallEventRowTestOfTheFreeCheckIsPinned) {
    EventPageData p = Page(0, "tall.png");
    p.route.pageFlags = 0x20;
    ASSERT_TRUE(Build(6, 6, {Event(0, 2, 2, {p})}));
    EXPECT_FALSE(Map_IsFreeOfEvents(4, 4));
    EXPECT_FALSE(Map_IsFreeOfEvents(4, 5));  // the row below the event's
    EXPECT_TRUE(Map_IsFreeOfEvents(4, 3));   // the row above it is free
}

TEST_F(EventTest, DiagonalPixelSlideTouchesTheCornerCell) {
    EventPageData p = Page(4, "solid.png", AddToVar(1, 1));
    ASSERT_TRUE(Build(8, 8, {Event(0, 2, 2, {p})}));
    PlaceHero(6, 5);  // beside the corner cell (5, 5), not beside the event
    Game_Event& e = Ev(0);
    e.Update();
    EXPECT_FALSE(e.startRequested);
    e.slideAskedX = 3;
    e.slideAskedY = 3;
    e.Update();
    EXPECT_TRUE(e.startRequested);
    EXPECT_EQ(e.slideAskedX, 0);  // the frame's slide fields are cleared
}

TEST_F(EventTest, CharacterInformationCodesReachTheCharacters) {
    ASSERT_TRUE(Build(8, 8, {Event(3, 2, 1, {Page(0, "e.png")})}));
    PlaceHero(6, 5);
    g_Player.followers[0].x = 9;
    struct Case {
        const char* what;
        int32_t code;
        int32_t expect;
    } reads[] = {
        {"event x in tiles", 9100030, 2},
        {"event y in half tiles", 9100033, 2},
        {"hero x in half tiles", 9180002, 6},
        {"hero y in tiles", 9180001, 2},
        {"follower 1 x", 9180012, 9},
        {"follower 5 exists", 9180052, 6},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(g_Variables.ReadInt(c.code), c.expect);
    }
    g_Variables.WriteInt(9180006, 4);  // the hero faces left
    EXPECT_EQ(g_Player.direction, 4);
    g_Variables.WriteInt(9100032, 7);  // the event's half-tile x
    EXPECT_EQ(Ev(0).x, 7);
    g_Variables.WriteInt(9180017, 5);  // follower 1 slides 5 pixels right
    EXPECT_EQ(g_Player.followers[0].slideX, 5);
    EXPECT_FALSE(g_VarServices.characterExists(4));
    EXPECT_TRUE(g_InterpServices.characterExists(-7));
    EXPECT_FALSE(g_InterpServices.characterExists(-8));
}
