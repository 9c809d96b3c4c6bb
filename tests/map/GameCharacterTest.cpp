/*
 * Drives Game_Character frame by frame through UpdateMotion and checks what each update changes:
 * the glide of pixel position toward the half-tile target, walking patterns, jump arcs, and the
 * shake, blink and flash timers. SetFrameRate picks a factor f of 1 or 2; at f 2 each update
 * covers two frames, so counts halve and per-update distances double. x and y are in half tiles at
 * 64 pixel units each, and MoveTo with a last argument of 0 takes tiles. Further tests cover
 * SlideByPixels, the bounds report of MoveTo, sheet kinds read from graphic names, and the overlay
 * list.
 */
#include "MapTestSupport.h"

#include "shell/GameSystem.h"

// Characters: glide speeds, animation cycles, jumps, pixel slides, placement
// and graphic kinds, at 60 and 30 frames a second.

namespace {

// Frames until the character stops gliding, and its first drawn x on the way.
struct Glide {
    // Number of UpdateMotion calls until IsMoving turns false.
    int frames = 0;
    // pixelX after the first update, which shows the per-update distance.
    int32_t firstX = 0;
};

// Takes one step right and counts updates until IsMoving ends, stopping at 1000 so that a glide
// that never arrives still ends the loop and fails the count check.
Glide GlideRight(Game_Character& c) {
    c.StepRight(false);
    Glide g;
    while (c.IsMoving() && g.frames < 1000) {
        c.UpdateMotion();
        if (g.frames == 0) g.firstX = c.pixelX;
        ++g.frames;
    }
    return g;
}

}  // namespace

TEST_F(MapTest, GlideSpeedFollowsItsTableAndTheFrameFactor) {
    ASSERT_TRUE(Install(EmptyMap(10, 10), {TileSet({})}));
    g_GameData.Value(9) = 12;  // hero table, speed 4
    struct Case {
        const char* what;
        int speed, f;
        bool hero;
        int frames;
        int32_t firstX;
    } cases[] = {
        {"speed 3 at 60", 3, 1, false, 8, 8},
        {"speed 3 at 30", 3, 2, false, 4, 16},
        {"speed 5 at 60", 5, 1, false, 2, 32},
        {"speed 0 at 30", 0, 2, false, 32, 2},
        {"hero table", 4, 1, true, 6, 12},
        {"a speed past the table clamps to 6", 40, 1, false, 1, 64},
        {"a negative speed clamps to 0", -3, 1, false, 64, 1},
    };
    // MoveTo(2, 2, 0) puts the character at half tile 4, and the step ends at 5 * 64. Speed 3
    // moves 8 units per update, taking 8 updates at f 1 or 4 updates of 16 at f 2. The hero table
    // moves 12 units, so it needs 6 updates to cover 64, the last one short.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFrameRate(c.f);
        Game_Character ch;
        ch.id = 1;
        ch.isHero = c.hero;
        ch.MoveTo(2, 2, 0);
        ch.moveSpeed = static_cast<int16_t>(c.speed);
        const Glide g = GlideRight(ch);
        EXPECT_EQ(g.frames, c.frames);
        EXPECT_EQ(g.firstX, 4 * 64 + c.firstX);
        EXPECT_EQ(ch.pixelX, 5 * 64);
    }
}

TEST_F(MapTest, DiagonalGlideUsesTheScreenPercentagesUntilOneAxisArrives) {
    ASSERT_TRUE(Install(EmptyMap(10, 10), {TileSet({})}));
    g_Screen.diagonalPercentX = 50;
    Game_Character ch;
    ch.id = 1;
    ch.MoveTo(2, 2, 0);
    ch.StepDownRight(false);
    ASSERT_EQ(ch.x, 5);
    ASSERT_EQ(ch.y, 5);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int i = 0; i < 9; ++i) {
        ch.UpdateMotion();
        // Offsets from the start at half tile 4, which is 256 units.
        seen.push_back({ch.pixelX - 256, ch.pixelY - 256});
    }
    // Vertical at the full 8 (100 %), horizontal at 4 (50 %) until y arrives,
    // then at the full step.
    EXPECT_EQ(seen[0], std::make_pair(4, 8));
    // y moves 8 and x moves 4 per update until update 8, when y reaches 64 and x moves the full 8
    // in that same update, from 28 to 36.
    EXPECT_EQ(seen[6], std::make_pair(28, 56));
    EXPECT_EQ(seen[7], std::make_pair(36, 64));
    EXPECT_EQ(seen[8], std::make_pair(44, 64));
}

