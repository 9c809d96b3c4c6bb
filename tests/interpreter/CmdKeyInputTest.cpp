#include "CmdTestWorld.h"
#include "interpreter/CmdKeyInput.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "picture/GameScreen.h"
#include "shell/Input.h"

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

}  // namespace
