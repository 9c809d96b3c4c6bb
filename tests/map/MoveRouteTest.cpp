#include "EventTestSupport.h"

#include "catalog/MessageCatalog.h"

// Move routes: one movement or facing command per frame, settings chained in
// the same frame, blocked steps with and without skip, repeat, waits, forced
// routes giving the page route back, argument shortcuts and refused codes.

namespace {

// A standing event to run routes on, at tile (2, 2) of a 6 x 6 map.
MapEventData Walker() {
    MapEventData e;
    e.id = 0;
    e.x = 2;
    e.y = 2;
    e.pages.front().graphicFile = "w.png";
    e.pages.front().route.pageFlags = 0x03;
    return e;
}

// Brings a character to rest at its target.
void Settle(Game_Character& c) {
    c.pixelX = c.x * 64;
    c.pixelY = c.y * 64;
    c.jumpFrames = 0;
}

}  // namespace

TEST_F(EventTest, SettingsChainIntoTheStepOfTheSameFrame) {
    ASSERT_TRUE(Build(6, 6, {Walker()}));
    Game_Event& e = Ev(0);
    Route_StartForced(e, Route({Move(29, {5}), Move(36), Move(0), Move(3)}), false);
    EXPECT_EQ(e.moveSpeed, 5);
    EXPECT_TRUE(e.directionFix);
    EXPECT_EQ(e.y, 5);
    EXPECT_EQ(e.routeIndex, 3);
    // Waiting for the glide: nothing more until it arrives.
    e.StepMoveRoute();
    EXPECT_EQ(e.routeIndex, 3);
    Settle(e);
    e.StepMoveRoute();
    EXPECT_EQ(e.y, 4);
    // After the last command the forced route ends and idles the character.
    Settle(e);
    e.StepMoveRoute();
    EXPECT_FALSE(e.forcedRoute);
    EXPECT_EQ(e.idleFrames, 0);
}

TEST_F(EventTest, BlockedStepsRetryUnlessSkipped) {
    for (uint8_t flags : {uint8_t{0}, ROUTE_SKIP}) {
        SCOPED_TRACE(flags);
        ASSERT_TRUE(Build(6, 6, {Walker()}));
        Game_Event& e = Ev(0);
        e.x = 0;
        Settle(e);
        Route_StartForced(e, Route({Move(1), Move(8)}, flags), false);  // step left off the map
        e.StepMoveRoute();
        e.StepMoveRoute();
        EXPECT_EQ(e.x, 0);
        if (flags & ROUTE_SKIP) {
            EXPECT_FALSE(e.forcedRoute);  // skipped the step, turned, then ended
            EXPECT_EQ(e.direction, 2);
        } else {
            EXPECT_TRUE(e.forcedRoute);
            EXPECT_EQ(e.routeIndex, 0);
            EXPECT_EQ(e.direction, 4);  // turned toward the wall all the same
        }
    }
}

TEST_F(EventTest, RepeatWaitAndFacingCommands) {
    ASSERT_TRUE(Build(6, 6, {Walker()}));
    Game_Event& e = Ev(0);

    // Repeat with no commands: nothing, index stays 0, the route never ends.
    Route_StartForced(e, Route({}, ROUTE_REPEAT), false);
    for (int i = 0; i < 3; ++i) e.StepMoveRoute();
    EXPECT_TRUE(e.forcedRoute);
    EXPECT_EQ(e.routeIndex, 0);

    // A wait holds the route until UpdateMotion counted it down; 0 goes on.
    Route_StartForced(e, Route({Move(47, {2}), Move(47, {0}), Move(9)}), false);
    e.forcedRoute = 1;
    EXPECT_EQ(e.routeIndex, 1);
    EXPECT_EQ(e.direction, 2);
    e.UpdateMotion();  // 2 -> 1
    e.UpdateMotion();  // 1 -> 0
    e.UpdateMotion();  // runs: wait 0, then face left
    EXPECT_EQ(e.direction, 4);

    // With the direction fixed the facing commands only advance.
    e.directionFix = 1;
    Route_StartForced(e, Route({Move(8), Move(11), Move(12), Move(25), Move(22)}), false);
    for (int i = 0; i < 5; ++i) e.StepMoveRoute();
    EXPECT_EQ(e.direction, 4);
    EXPECT_FALSE(e.forcedRoute);

    // Diagonal facing on a four-direction sheet falls back by the facing.
    e.directionFix = 0;
    e.eightDirSheet = 0;
    Route_StartForced(e, Route({Move(15)}), false);
    EXPECT_EQ(e.direction, 6);  // up-right while facing left... 4 -> 6
    e.eightDirSheet = 1;
    Route_StartForced(e, Route({Move(12)}), false);
    EXPECT_EQ(e.direction, 1);
}