TEST_F(MapTest, WalkingPatternsCycleAtTheAnimationThreshold) {
    struct Case {
        int patterns, f;
        std::vector<int16_t> cycle;
        int framesPerTick;
    } cases[] = {
        {3, 1, {2, 1, 0, 1, 2}, 11},
        {3, 2, {2, 1, 0, 1, 2}, 6},
        {5, 1, {3, 4, 3, 2, 1, 0, 1, 2}, 6},
        {5, 2, {3, 4, 3, 2, 1, 0, 1, 2}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.patterns << " patterns, F " << c.f);
        // Each case starts from fresh thresholds with x far from pixelX 0, so the character stays
        // in motion. A tick is logged when the pattern changes or animCounter returns to 0.
        // firstTick counts updates up to the first tick: 11 at f 1 and 6 at f 2 with three
        // patterns.
        Character_ResetAnimThresholds();
        g_GameData.Option(7) = static_cast<uint8_t>(c.patterns);
        SetFrameRate(c.f);
        Game_Character ch;
        ch.id = 1;
        ch.moveSpeed = 0;
        ch.x = 100;  // far away: it walks all the time
        std::vector<int16_t> ticks;
        int frames = 0, firstTick = 0;
        int16_t last = ch.pattern;
        while (ticks.size() < c.cycle.size() && frames < 2000) {
            ch.UpdateMotion();
            ++frames;
            if (ch.pattern != last || ch.animCounter == 0.0) {
                if (ticks.empty()) firstTick = frames;
                ticks.push_back(ch.pattern);
                last = ch.pattern;
            }
        }
        EXPECT_EQ(ticks, c.cycle);
        EXPECT_EQ(firstTick, c.framesPerTick);
    }
    EXPECT_EQ(g_AnimThresholds[6], 63);
    EXPECT_EQ(g_AnimThresholds[2], 5);
}

TEST_F(MapTest, AStandingCharacterReturnsToItsStandingPattern) {
    Game_Character ch;
    ch.id = 1;
    ch.pattern = 0;  // mid-step
    // Eleven updates bring a still character from mid-step pattern 0 back to basePattern, with
    // animStep 0.
    for (int i = 0; i < 11; ++i) ch.UpdateMotion();
    EXPECT_EQ(ch.pattern, ch.basePattern);
    EXPECT_EQ(ch.animStep, 0);

    // Simple cyclic animation with no pattern count keeps the pattern.
    g_GameData.Option(34) = 1;
    // With these two options and stepAnimation, a still character keeps pattern 3 across 40
    // updates.
    g_GameData.Option(7) = 0;
    Game_Character still;
    still.stepAnimation = 1;
    still.pattern = 3;
    for (int i = 0; i < 40; ++i) still.UpdateMotion();
    EXPECT_EQ(still.pattern, 3);
}

TEST_F(MapTest, JumpsArcAndGlideToTheirTarget) {
    ASSERT_TRUE(Install(EmptyMap(20, 15), {TileSet({})}));
    for (int f : {1, 2}) {
        SCOPED_TRACE(f);
        SetFrameRate(f);
        Game_Character ch;
        ch.id = 1;
        ch.MoveTo(2, 2, 0);
        // Jump(6, 0) lands 6 half tiles further, at x 10, with jumpFrames 18 and jumpHalf 9 at
        // either rate. The lift sampled each update peaks at 48 and returns to 0 over 18 / f
        // samples.
        ch.Jump(6, 0);
        EXPECT_EQ(ch.x, 10);
        EXPECT_EQ(ch.jumpHalf, 9);
        ASSERT_EQ(ch.jumpFrames, 18);
        const int ground = ch.GetScreenY(false);
        std::vector<int> lift;
        while (ch.jumpFrames > 0) {
            ch.UpdateMotion();
            lift.push_back(ground - ch.GetScreenY(false));
        }
        EXPECT_EQ(static_cast<int>(lift.size()), 18 / f);
        EXPECT_EQ(*std::max_element(lift.begin(), lift.end()), 48);
        EXPECT_EQ(lift.back(), 0);
        EXPECT_EQ(ch.pixelX, 10 * 64);
    }

    Game_Character still;
    still.MoveTo(2, 2, 0);
    // A jump in place still takes 12 frames and leaves x at 4.
    still.Jump(0, 0);
    EXPECT_EQ(still.x, 4);
    EXPECT_EQ(still.jumpFrames, 12);
    Game_Character far;
    far.Jump(INT32_MAX, INT32_MIN);  // no overflow; blocked outside the map
    // The extreme fields go to GetScreenY with its result unchecked; the test only needs the call
    // to return.
    far.jumpFrames = INT32_MAX;
    far.jumpHalf = INT32_MIN;
    far.GetScreenY(true);
}

