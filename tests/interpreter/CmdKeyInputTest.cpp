#include "CmdTestWorld.h"
#include "interpreter/CmdKeyInput.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "picture/GameScreen.h"
#include "platform/Headless.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

namespace {

class CmdKeyInputTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        g_InterpServices.pollKeyInput = Interp_PollKeyInput;
        g_Input = Game_Input();
        g_Screen.textEntryState = 0;
    }
    void TearDown() override {
        g_Input = Game_Input();
        Headless_LiftAllFingers();
        CmdWorld::TearDown();
    }
};

constexpr int32_t kConfirm = 0x10, kCancel = 0x20, kSub = 0x40, kWait = 0x80;

TEST_F(CmdKeyInputTest, ReadingAtOnceStoresTheHeldBasicKeyOrZero) {
    struct Case {
        int32_t settings;
        int button;  // held button, -1 none
        int dir4;
        int32_t expected;
    } cases[] = {
        {kConfirm | kCancel | kSub, BUTTON_CONFIRM, 0, 10},
        {kCancel | kSub, BUTTON_CANCEL, 0, 11},
        {kSub, BUTTON_SUB, 0, 12},
        {kSub, BUTTON_CONFIRM, 0, 0},  // confirm is not asked for
        {kConfirm | 1, -1, 6, 6},      // direction kind 1 gives the 4-way direction
        {kConfirm | 1, BUTTON_CONFIRM, 6, 10},  // a button comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        g_Input = Game_Input();
        if (c.button >= 0) g_Input.buttons[c.button] = 1;
        g_Input.dir4 = c.dir4;
        SetVar(3, -7);
        RunScript({C(123, {V(3), c.settings})});
        EXPECT_EQ(Var(3), c.expected);
    }
}

TEST_F(CmdKeyInputTest, WaitingHoldsTheScriptUntilANewPress) {
    g_Input.buttons[BUTTON_SUB] = 1;  // held, but not newly pressed
    RunScript({C(123, {V(3), kSub | kWait}), C(121, {V(4), 5, 0, 0x4})}, 3);
    EXPECT_EQ(Var(3), 0);
    EXPECT_EQ(Var(4), 0) << "the script went on without an answer";
    EXPECT_EQ(main.waitKeyInput, 1);

    g_Input.buttonsPressed[BUTTON_SUB] = 1;
    RunFrames(1);
    EXPECT_EQ(Var(3), 12);
    EXPECT_EQ(main.waitKeyInput, 0);
    RunFrames(1);
    EXPECT_EQ(Var(4), 5);
}

TEST_F(CmdKeyInputTest, WaitStandsStillWhileATextEntryIsOpen) {
    RunScript({C(123, {V(3), kConfirm | kWait})}, 1);
    g_Screen.textEntryState = 1;
    g_Input.buttonsPressed[BUTTON_CONFIRM] = 1;
    RunFrames(2);
    EXPECT_EQ(main.waitKeyInput, 1);
    g_Screen.textEntryState = 0;
    RunFrames(1);
    EXPECT_EQ(Var(3), 10);
}

TEST_F(CmdKeyInputTest, KeyboardWantedCodeAndMouseAndStick) {
    g_Input.keys[46] = 1;  // C, held before the command
    RunScript({C(123, {V(3), 0x100 | kWait | 0x1000, 146})}, 1);
    EXPECT_EQ(Var(3), 146);

    g_Input = Game_Input();
    g_Input.mouseDown[MOUSE_LEFT] = 1;
    g_Input.mouseX = 123;
    RunScript({C(123, {V(3), 0x300 | kConfirm}), C(123, {V(4), 0x300 | 1})});
    EXPECT_EQ(Var(3), 20);
    EXPECT_EQ(Var(4), 123);

    struct Stick {
        int x, y;
        int32_t angle, length;
    } sticks[] = {{1000, 0, 0, 1000}, {0, 1000, 900, 1000}, {-1000, 0, 1800, 1000}, {0, -1000, 2700, 1000},
                  {0, 0, 0, 0}};
    for (const Stick& s : sticks) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        g_Input = Game_Input();
        g_Input.stick[STICK_X] = s.x;
        g_Input.stick[STICK_Y] = s.y;
        RunScript({C(123, {V(3), 0x400 | 3}), C(123, {V(4), 0x400 | 4})});
        EXPECT_EQ(Var(3), s.angle);
        EXPECT_EQ(Var(4), s.length);
    }
    g_Input = Game_Input();
    RunScript({C(123, {V(3), 0x400 | 9}), C(123, {V(4), 0x600 | 1, 0})});
    EXPECT_EQ(Var(3), -3) << "a missing trigger (-1) reads -3";
    EXPECT_EQ(Var(4), -1) << "no touch point";
}

TEST_F(CmdKeyInputTest, TouchReadsThePointOfTheIndexInGamePixels) {
    // A 320 x 240 game drawn at twice its size: the surface is 640 x 480.
    const int savedScale = g_ScreenScale, savedW = g_ScreenWidth, savedH = g_ScreenHeight;
    g_ScreenScale = 2;
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    Headless_Touch(11, true, 101, 61);
    Headless_Touch(-9, true, 700, -30);  // beyond the surface: held to its edges
    SetVar(2, 1);                  // the index, from a variable
    struct Case {
        int32_t sub;
        int32_t index;
        int32_t expected;
    } cases[] = {
        {1, 0, 50},  {2, 0, 30},        // 101 / 2 and 61 / 2, truncated
        {3, 0, 11},                     // the id
        {1, V(2), 320}, {2, V(2), 0},   // clamped to 0..640 / 2 and 0..480 / 2
        {3, V(2), 9},                   // the id's absolute value
        {4, 0, -1}, {0, 0, -1},         // other sub-kinds
        {1, 2, -1}, {1, -1, -1},        // no such point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << c.index);
        SetVar(3, 77);
        RunScript({C(123, {V(3), 0x600 | c.sub, c.index})});
        EXPECT_EQ(Var(3), c.expected);
    }
    // The most negative id still reads as a positive number.
    Headless_Touch(INT32_MIN, true, 0, 0);
    RunScript({C(123, {V(3), 0x600 | 3, 2})});
    EXPECT_EQ(Var(3), INT32_MAX);

    // Waiting: a touch at x = 0 is no answer yet; the finger moving on is.
    Headless_LiftAllFingers();
    Headless_Touch(1, true, 1, 100);
    RunScript({C(123, {V(3), 0x600 | kWait | 1, 0})}, 1);
    EXPECT_EQ(main.waitKeyInput, 1);
    Headless_Touch(1, true, 90, 100);
    RunFrames(1);
    EXPECT_EQ(main.waitKeyInput, 0);
    EXPECT_EQ(Var(3), 45);
    // No finger at all (a mouse press is none): -1 at once, also when waiting.
    Headless_LiftAllFingers();
    g_Input.mouseDown[MOUSE_LEFT] = g_Input.mousePressed[MOUSE_LEFT] = 1;
    RunScript({C(123, {V(3), 0x600 | kWait | 1, 0})}, 1);
    EXPECT_EQ(main.waitKeyInput, 0);
    EXPECT_EQ(Var(3), -1);
    g_ScreenScale = savedScale;
    g_ScreenWidth = savedW;
    g_ScreenHeight = savedH;
}

}  // namespace
