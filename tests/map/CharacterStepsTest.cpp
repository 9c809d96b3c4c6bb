/*
 * Checks how Game_Character decides on and takes single steps on maps installed through the
 * MapTest fixture. Each test calls Install first, which sets the global map state that CanMove and
 * the step methods read, then builds characters with Walker and checks CanMove answers, positions
 * after a step, and facings. Character x and y are in half tiles, two per tile, at 64 pixel units
 * per half tile, while map chips and EventAt take tile coordinates. Some cases also set the shared
 * g_Player, g_GameData options or the random generator, so each test sets what it reads before
 * calling the method under test.
 */
#include "MapTestSupport.h"

#include "shell/Random.h"

// Steps: the passability of a step in every direction, at the edges and across
// loops, against walls, events and the hero; corner sliding, approach, turns.

namespace {

// Builds a character at half tile (x, y) with its pixel position set to match at 64 units per half
// tile, so a step starts from grid and pixel position agreeing.
Game_Character Walker(int32_t x, int32_t y, int32_t id = 1) {
    Game_Character c;
    c.id = id;
    c.x = x;
    c.y = y;
    c.pixelX = x * 64;
    c.pixelY = y * 64;
    return c;
}

// Event data in tiles; the installed map holds it at twice those values in half tiles, e.g. tile
// (2, 1) becomes half tile (4, 2).
MapEventData EventAt(int32_t id, int32_t tx, int32_t ty) {
    MapEventData e;
    e.id = id;
    e.x = tx;
    e.y = ty;
    return e;
}

// Encodes CanMove from the character's own position for the numpad directions in the order 1 2 3 4
// 6 7 8 9, with the digit when open and '.' when blocked; a walker that can only go down,
// down-right and right gives ".23.6...".
std::string Directions(Game_Character& c) {
    std::string open;
    for (int d : {1, 2, 3, 4, 6, 7, 8, 9}) open += c.CanMove(c.x, c.y, d) ? char('0' + d) : '.';
    return open;
}

}  // namespace