TEST_F(MapTest, PixelSlidesCarryHalfTilesAndStopAtWalls) {
    MapData m = EmptyMap(10, 10);
    m.layers[0][5][1] = Chip(42);  // wall at half tiles 10..11, rows 2..3
    ASSERT_TRUE(Install(m, {TileSet({{42, 0x0F}})}));
    struct Case {
        const char* what;
        int32_t x, slide, dx;
        int32_t expectX, expectSlide;
    } cases[] = {
        {"right across a half tile", 2, 3, 20, 3, 7},
        {"exactly one half tile", 2, 0, 16, 3, 0},
        {"left across a half tile", 2, 3, -5, 1, 14},
        {"into the wall snaps back", 8, 3, 20, 8, 0},
        {"left at the map edge keeps what it can", 0, 3, -5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game_Character ch;
        ch.id = 1;
        ch.x = c.x;
        ch.y = 1;
        ch.slideX = c.slide;
        // A slide unit is 4 pixel units, 16 per half tile. Slide 3 plus 20 is 23, carried as half
        // tile 3 with slide 7; slide 3 minus 5 is -2, giving half tile 1 with slide 14.
        ch.pixelX = c.x * 64 + 4 * c.slide;
        ch.pixelY = 64;
        ch.stepSize = 2;
        // A move that would end in the wall at half tile 9, or left of column 0, falls back to
        // slide 0 on the start column.
        ch.SlideByPixels(c.dx, 0);
        EXPECT_EQ(ch.x, c.expectX);
        EXPECT_EQ(ch.slideX, c.expectSlide);
        EXPECT_EQ(ch.pixelX, c.expectX * 64 + 4 * c.expectSlide);
        EXPECT_EQ(ch.stepSize, 2);
        EXPECT_EQ(ch.sliding, 1);
        // slideDoneX is the distance actually moved in slide units, e.g. -3 when the wall case
        // drops from slide 3 back to 0.
        EXPECT_EQ(ch.slideDoneX, (ch.pixelX - (c.x * 64 + 4 * c.slide)) / 4);
    }
}

TEST_F(MapTest, MoveToOutsideTheMapReportsAndClamps) {
    ASSERT_TRUE(Install(EmptyMap(20, 15), {TileSet({})}));
    Game_Character ch;
    ch.id = 4;
    // With a last argument of 1, MoveTo takes x as given: 30 stays 30, inside the 40 half-tile
    // columns, and nothing is reported.
    ch.MoveTo(30, 5, 1);
    EXPECT_EQ(ch.x, 30);
    EXPECT_TRUE(g_System.errorText.empty());
    // With 0 it takes tiles: x 20 lies past the last tile 19 and clamps to half tile 38, y 5
    // becomes 10, and errorText names the last tile [19,14].
    ch.MoveTo(20, 5, 0);
    EXPECT_EQ(ch.x, 38);
    EXPECT_EQ(ch.y, 10);
    EXPECT_EQ(ch.pixelX, 38 * 64);
    EXPECT_NE(g_System.errorText.find("[19,14]"), std::string::npos) << g_System.errorText;
}

TEST_F(MapTest, GraphicNamesGiveTheirSheetKind) {
    struct Case {
        const char* name;
        int kind;
    } cases[] = {
        {"hero.png", 0}, {"doorT.png", 1}, {"doorT.PNG", 1}, {"doorTX.png", 2}, {"big$.PNG", -1},
        {"doort.png", 0}, {"doorT.Png", 0}, {"", 0},
    };
    // The cases pin exact spelling: "T" before ".png" or ".PNG" gives 1 and "TX" gives 2, while a
    // lower-case "t", the ".Png" suffix and the empty name give 0, and the "$" name gives -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game_Character ch;
        ch.SetGraphic(c.name);
        EXPECT_EQ(ch.sheetKind, c.kind);
    }
    Game_Character ch;
    // Setting index 9 grows overlayNames to 5 entries; after the later calls the list is exactly
    // two entries, and overlayChanged is raised.
    ch.SetOverlayGraphic(9, "top.png");
    EXPECT_EQ(ch.overlayNames.size(), 5u);
    ch.SetOverlayGraphic(2, "mid.png");
    ch.SetOverlayGraphic(5, "");
    EXPECT_EQ(ch.overlayNames, (std::vector<std::string>{"", "mid.png"}));
    EXPECT_EQ(ch.overlayChanged, 1);
}

TEST_F(MapTest, EffectTimersStepOncePerUpdate) {
    Game_Character ch;
    ch.shakeX = 8;
    ch.shakeCount = 100000;
    ch.shakeHalf = 2;
    ch.shakePhase = 4;
    std::vector<int32_t> offsets;
    // shakeX 8 with a half swing of 2 updates moves 4 units per update, out to -8 and back, then
    // to +8, and this large shakeCount does not run out within the window.
    for (int i = 0; i < 8; ++i) {
        ch.UpdateMotion();
        offsets.push_back(ch.offsetX);
    }
    // Out and back once per swing, the side alternating forever.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, -4, -8, -4, 0, 4, 8, 4}));
    EXPECT_GE(ch.shakeCount, 100000);

    ch.blinkPeriod = 3;
    ch.blinkKind = 0;
    ch.flashFrames = 1;
    ch.shakeHalf = 0;  // a saved zero half swing
    // With a zero half swing the updates still run: after 7 of them blinkPhase is 1 and the single
    // flash frame has counted down to 0.
    for (int i = 0; i < 7; ++i) ch.UpdateMotion();
    EXPECT_EQ(ch.blinkPhase, 1);
    EXPECT_EQ(ch.flashFrames, 0);
}
