// The mouse in the input poll: drawing-surface pixels to game pixels at screen
// scale 1 and 2, clamping, buttons pressed outside the screen, movement, the
// wheel after a focus change, simulated mouse input and the cursor.
#include <gtest/gtest.h>

#include "InputTestSupport.h"

namespace {

// Position is in drawing-surface pixels. Button bits are 1 left, 2 right and 4 middle, as the
// button steps show. `active` is left at DeskState's default, which these tests poll as a read
// window.
DeskState Mouse(int x, int y, int buttons = 0, int wheel = 0) {
    DeskState s;
    s.mouseX = x;
    s.mouseY = y;
    s.mouseButtons = buttons;
    s.wheel = wheel;
    return s;
}

}  // namespace

// The position is clamped to 0..width and 0..height, then divided by the scale with truncation. So
// 900 at scale 2 clamps to 640 and gives 320, not 450. 101 and 33 give 50 and 16. Note the clamp
// lets x reach 640, one past the last pixel.
TEST(InputMouse, PositionInGamePixelsAtEachScreenScale) {
    struct Case {
        const char* name;
        int scale, width, height;  // drawing surface
        int x, y;
        int gameX, gameY;
    } cases[] = {
        {"scale 1 corner", 1, 640, 480, 639, 479, 639, 479},
        {"scale 2 corner", 2, 640, 480, 639, 479, 319, 239},
        {"scale 2 odd pixel", 2, 640, 480, 101, 33, 50, 16},
        {"right of and above the screen clamp", 1, 640, 480, 700, -5, 640, 0},
        {"clamped before the division", 2, 640, 480, 900, 500, 320, 240},
        {"left of the screen", 2, 640, 480, -40, 10, 0, 5},
        {"wide screen at scale 1", 1, 800, 600, 799, 599, 799, 599},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputDesk desk;
        desk.settings.screenScale = c.scale;
        desk.settings.screenWidth = c.width;
        desk.settings.screenHeight = c.height;
        desk.Poll(Mouse(c.x, c.y));
        EXPECT_EQ(desk.in.mouseX, c.gameX);
        EXPECT_EQ(desk.in.mouseY, c.gameY);
        EXPECT_EQ(desk.in.mouseRawX, c.x) << "the raw position stays unclamped";
        EXPECT_EQ(desk.in.mouseRawY, c.y);
    }
}

// At scale 2, (20,20) to (60,100) is game (10,10) to (30,50), so the movement is (20,40) in game
// pixels. An inactive poll keeps the last position and reports no movement.
TEST(InputMouse, MovementAndTheInactiveWindow) {
    InputDesk desk;
    desk.settings.screenScale = 2;
    desk.Poll(Mouse(20, 20));
    desk.Poll(Mouse(60, 100));
    EXPECT_EQ(desk.in.mouseDX, 20);
    EXPECT_EQ(desk.in.mouseDY, 40);
    DeskState away = Mouse(600, 400);
    away.active = false;
    desk.Poll(away);
    EXPECT_EQ(desk.in.mouseX, 30) << "an unread position keeps its game-pixel value";
    EXPECT_EQ(desk.in.mouseY, 50);
    EXPECT_EQ(desk.in.mouseDX, 0);
    desk.in.mouseEnabled = 0;
    desk.Poll(Mouse(600, 400, 1));
    EXPECT_EQ(desk.in.mouseX, 30) << "a switched-off mouse is not read";
    EXPECT_FALSE(desk.in.mouseDown[MOUSE_LEFT]);
}