// The map is 4 x 4 tiles, so 8 x 8 half tiles. Loop 0 closes every edge. Loop 1 wraps only
// sideways, so from (0, 0) the steps 1 and 4 open while 7, 8 and 9 stay shut at the top. Loop 3
// wraps both ways.
TEST_F(MapTest, StepsInEveryDirectionAtTheEdgesAndAcrossLoops) {
    struct Case {
        const char* what;
        int loop;
        int32_t x, y;
        const char* open;  // directions 1 2 3 4 6 7 8 9, '.' where blocked
    } cases[] = {
        {"middle", 0, 3, 3, "12346789"},
        {"top-left corner", 0, 0, 0, ".23.6..."},
        {"bottom-right corner", 0, 6, 6, "...4.78."},
        {"top-left on a loop map", 3, 0, 0, "12346789"},
        {"bottom-right on a loop map", 3, 7, 7, "12346789"},
        {"left edge, horizontal loop only", 1, 0, 0, "12346..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Install runs again for each case because the loop setting belongs to the installed map.
        ASSERT_TRUE(Install(EmptyMap(4, 4), {TileSet({})}, c.loop));
        Game_Character w = Walker(c.x, c.y);
        EXPECT_EQ(Directions(w), c.open);
    }

    // Walls, and a step that wraps around the loop.
    MapData m = EmptyMap(4, 4);
    // Layer indices are [layer][tile x][tile y], so this puts chip 42 at tile (2, 1).
    m.layers[0][2][1] = Chip(42);  // half tiles 4..5 x 2..3
    ASSERT_TRUE(Install(m, {TileSet({{42, 0x0F}})}, 3));
    Game_Character w = Walker(2, 1);
    // From (2, 1) only down-right (3) and right (6) meet the wall; down (2) and up-right (9) pass
    // beside it.
    EXPECT_EQ(Directions(w), "12.4.789");
    Game_Character edge = Walker(7, 5);
    // On the looping map a step right from the last column 7 leaves x at 8 instead of wrapping it
    // to 0, and CanMove still allows right from there.
    edge.StepRight(false);
    EXPECT_EQ(edge.x, 8);
    EXPECT_TRUE(edge.CanMove(edge.x, edge.y, 6));
}

TEST_F(MapTest, TallCharactersTestTheRowAbove) {
    MapData m = EmptyMap(4, 4);
    m.layers[0][1][0] = Chip(42);  // tile row 0 above the walker
    ASSERT_TRUE(Install(m, {TileSet({{42, 0x0F}})}));
    Game_Character w = Walker(2, 2);
    EXPECT_TRUE(w.CanMove(2, 2, 8));
    // A plain walker at half tile (2, 2) may step up under the wall at tile (1, 0); with
    // tallCollision set the same step up is refused, while stepping down stays open.
    w.tallCollision = 1;
    EXPECT_FALSE(w.CanMove(2, 2, 8));
    EXPECT_TRUE(w.CanMove(2, 2, 2));
}

TEST_F(MapTest, EventsAndTheHeroBlockByGraphicAndRole) {
    MapData m = EmptyMap(6, 6);
    m.events.push_back(EventAt(0, 2, 1));  // half tile (4, 2), no graphic
    m.events.push_back(EventAt(1, 2, 3));  // half tile (4, 6)
    ASSERT_TRUE(Install(m, {TileSet({})}));
    ASSERT_EQ(g_Map.events.size(), 2u);
    // Clearing passThrough on both events leaves only the graphic, and whether the mover is the
    // hero, to decide each case below.
    for (auto& e : g_Map.events) e.passThrough = 0;
    g_Map.events[1].SetGraphic("box.png");

    Game_Character hero = Walker(2, 2, CHARACTER_HERO_ID);
    hero.isHero = 1;
    Game_Character other = Walker(2, 2, 7);
    struct Case {
        const char* what;
        Game_Character* mover;
        int32_t x, y;
        int d;
        bool expect;
    } cases[] = {
        {"hero passes an event without graphic", &hero, 2, 2, 6, true},
        {"an event is stopped by it", &other, 2, 2, 6, false},
        {"one column past it still meets it", &other, 4, 2, 6, false},
        {"two columns away is clear", &other, 0, 2, 6, true},
        {"hero stopped by an event with graphic", &hero, 2, 6, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two movers are shared across the cases, so each case sets the position first. Event
        // 0 at half tile (4, 2) stops a non-hero moving right from column 2 and from column 4, but
        // not from column 0.
        c.mover->x = c.x;
        c.mover->y = c.y;
        EXPECT_EQ(c.mover->CanMove(c.x, c.y, c.d), c.expect);
    }
    // With passThrough set, the graphic blocks neither the hero's step nor Map_IsFreeOfEvents.
    g_Map.events[1].passThrough = 1;
    EXPECT_TRUE(hero.CanMove(2, 6, 6));
    EXPECT_TRUE(Map_IsFreeOfEvents(4, 6));
    g_Map.events[1].passThrough = 0;
    EXPECT_FALSE(Map_IsFreeOfEvents(4, 6));
    // Map_IsFreeOfEvents takes half-tile coordinates: the event at (4, 6) also fills column 5, and
    // event 0 at (4, 2) does not count because it has no graphic.
    EXPECT_FALSE(Map_IsFreeOfEvents(5, 6));
    EXPECT_TRUE(Map_IsFreeOfEvents(4, 2));  // no graphic

    // The hero blocks an event that shows a graphic; one without passes.
    g_Player.x = 8;
    // The hero sits at half tile (8, 8) and the ghost steps right from (6, 8) toward it.
    g_Player.y = 8;
    Game_Character ghost = Walker(6, 8, 9);
    EXPECT_TRUE(ghost.CanMove(6, 8, 6));
    ghost.SetGraphic("ghost.png");
    EXPECT_FALSE(ghost.CanMove(6, 8, 6));
    // A chip graphic with an empty file name still counts as shown, so the hero keeps blocking
    // until the hero's own passThrough is set.
    ghost.chipGraphic = 3;
    ghost.SetGraphic("");
    EXPECT_FALSE(ghost.CanMove(6, 8, 6));
    g_Player.passThrough = 1;
    EXPECT_TRUE(ghost.CanMove(6, 8, 6));
}

TEST_F(MapTest, DiagonalStepsSlideAlongCorners) {
    MapData m = EmptyMap(6, 6);
    m.layers[0][2][2] = Chip(42);  // only the corner cell down-right of the walker
    ASSERT_TRUE(Install(m, {TileSet({{42, 0x0F}})}));

    // Without cornerSlide the blocked diagonal is refused and the walker stays put.
    Game_Character plain = Walker(2, 2);
    plain.StepDownRight(false);
    EXPECT_EQ(std::make_pair(plain.x, plain.y), std::make_pair(2, 2));

    Game_Character slider = Walker(2, 2);
    slider.cornerSlide = 1;
    slider.eightDirSheet = 0;
    slider.direction = 4;
    slider.StepDownRight(false);
    EXPECT_EQ(std::make_pair(slider.x, slider.y), std::make_pair(2, 3));  // vertical first
    EXPECT_EQ(slider.direction, 6);  // the diagonal's facing, not the slide's
    EXPECT_EQ(slider.lastStepDirection, 2);

    Game_Character zig = Walker(2, 2);
    zig.cornerSlide = 1;
    // After a down step (2), the next corner slide takes the horizontal part of the diagonal, so
    // the two parts alternate.
    zig.lastStepDirection = 2;
    zig.StepDownRight(false);
    EXPECT_EQ(std::make_pair(zig.x, zig.y), std::make_pair(3, 2));  // then horizontal

    // At (0, 0) the down-left step is refused at the map edge even with slide offsets set.
    // Down-right then moves the full diagonal, faces 3 on the eight-direction sheet and keeps
    // slideX.
    Game_Character open = Walker(0, 0);
    open.eightDirSheet = 1;
    open.slideX = 5;
    open.slideY = 5;
    open.StepDownLeft(false);  // blocked at the left edge; no slide allowed
    EXPECT_EQ(open.x, 0);
    open.StepDownRight(false);
    EXPECT_EQ(std::make_pair(open.x, open.y), std::make_pair(1, 1));
    EXPECT_EQ(open.direction, 3);
    EXPECT_EQ(open.slideX, 5);  // down-right keeps the offsets where it is free
}

TEST_F(MapTest, ApproachTieBreakDrawsFromTheGameGenerator) {
    ASSERT_TRUE(Install(EmptyMap(10, 10), {TileSet({})}));
    // With the hero at (4, 4), the walker at (2, 2) is 2 away on both axes, so the generator
    // breaks the tie: the even draw from state 2 steps along x to (3, 2), the odd draw from state
    // 1 along y to (2, 3).
    g_GameData.Option(2) = 4;
    g_Player.x = 4;
    g_Player.y = 4;
    struct Case {
        uint32_t state;  // 1 draws 16807 (odd), 2 draws 33614 (even)
        int32_t x, y;
    } cases[] = {{2, 3, 2}, {1, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Rand_Generate(2, c.state);
        Game_Character w = Walker(2, 2);
        w.MoveTowardHero();
        EXPECT_EQ(w.x, c.x);
        EXPECT_EQ(w.y, c.y);
    }

    // With Option(2) at 8 the approach steps diagonally from (2, 2) to (3, 3) and raises
    // cornerSlideOnce; moving away from (2, 3) also goes diagonally, to (1, 2).
    g_GameData.Option(2) = 8;
    Game_Character w = Walker(2, 2);
    w.MoveTowardHero();
    EXPECT_EQ(std::make_pair(w.x, w.y), std::make_pair(3, 3));
    EXPECT_EQ(w.cornerSlideOnce, 1);
    Game_Character away = Walker(2, 3);
    away.MoveAwayFromHero();
    EXPECT_EQ(std::make_pair(away.x, away.y), std::make_pair(1, 2));
    Game_Character target = Walker(2, 2);
    target.MoveTowardTarget(false, 1, 4);  // half tile (2, 8)
    EXPECT_EQ(std::make_pair(target.x, target.y), std::make_pair(2, 3));
    target.MoveTowardTarget(true, 55, 0);  // nobody: no move
    EXPECT_EQ(target.y, 3);
}

TEST_F(MapTest, TurnsFaceTheHeroAndFollowTheSheet) {
    ASSERT_TRUE(Install(EmptyMap(20, 20), {TileSet({})}));
    g_Player.x = 4;
    g_Player.y = 4;
    struct Case {
        int32_t x, y;
        bool eight;
        int face;
    } cases[] = {
        {7, 5, false, 8}, {7, 5, true, 7}, {8, 5, false, 4}, {4, 9, false, 8}, {1, 4, true, 6},
    };
    // With the hero at (4, 4), a four-direction sheet at (7, 5) faces up (8), but one column
    // further at (8, 5) it faces left (4); an eight-direction sheet at (7, 5) faces up-left (7).
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Game_Character w = Walker(c.x, c.y);
        w.eightDirSheet = c.eight;
        w.TurnTowardHero();
        EXPECT_EQ(w.direction, c.face);
    }

    // The walker starts facing down (2). Four right turns give 4 8 6 2, quarter turns clockwise on
    // screen. Eight left turns on an eight-direction sheet pass through every direction back to 2.
    Game_Character t = Walker(0, 0);
    t.eightDirSheet = 0;
    std::string four, eight;
    for (int i = 0; i < 4; ++i) {
        t.TurnRight();
        four += char('0' + t.direction);
    }
    t.eightDirSheet = 1;
    for (int i = 0; i < 8; ++i) {
        t.TurnLeft();
        eight += char('0' + t.direction);
    }
    EXPECT_EQ(four, "4862");
    EXPECT_EQ(eight, "36987412");
    // directionFix stops the turn, so the facing stays 2.
    t.directionFix = 1;
    t.TurnRight();
    EXPECT_EQ(t.direction, 2);

    Game_Character v = Walker(0, 0);
    v.eightDirSheet = 1;
    struct Vec {
        int dx, dy, face;
    } vecs[] = {{0, -1, 8}, {1, -1, 9}, {1, 0, 6}, {1, 1, 3}, {0, 1, 2}, {-1, 1, 1}, {-1, 0, 4}, {-1, -1, 7}};
    // FaceVector maps each unit vector, with y growing downward, onto the numpad facing, e.g. (1,
    // -1) to up-right 9.
    for (const auto& c : vecs) {
        v.FaceVector(c.dx, c.dy);
        EXPECT_EQ(v.direction, c.face) << c.dx << "," << c.dy;
    }

    // MoveBackward steps against the facing, from x 4 to 3, while still facing right, and leaves
    // directionFix cleared afterwards.
    Game_Character back = Walker(4, 4);
    back.direction = 6;
    back.MoveBackward();
    EXPECT_EQ(back.x, 3);
    EXPECT_EQ(back.direction, 6);
    EXPECT_EQ(back.directionFix, 0);
}

TEST_F(MapTest, HeroStepsAreRecordedForTheFollowers) {
    ASSERT_TRUE(Install(EmptyMap(10, 10), {TileSet({})}));
    g_Player.x = 4;
    g_Player.y = 4;
    g_Player.StepRight(false);
    g_Player.StepDown(false);
    // stepTrail lists the newest step first: right (6) then down (2) gives {2, 6}.
    EXPECT_EQ(g_Player.stepTrail, (std::vector<int32_t>{2, 6}));
    EXPECT_EQ(g_Player.stepped, 1);
    // In formationMode the step up adds nothing to stepTrail and is stored as formationStep 8
    // instead.
    g_Player.formationMode = 1;
    g_Player.StepUp(false);
    EXPECT_EQ(g_Player.stepTrail.size(), 2u);
    EXPECT_EQ(g_Player.formationStep, 8);
}