TEST_F(EventTest, ForcedRouteGivesThePageRouteBackWhereItStopped) {
    MapEventData w = Walker();
    EventPageData& p = w.pages.front();
    p.route.setting0 = 1;
    p.route.setting3 = 0;
    p.route.routeFlags = ROUTE_REPEAT;
    p.route.commands = {Move(8), Move(9), Move(10), Move(11)};
    ASSERT_TRUE(Build(6, 6, {w}));
    Game_Event& e = Ev(0);
    e.idleFrames = 5;
    e.StepPageRoute();
    e.StepPageRoute();
    EXPECT_EQ(e.routeIndex, 2);

    Route_StartForced(e, Route({Move(2)}), false);
    EXPECT_EQ(e.savedRouteIndex, 2);
    EXPECT_EQ(e.x, 5);
    // A second forced route keeps the page route saved, not the first one.
    Route_StartForced(e, Route({Move(2)}), false);
    EXPECT_EQ(e.savedRoute.commands.size(), 4u);
    Settle(e);
    e.StepMoveRoute();
    EXPECT_EQ(e.x, 6);
    Settle(e);
    e.StepMoveRoute();
    EXPECT_FALSE(e.forcedRoute);
    EXPECT_EQ(e.routeIndex, 2);
    EXPECT_EQ(e.route.commands.size(), 4u);
    EXPECT_TRUE(e.savedRoute.commands.empty());
}

TEST_F(EventTest, RouteIndexesOutsideTheRouteAreHeldInside) {
    ASSERT_TRUE(Build(6, 6, {Walker()}));
    Game_Event& e = Ev(0);
    // A negative index (a damaged save) starts from the first command.
    e.route = Route({Move(9), Move(10)});
    e.routeIndex = -5;
    e.StepPageRoute();
    EXPECT_EQ(e.direction, 4);
    EXPECT_EQ(e.routeIndex, 1);
    // An index past the end ends a forced route instead of holding it forever,
    // and a negative saved index comes back as 0.
    e.forcedRoute = 1;
    e.savedRoute = Route({Move(8)});
    e.savedRouteIndex = -3;
    e.routeIndex = 40;
    e.StepMoveRoute();
    EXPECT_FALSE(e.forcedRoute);
    EXPECT_EQ(e.routeIndex, 0);
}

TEST_F(EventTest, JumpCountsAsDoneWhenItStarts) {
    ASSERT_TRUE(Build(6, 6, {Walker()}));
    Game_Event& e = Ev(0);
    Route_StartForced(e, Route({Move(21, {0, 0}), Move(8)}), false);
    EXPECT_GT(e.jumpFrames, 0);
    EXPECT_EQ(e.routeIndex, 1);
    EXPECT_EQ(e.x, 4);
}