// A button that goes down with the cursor outside is ignored. If it is still held when the cursor
// comes inside, it counts as a fresh press; once down, it stays down outside. x = 640 counts as
// inside, the same bound the position clamp allows.
TEST(InputMouse, ButtonsPressedOutsideTheScreenDoNotCount) {
    struct Step {
        int x, buttons;
        int left, leftPressed, right;
    };
    const Step steps[] = {
        {700, 1, 0, 0, 0},   // pressed outside: ignored
        {300, 1, 1, 1, 0},   // still held, now inside: a press
        {900, 1, 1, 0, 0},   // dragged out: stays down
        {900, 0, 0, 0, 0},   // released outside
        {640, 2, 0, 0, 1},   // the edge counts as inside
        {100, 6, 0, 0, 1},   // middle joins
    };
    InputDesk desk;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i + 1);
        desk.Poll(Mouse(steps[i].x, 10, steps[i].buttons));
        EXPECT_EQ(desk.in.mouseDown[MOUSE_LEFT], steps[i].left);
        EXPECT_EQ(desk.in.mousePressed[MOUSE_LEFT], steps[i].leftPressed);
        EXPECT_EQ(desk.in.mouseDown[MOUSE_RIGHT], steps[i].right);
    }
    EXPECT_EQ(desk.in.mouseDown[MOUSE_MIDDLE], 1);
    EXPECT_EQ(desk.in.mousePressed[MOUSE_MIDDLE], 1);
}

// Wheel turns count only after two active polls in a row. An inactive poll breaks that run, so the
// first two polls after focus returns are dropped too.
TEST(InputMouse, WheelCountsAfterTwoActivePolls) {
    InputDesk desk;
    const struct {
        bool active;
        int wheel, expected;
    } steps[] = {
        {true, 1, 0},    // the first polls have no active history
        {true, 1, 0},
        {true, -2, -2},
        {false, 3, 0},   // not read
        {true, 4, 0},    // focus came back: this turn is not input
        {true, 5, 0},
        {true, 1, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i + 1);
        DeskState s = Mouse(10, 10, 0, steps[i].wheel);
        s.active = steps[i].active;
        desk.Poll(s);
        EXPECT_EQ(desk.in.wheel, steps[i].expected);
    }
}

// The simulated x is in surface pixels and is divided by the scale like a read one: 200 becomes
// 100. With the window inactive, the real position is not read. The simulated values are used up
// by one poll: the next poll has the middle button up and keeps x at 100.
TEST(InputMouse, SimulatedMouseInput) {
    InputDesk desk;
    desk.settings.screenScale = 2;
    desk.in.injectMouseX = 200;
    desk.in.injectMouseButtons[INJECT_MOUSE_MIDDLE] = 1;
    desk.in.injectWheelSet = 1;
    desk.in.injectWheel = -3;
    DeskState s = Mouse(10, 40);
    s.active = false;
    desk.Poll(s);
    EXPECT_EQ(desk.in.mouseX, 100) << "the simulated x replaces the read one";
    EXPECT_EQ(desk.in.mouseY, 0) << "y was neither read nor simulated";
    EXPECT_EQ(desk.in.mouseDown[MOUSE_MIDDLE], 1);
    EXPECT_EQ(desk.in.mouseDown[MOUSE_RIGHT], 0);
    EXPECT_EQ(desk.in.wheel, -3);
    EXPECT_EQ(desk.in.injectMouseX, INJECT_MOUSE_NONE);
    EXPECT_EQ(desk.in.injectWheelSet, 0);
    desk.Poll(s);
    EXPECT_EQ(desk.in.mouseDown[MOUSE_MIDDLE], 0);
    EXPECT_EQ(desk.in.mouseX, 100);
}

// Poll returns a cursor request. A shown cursor is kept. A hidden one is hidden over the screen at
// y 0 and kept at y −1. It is shown at y −2, over the title bar, and whenever the window is
// inactive.
TEST(InputMouse, CursorFollowsTheScreenSwitch) {
    struct Case {
        bool show, active;
        int y, request;
    } cases[] = {
        {true, true, 10, INPUT_CURSOR_KEEP},
        {false, true, 0, INPUT_CURSOR_HIDE},
        {false, true, -1, INPUT_CURSOR_KEEP},
        {false, true, -2, INPUT_CURSOR_SHOW},  // over the title bar
        {false, false, 10, INPUT_CURSOR_SHOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        InputDesk desk;
        desk.settings.showMouseCursor = c.show;
        DeskState s = Mouse(10, c.y);
        s.active = c.active;
        EXPECT_EQ(desk.Poll(s), c.request);
    }
}