TEST_F(EventTest, VariableCommandsAndSelfShortcuts) {
    ASSERT_TRUE(Build(6, 6, {Walker()}));
    Game_Event& e = Ev(0);
    // The page route addresses the event's own self variable 3 and its
    // information field (its x) through the shortcuts.
    e.route = Route({Move(28, {1100003, 7}), Move(55, {1100003, 2}), Move(58, {9190002}),
                     Move(28, {V(1), 9190002}), Move(8)});
    e.routeIndex = 0;
    e.StepPageRoute();
    EXPECT_EQ(g_Variables.ReadInt(1000003), 9);
    EXPECT_EQ(e.height, 4);
    EXPECT_EQ(g_Map.needRefresh, 1);
    // The second argument of 28 is not rewritten in a page route.
    EXPECT_NE(Var(1), 4);
    g_System.errorText.clear();

    // In a forced route every argument is rewritten.
    Route_StartForced(e, Route({Move(28, {V(2), 9190002})}), false);
    EXPECT_EQ(Var(2), 4);

    // Speeds are stored as given and held in their table when used.
    Route_StartForced(e, Route({Move(29, {70000}), Move(31, {-9}), Move(2)}), false);
    EXPECT_EQ(e.moveSpeed, static_cast<int16_t>(70000));
    EXPECT_EQ(e.animSpeed, -9);
    for (int i = 0; i < 200 && e.IsMoving(); ++i) e.UpdateMotion();
    EXPECT_FALSE(e.IsMoving());
}

// A route that changes a variable asks for a refresh that the main interpreter
// honours before it takes the next event: an event whose page that variable
// turned must not start on its old page in the same frame.
TEST_F(EventTest, VariableSetByARouteRefreshesPagesBeforeTheNextEventStarts) {
    for (uint8_t code : {28, 55}) {
        SCOPED_TRACE(int(code));
        MapEventData walker = Walker();
        walker.id = 1;
        walker.x = 4;
        ASSERT_TRUE(Build(6, 6, {Event(0, 1, 1, {Page(0, "", AddToVar(2, 1)), When(Page(0), 1, 1)}), walker}));
        SetVar(1, 0);
        SetVar(2, 0);
        g_Map.RefreshEvents();
        ASSERT_EQ(Ev(0).activePage, 0);
        Ev(0).startRequested = 1;  // the hero confirmed in front of it
        Ev(1).route = Route({Move(code, {V(1), 1, 0}), Move(8)});
        Ev(1).routeIndex = 0;
        Ev(1).StepPageRoute();
        ASSERT_EQ(Var(1), 1);
        g_Screen.interpreter.RunFrame();
        EXPECT_EQ(Ev(0).activePage, 1);
        EXPECT_EQ(Var(2), 0);  // the old page's script never ran
    }
}

TEST_F(EventTest, RefusedSelfCodesAreReportedAndRunWithZero) {
    ASSERT_TRUE(Build(6, 6, {Walker()}));
    const int32_t language = g_EnglishUi;
    g_EnglishUi = 0;
    // A common event's self variable in either route.
    Game_Event& e = Ev(0);
    e.route = Route({Move(47, {1600001}), Move(8)});
    e.routeIndex = 0;
    e.StepPageRoute();
    EXPECT_EQ(e.routeWait, 0);
    EXPECT_NE(g_System.errorText.find("[動作指定]"), std::string::npos) << g_System.errorText;
    EXPECT_EQ(e.direction, 2);

    // A self variable in the hero's forced route.
    g_System.errorText.clear();
    Route_StartForced(g_Player, Route({Move(58, {1100001})}), false);
    EXPECT_EQ(g_Player.height, 0);
    EXPECT_NE(g_System.errorText.find("主人公"), std::string::npos) << g_System.errorText;
    g_EnglishUi = language;
}

TEST_F(EventTest, MoveRouteCommandOfTheInterpreterReachesTheCharacters) {
    ASSERT_TRUE(Build(6, 6, {Walker()}));
    // Hero, follower 2 and the event by the interpreter's numbering.
    g_CmdServices.forceMoveRoute(-2, Route({Move(3)}), false);
    g_CmdServices.forceMoveRoute(-4, Route({Move(9)}), false);
    g_CmdServices.forceMoveRoute(0, Route({Move(1), Move(1)}), true);
    EXPECT_EQ(g_Player.direction, 8);
    EXPECT_EQ(g_Player.followers[1].direction, 4);
    EXPECT_EQ(Ev(0).x, 3);  // the second step waits for the glide
    EXPECT_TRUE(g_InterpServices.characterForcedRoute(0));
    EXPECT_TRUE(g_InterpServices.anyForcedRoute());
    g_Screen.routeNoWait = 1;
    Ev(0).StepMoveRoute();
    EXPECT_EQ(Ev(0).x, 2);
}
