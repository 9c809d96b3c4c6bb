// The input poll from device states to what the game reads: directions with
// axis winners and the 4-way rule, hats and sticks, key repeat, new presses,
// simulated input and the enable tables, the inactive window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputTestSupport.h"

namespace {

// One-letter names for the four arrow keys, so each step in the direction tables fits on one line.
constexpr int U = KEY_UP, D = KEY_DOWN, L = KEY_LEFT, R = KEY_RIGHT;

// One poll in a direction case: the keys held during that poll, and the dir8 and dir4 the record
// must show after it.
struct DirStep {
    std::vector<int> keys;
    int dir8, dir4;
};
// A named series of polls run on one desk, so axis winners and the 4-way flag carry from one step
// to the next.
struct DirCase {
    const char* name;
    std::vector<DirStep> steps;
};

// Each case gets a fresh InputDesk, so no winner or held key leaks between cases. Within a case
// the desk keeps its state, and every step depends on the step before it. The two traces name the
// case and the 1-based poll when an expectation fails.
void RunDirCases(const std::vector<DirCase>& cases) {
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputDesk desk;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("poll " + std::to_string(i + 1));
            // Only the keys are set, so the hat stays centred (-1), the pad is empty and the
            // window is active, and the keyboard alone decides the direction.
            DeskState s;
            s.keys = c.steps[i].keys;
            desk.Poll(s);
            EXPECT_EQ(desk.in.dir8, c.steps[i].dir8);
            EXPECT_EQ(desk.in.dir4, c.steps[i].dir4);
        }
    }
}

}  // namespace

// When both keys of an axis are held, the one pressed later wins, and releasing the winner hands
// the axis back. For example, D is held (2), then U is added (8): U is the new press, so it owns
// the vertical axis until it is released.
TEST(InputPoll, OppositeDirectionsGoToTheLaterPress) {
    RunDirCases({
        {"down pressed over up wins; releasing it gives up again", {{{U}, 8, 8}, {{U, D}, 2, 2}, {{U}, 8, 8}, {{}, 0, 0}}},
        {"right over left, then back", {{{L}, 4, 4}, {{L, R}, 6, 6}, {{L}, 4, 4}}},
        {"up and down together: down, later in order, wins", {{{U, D}, 2, 2}, {{U}, 8, 8}}},
        {"left and right together: right wins", {{{L, R}, 6, 6}, {{R}, 6, 6}, {{}, 0, 0}}},
        {"releasing the loser changes nothing", {{{U}, 8, 8}, {{U, D}, 2, 2}, {{D}, 2, 2}}},
        {"held before both: the press that follows owns the axis", {{{D}, 2, 2}, {{U, D}, 8, 8}, {{U, D}, 8, 8}, {{D}, 2, 2}}},
    });
}

// dir8 combines both axes on the numeric keypad layout (up + right = 9). dir4 follows the axis of
// the newest press. If both axes get a new press in the same poll, the horizontal one takes the
// flag: {U,R} gives 9 and 6. In the last case, releasing U from {L,D,U} moves dir4 to down (2)
// rather than back to left.
TEST(InputPoll, DiagonalsAndTheFourWayRule) {
    RunDirCases({
        {"up and right together: 9, and right takes the 4-way flag", {{{U, R}, 9, 6}, {{U}, 8, 8}}},
        {"left held, up pressed, up released", {{{L}, 4, 4}, {{L, U}, 7, 8}, {{L}, 4, 4}}},
        {"right held, down pressed, right released", {{{R}, 6, 6}, {{R, D}, 3, 2}, {{D}, 2, 2}}},
        {"flag keeps to the newest press while older keys stay held", {{{U}, 8, 8}, {{U, L}, 7, 4}, {{U, L, R}, 9, 6}, {{U, L}, 7, 4}}},
        {"keypad keys steer like the arrows", {{{KEY_NUM8, KEY_NUM4}, 7, 4}, {{KEY_NUM2, KEY_NUM6}, 3, 6}}},
        {"after a left release the fallback looks right first", {{{R}, 6, 6}, {{R, U, L}, 7, 4}, {{R, U}, 9, 6}}},
        {"after an up release the fallback looks down first", {{{L, D}, 1, 4}, {{L, D, U}, 7, 8}, {{L, D}, 1, 2}}},
    });
}

// Vertical reads 8, 2 or 0, and horizontal reads 6, 4 or 0. The Pressed copies equal the held
// values only on the poll where the keys go down.
TEST(InputPoll, EightDirectionsFromRest) {
    struct Case {
        std::vector<int> keys;
        int dir8, vertical, horizontal;
    } cases[] = {
        {{U}, 8, 8, 0}, {{U, R}, 9, 8, 6}, {{R}, 6, 0, 6}, {{D, R}, 3, 2, 6},
        {{D}, 2, 2, 0}, {{D, L}, 1, 2, 4}, {{L}, 4, 0, 4}, {{U, L}, 7, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir8);
        InputDesk desk;
        // An empty poll first sets a known all-released previous state, so the next poll's keys
        // count as new presses.
        desk.Poll(Keys({}));
        DeskState s;
        s.keys = c.keys;
        desk.Poll(s);
        EXPECT_EQ(desk.in.dir8, c.dir8);
        EXPECT_EQ(desk.in.dir8Pressed, c.dir8);
        EXPECT_EQ(desk.in.vertical, c.vertical);
        EXPECT_EQ(desk.in.verticalPressed, c.vertical);
        EXPECT_EQ(desk.in.horizontal, c.horizontal);
        EXPECT_EQ(desk.in.horizontalPressed, c.horizontal);
        // The same keys again: the held values stay and every Pressed value drops to 0.
        desk.Poll(s);
        EXPECT_EQ(desk.in.dir8, c.dir8);
        EXPECT_EQ(desk.in.dir8Pressed, 0) << "held, not new";
        EXPECT_EQ(desk.in.verticalPressed, 0);
        EXPECT_EQ(desk.in.dir4Pressed, 0);
    }
}

// The hat angle is in hundredths of a degree, clockwise from up: 0 is up, 9000 is right and 4500
// is up-right. An angle off the eight points, such as 6000, reads as right. A stick axis counts
// from a magnitude of 50: 49 gives nothing. A negative y is up, so (-700, 700) gives down-left.
// Each settings flag switches its device off as a direction source, and an inactive window
// silences the hat.
TEST(InputPoll, HatsAndSticksAsDirections) {
    struct Case {
        const char* name;
        DeskState state;
        bool hatOn, stickOn;
        int dir8;
    };
    // A state with only the hat set and no keys held.
    auto hat = [](int angle) {
        DeskState s;
        s.hat = angle;
        return s;
    };
    auto stick = [](int x, int y) {
        DeskState s;
        s.stickX = x;
        s.stickY = y;
        return s;
    };
    // Hat pointing right, but the window is not active; the expected direction is 0.
    DeskState inactive = hat(9000);
    inactive.active = false;
    const Case cases[] = {
        {"hat up", hat(0), true, true, 8},
        {"hat at exactly 4500 gives up and right", hat(4500), true, true, 9},
        {"hat right", hat(9000), true, true, 6},
        {"hat down-right", hat(13500), true, true, 3},
        {"hat down", hat(18000), true, true, 2},
        {"hat down-left", hat(22500), true, true, 1},
        {"hat left", hat(27000), true, true, 4},
        {"hat up-left", hat(31500), true, true, 7},
        {"hat between the eight points", hat(6000), true, true, 6},
        {"hat switched off", hat(9000), false, true, 0},
        {"hat in an inactive window", inactive, true, true, 0},
        {"stick up", stick(0, -1000), true, true, 8},
        {"stick right at the threshold", stick(50, 0), true, true, 6},
        {"stick just short of it", stick(49, -49), true, true, 0},
        {"stick down-left", stick(-700, 700), true, true, 1},
        {"stick switched off", stick(1000, 0), true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputDesk desk;
        // Both flags are set per case, so every case states which device may steer.
        desk.settings.hatAsDirections = c.hatOn;
        desk.settings.stickAsDirections = c.stickOn;
        desk.Poll(c.state);
        EXPECT_EQ(desk.in.dir8, c.dir8);
    }
}

// hatTrusted = 0 stands for a hat found off centre. The poll still stores hatAngle but gives no
// direction until a poll reports the hat centred (-1), which sets hatTrusted to 1.
TEST(InputPoll, AHatIsTrustedOnlyOnceSeenCentred) {
    InputDesk desk;
    desk.in.hatTrusted = 0;  // the frame loop found it off centre
    DeskState s;
    s.hat = 9000;
    desk.Poll(s);
    EXPECT_EQ(desk.in.dir8, 0) << "a hat that never reported centred gives no directions";
    EXPECT_EQ(desk.in.hatAngle, 9000);
    // -1 is the centred hat; seeing it trusts the hat from then on.
    s.hat = -1;
    desk.Poll(s);
    EXPECT_EQ(desk.in.hatTrusted, 1);
    s.hat = 9000;
    desk.Poll(s);
    EXPECT_EQ(desk.in.dir8, 6);
}

// A diagonal resolves to the cardinal that is not the last one. For example, up (0) then up-right
// (4500) gives right (9000), while right then the same diagonal gives up. hatCardinal stays at the
// cardinal polled before, and a centred hat keeps the last hatDirection.
TEST(InputPoll, HatDiagonalsKeepToOneCardinal) {
    struct Case {
        // before is a cardinal polled first, diagonal the angle polled next, and direction the
        // hatDirection expected after it.
        int before, diagonal, direction;
    } cases[] = {
        {0, 4500, 9000},     {9000, 4500, 0},      {18000, 13500, 9000},  {9000, 13500, 18000},
        {18000, 22500, 27000}, {27000, 22500, 18000}, {0, 31500, 27000},  {27000, 31500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.diagonal));
        InputDesk desk;
        DeskState s;
        s.hat = c.before;
        desk.Poll(s);
        EXPECT_EQ(desk.in.hatCardinal, c.before);
        s.hat = c.diagonal;
        desk.Poll(s);
        EXPECT_EQ(desk.in.hatDirection, c.direction);
        EXPECT_EQ(desk.in.hatCardinal, c.before) << "a diagonal leaves the last cardinal";
        s.hat = -1;
        desk.Poll(s);
        EXPECT_EQ(desk.in.hatDirection, c.direction) << "centred keeps the last direction";
    }
}

// With the default pad config, bits 0x10, 0x20 and 0x40 are confirm, cancel and sub. A left
// trigger of 10 adds PAD_FOURTH_MASK to padButtons and sets BUTTON_FOURTH. The stick record keeps
// the raw X and both trigger values.
TEST(InputPoll, PadButtonsTriggersAndStickRecord) {
    InputDesk desk;
    DeskState s;
    s.padMask = 0x10 | 0x40;
    s.leftTrigger = 10;
    s.rightTrigger = 9;
    s.stickX = 300;
    desk.Poll(s);
    EXPECT_EQ(desk.in.padButtons, 0x10u | 0x40u | PAD_FOURTH_MASK);
    EXPECT_TRUE(desk.in.buttons[BUTTON_CONFIRM]);
    EXPECT_FALSE(desk.in.buttons[BUTTON_CANCEL]);
    EXPECT_TRUE(desk.in.buttons[BUTTON_SUB]);
    EXPECT_TRUE(desk.in.buttons[BUTTON_FOURTH]) << "the left trigger is the fourth button";
    EXPECT_EQ(desk.in.stick[STICK_X], 300);
    EXPECT_EQ(desk.in.stick[STICK_LT], 10);
    EXPECT_EQ(desk.in.stick[STICK_RT], 9);

    // A negative leftTrigger leaves xinputOk false in DeskState::Devices. Both trigger entries
    // then read -1, and the fourth bit goes from padButtons.
    s.leftTrigger = -1;  // no XInput record
    s.padMask = 0x20;
    desk.Poll(s);
    EXPECT_EQ(desk.in.padButtons, 0x20u);
    // Cancel is new here because bit 0x20 was up on the previous poll.
    EXPECT_TRUE(desk.in.buttonsPressed[BUTTON_CANCEL]);
    EXPECT_EQ(desk.in.stick[STICK_LT], -1);
    EXPECT_EQ(desk.in.stick[STICK_RT], -1);

    // With the pad disabled, the same state reads as no pad at all: no buttons, a zero stick and a
    // centred hat angle.
    desk.in.padEnabled = 0;
    desk.Poll(s);
    EXPECT_EQ(desk.in.padButtons, 0u);
    EXPECT_FALSE(desk.in.buttons[BUTTON_CANCEL]);
    EXPECT_EQ(desk.in.stick[STICK_X], 0);
    EXPECT_EQ(desk.in.hatAngle, -1);
}

// At one frame per update, held confirm first repeats on poll 16 and then every 5 polls. Held
// right reports dir4Repeat on its first poll and then from poll 17 every 5. At two frames per
// update both delays and intervals halve in polls: confirm repeats at 8, 10, …, and direction at
// 1, 9, 11, …. The repeat value 6 is the right direction itself.
TEST(InputPoll, KeyRepeatFollowsTheFrameRate) {
    struct Case {
        int framesPerUpdate;
        std::vector<int> confirmRepeats;  // polls (from 1) on which held confirm repeats
        std::vector<int> dirRepeats;      // polls on which held right gives dir4Repeat
    } cases[] = {
        {1, {16, 21, 26}, {1, 17, 22, 27}},
        {2, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}, {1, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerUpdate);
        InputDesk desk;
        desk.settings.framesPerUpdate = c.framesPerUpdate;
        std::vector<int> confirm, dir;
        for (int poll = 1; poll <= 30; ++poll) {
            desk.Poll(Keys({KEY_ENTER, KEY_RIGHT}));
            if (desk.in.confirmRepeat) confirm.push_back(poll);
            if (desk.in.dir4Repeat) {
                dir.push_back(poll);
                EXPECT_EQ(desk.in.dir4Repeat, 6);
                EXPECT_EQ(desk.in.dir8Repeat, 6);
                EXPECT_EQ(desk.in.horizontalRepeat, 6);
            }
            // confirmHeld counts polls whatever the frame rate: poll n of a hold reads n.
            EXPECT_EQ(desk.in.confirmHeld, poll);
        }
        EXPECT_EQ(confirm, c.confirmRepeats);
        EXPECT_EQ(dir, c.dirRepeats);
    }
}

// With a delay of 3 and an interval of 0, held Escape repeats on poll 3 and every poll after. The
// poll that sees the release clears both the hold count and the repeat.
TEST(InputPoll, RepeatTimingComesFromTheScreenSettings) {
    InputDesk desk;
    desk.settings.keyRepeatDelay = 3;
    desk.settings.keyRepeatInterval = 0;  // counts as every poll
    std::vector<int> repeats;
    for (int poll = 1; poll <= 6; ++poll) {
        desk.Poll(Keys({KEY_ESCAPE}));
        if (desk.in.cancelRepeat) repeats.push_back(poll);
    }
    EXPECT_EQ(repeats, (std::vector<int>{3, 4, 5, 6}));
    desk.Poll(Keys({}));
    EXPECT_EQ(desk.in.cancelHeld, 0);
    EXPECT_EQ(desk.in.cancelRepeat, 0);
}

// Each pressed flag is 1 only on the poll where its key goes from up to down. Holding it and
// releasing it both give 0, and a later press gives 1 again.
TEST(InputPoll, NewPressFlagsLastOnePoll) {
    InputDesk desk;
    const std::vector<DeskState> polls = {
        Keys({KEY_ENTER, KEY_LCTRL, KEY_ESCAPE, 63 /* F5 */}), Keys({KEY_ENTER, KEY_LCTRL, KEY_ESCAPE, 63}),
        Keys({}), Keys({KEY_ENTER})};
    const int confirmPressed[] = {1, 0, 0, 1};
    const int escPressed[] = {1, 0, 0, 0};
    const int ctrlPressed[] = {1, 0, 0, 0};
    const int f5Pressed[] = {1, 0, 0, 0};
    for (size_t i = 0; i < polls.size(); ++i) {
        SCOPED_TRACE(i + 1);
        desk.Poll(polls[i]);
        EXPECT_EQ(desk.in.buttonsPressed[BUTTON_CONFIRM], confirmPressed[i]);
        EXPECT_EQ(desk.in.escPressed, escPressed[i]);
        EXPECT_EQ(desk.in.ctrlPressed, ctrlPressed[i]);
        EXPECT_EQ(desk.in.fnPressed[FN_F5], f5Pressed[i]);
    }
    // prevKeys holds the previous poll's table, so after the fourth poll Enter is up there and
    // down in keys.
    EXPECT_EQ(desk.in.prevKeys[KEY_ENTER], 0);
    EXPECT_EQ(desk.in.keys[KEY_ENTER], 1);

    // F10 tells its release.
    desk.Poll(Keys({68}));
    // The F10 release flag is set only on the first poll after the key goes up, and not while it
    // is held.
    EXPECT_EQ(desk.in.f10Released, 0);
    desk.Poll(Keys({}));
    EXPECT_EQ(desk.in.f10Released, 1);
    desk.Poll(Keys({}));
    EXPECT_EQ(desk.in.f10Released, 0);
}

// Default config: keys 44, 45 and 46 (Z, X, C) are confirm, cancel and sub. Fixed keys add to
// these, Kanji does nothing outside playback, and pad bit 0x80 is bound to none of the three
// buttons.
TEST(InputPoll, ButtonsFromKeyboardAndPadCodes) {
    struct Case {
        const char* name;
        DeskState state;
        int confirm, cancel, sub;
    };
    auto pad = [](uint32_t mask) {
        DeskState s;
        s.padMask = mask;
        return s;
    };
    const Case cases[] = {
        {"Z, the configured confirm key", Keys({44}), 1, 0, 0},
        {"X, the configured cancel key", Keys({45}), 0, 1, 0},
        {"C, the configured sub key", Keys({46}), 0, 0, 1},
        {"Enter, Space and keypad Enter confirm", Keys({KEY_SPACE}), 1, 0, 0},
        {"keypad Enter", Keys({KEY_NUMENTER}), 1, 0, 0},
        {"keypad 0 cancels", Keys({KEY_NUM0}), 0, 1, 0},
        {"Insert cancels", Keys({KEY_INSERT}), 0, 1, 0},
        {"Backspace cancels", Keys({KEY_BACKSPACE}), 0, 1, 0},
        {"right Shift is sub", Keys({KEY_RSHIFT}), 0, 0, 1},
        {"Kanji cancels only in playback", Keys({KEY_KANJI}), 0, 0, 0},
        {"pad button 1", pad(0x10), 1, 0, 0},
        {"pad button 2", pad(0x20), 0, 1, 0},
        {"pad button 3", pad(0x40), 0, 0, 1},
        {"pad button 4 is nothing", pad(0x80), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputDesk desk;
        desk.Poll(c.state);
        EXPECT_EQ(desk.in.buttons[BUTTON_CONFIRM], c.confirm);
        EXPECT_EQ(desk.in.buttons[BUTTON_CANCEL], c.cancel);
        EXPECT_EQ(desk.in.buttons[BUTTON_SUB], c.sub);
    }

    // Configured elsewhere: A confirms, pad button 8 cancels; a code from a
    // damaged save names no key at all.
    InputDesk desk;
    // The confirm entry of the keyboard config is replaced. The assertions below show that key 30
    // then confirms and Z no longer does. The sub entry is set to a negative code.
    desk.settings.keyConfigKeyboard[0] = 130;
    desk.settings.keyConfigKeyboard[2] = -7;
    // The cancel entry of the pad config becomes bit 0x800, so that bit cancels.
    desk.settings.keyConfigPad[1] = 0x800;
    desk.Poll(Keys({30}));
    EXPECT_TRUE(desk.in.buttons[BUTTON_CONFIRM]);
    desk.Poll(Keys({44}));
    EXPECT_FALSE(desk.in.buttons[BUTTON_CONFIRM]) << "Z no longer confirms";
    DeskState s = pad(0x800);
    desk.Poll(s);
    EXPECT_TRUE(desk.in.buttons[BUTTON_CANCEL]);
}

// Injected buttons and keys count for exactly one poll, even in an inactive window. The poll then
// clears them, and injectedEnter marks only that poll. An injected INPUT_LEFT gives dir8 4.
TEST(InputPoll, SimulatedInputCountsForOnePoll) {
    InputDesk desk;
    desk.in.injectButtons[INPUT_CONFIRM] = 1;
    desk.in.injectButtons[INPUT_LEFT] = 1;
    desk.in.injectKeys[KEY_ENTER] = 1;
    desk.in.injectKeys[44] = 1;
    // The window is inactive, so only the injected input can reach the record.
    DeskState inactive;
    inactive.active = false;
    desk.Poll(inactive);
    EXPECT_TRUE(desk.in.buttonsPressed[BUTTON_CONFIRM]) << "simulated input counts in an inactive window";
    EXPECT_EQ(desk.in.dir8, 4);
    EXPECT_EQ(desk.in.keys[KEY_ENTER], 1);
    EXPECT_EQ(desk.in.keys[44], 1);
    EXPECT_EQ(desk.in.injectedEnter, 1);
    EXPECT_EQ(desk.in.injectButtons[INPUT_CONFIRM], 0) << "cleared by the poll";
    EXPECT_EQ(desk.in.injectKeys[KEY_ENTER], 0);

    // Nothing was injected again, so confirm, direction and injectedEnter all drop back.
    desk.Poll(inactive);
    EXPECT_FALSE(desk.in.buttons[BUTTON_CONFIRM]);
    EXPECT_EQ(desk.in.dir8, 0);
    EXPECT_EQ(desk.in.injectedEnter, 0);
}

// keyEnabled blocks one key code: Enter reads 0 in keys and cannot confirm, while Space still can.
// inputEnabled blocks a logical input from the keyboard, but the hat and injected input still get
// through. Input_ResetRecord turns every entry back on.
TEST(InputPoll, EnableTablesSwitchKeysAndGroupsOff) {
    InputDesk desk;
    desk.in.keyEnabled[KEY_ENTER] = 0;
    desk.Poll(Keys({KEY_ENTER, KEY_SPACE}));
    EXPECT_EQ(desk.in.keys[KEY_ENTER], 0);
    EXPECT_TRUE(desk.in.buttons[BUTTON_CONFIRM]) << "Space still confirms";
    desk.Poll(Keys({KEY_ENTER}));
    EXPECT_FALSE(desk.in.buttons[BUTTON_CONFIRM]);

    desk.in.inputEnabled[INPUT_CONFIRM] = 0;
    desk.in.inputEnabled[INPUT_UP] = 0;
    // Space and Up are held with the hat pointing up, so confirm and up each have two sources.
    DeskState s = Keys({KEY_SPACE, KEY_UP});
    s.hat = 0;
    desk.Poll(s);
    EXPECT_FALSE(desk.in.buttons[BUTTON_CONFIRM]);
    EXPECT_EQ(desk.in.up, 1) << "the hat is not subject to the enable table";
    s.hat = -1;
    desk.Poll(s);
    EXPECT_EQ(desk.in.up, 0);
    desk.in.injectButtons[INPUT_CONFIRM] = 1;
    desk.in.injectButtons[INPUT_UP] = 1;
    desk.Poll(s);
    EXPECT_TRUE(desk.in.buttons[BUTTON_CONFIRM]) << "simulated input ignores the enable table";
    EXPECT_EQ(desk.in.up, 1);

    // After the reset, Enter and Up work again through both tables.
    Input_ResetRecord(desk.in);
    desk.Poll(Keys({KEY_ENTER, KEY_UP}));
    EXPECT_TRUE(desk.in.buttons[BUTTON_CONFIRM]) << "reset switches everything back on";
    EXPECT_EQ(desk.in.up, 1);
}

// An inactive window zeroes keys but not rawKeys. It clears the pad, the directions, the function
// keys and Ctrl. The Windows key stays down through the raw table, but loses its pressed flag. The
// released poll is what makes a still-held key a new press on return.
TEST(InputPoll, AnInactiveWindowReleasesKeysPadAndFunctionKeys) {
    InputDesk desk;
    DeskState s = Keys({44, KEY_UP, 63, KEY_LWIN, KEY_LCTRL});
    s.padMask = 0x10;
    desk.Poll(s);
    EXPECT_TRUE(desk.in.buttons[BUTTON_CONFIRM]);
    EXPECT_TRUE(desk.in.fnDown[FN_F5]);
    EXPECT_TRUE(desk.in.winKeyPressed);
    s.active = false;
    desk.Poll(s);
    EXPECT_EQ(desk.in.keys[44], 0);
    EXPECT_EQ(desk.in.rawKeys[44], 1) << "the raw table follows the keyboard";
    EXPECT_FALSE(desk.in.buttons[BUTTON_CONFIRM]);
    EXPECT_EQ(desk.in.padButtons, 0u);
    EXPECT_EQ(desk.in.dir8, 0);
    EXPECT_FALSE(desk.in.fnDown[FN_F5]);
    EXPECT_FALSE(desk.in.ctrlDown);
    EXPECT_TRUE(desk.in.winKeyDown) << "the Windows keys are read from the raw table";
    EXPECT_FALSE(desk.in.winKeyPressed);
    s.active = true;
    desk.Poll(s);
    EXPECT_TRUE(desk.in.buttonsPressed[BUTTON_CONFIRM]) << "back in focus, a held key is a new press";
}

// Reset clears held keys, hold counters, axis winners and the pending injected mouse X, and
// centres hatAngle. The memory of the last poll's devices stays. So the same keys polled again are
// no new press, and up gets no axis winner, which leaves dir8 at 0. confirmHeld restarts at 1.
TEST(InputPoll, ResetClearsTheRecordButNotThePollMemory) {
    InputDesk desk;
    desk.Poll(Keys({KEY_ENTER, KEY_UP}));
    desk.in.injectMouseX = 5;
    Input_ResetRecord(desk.in);
    EXPECT_EQ(desk.in.keys[KEY_ENTER], 0);
    EXPECT_EQ(desk.in.confirmHeld, 0);
    EXPECT_EQ(desk.in.axisWinner[DIR_UP], 0);
    EXPECT_EQ(desk.in.injectMouseX, INJECT_MOUSE_NONE);
    EXPECT_EQ(desk.in.hatAngle, -1);
    desk.Poll(Keys({KEY_ENTER, KEY_UP}));
    EXPECT_FALSE(desk.in.buttonsPressed[BUTTON_CONFIRM]) << "the poll still remembers confirm held";
    EXPECT_EQ(desk.in.dir8, 0) << "no new press of up, so no axis winner";
    EXPECT_EQ(desk.in.confirmHeld, 1);
}

// Buttons are recorded as runs: three polls of up + Enter close as one run of 3 with value 0x11
// once the empty poll starts a new run of value 0. g_Replay is global, so it is reset before and
// after the test.
TEST(InputPoll, RecordsTheButtonsForReplay) {
    g_Replay = Game_Replay(false);
    InputDesk desk;
    for (int i = 0; i < 3; ++i) desk.Poll(Keys({KEY_UP, KEY_ENTER}));
    desk.Poll(Keys({}));
    EXPECT_EQ(g_Replay.currentValue, 0);
    EXPECT_EQ(g_Replay.runCount, 1);
    ASSERT_FALSE(g_Replay.runs.empty());
    EXPECT_EQ(g_Replay.runs.back(), 3);
    EXPECT_EQ(g_Replay.values.back(), 0x11);
    g_Replay = Game_Replay(false);
}

// In playback the recording (0x19 for two polls) replaces the held keys: Down and Ctrl are
// ignored, and dir8 and confirm come from the run. The mouse keeps its last state without a new
// press. Kanji sets only rawButtons cancel, as a stop key. While the replay stops, the poll leaves
// the record and the pending injected cancel unchanged.
TEST(InputPoll, PlaybackTakesTheRecordingAndReadsTheStopKeys) {
    g_Replay = Game_Replay(false);
    g_Replay.runs = {2};
    g_Replay.values = {0x19};  // up, right, confirm
    InputDesk desk;
    // A click before playback makes mouseDown already true, so its state during playback can be
    // checked.
    DeskState click;
    click.mouseButtons = 1;
    desk.Poll(click);
    ASSERT_TRUE(desk.in.mousePressed[MOUSE_LEFT]);
    g_ReplayPlayback = 1;
    DeskState s = Keys({KEY_KANJI, KEY_DOWN, KEY_LCTRL});
    s.mouseButtons = 1;
    desk.Poll(s);
    EXPECT_TRUE(desk.in.mouseDown[MOUSE_LEFT]) << "the mouse is not read in playback";
    EXPECT_FALSE(desk.in.mousePressed[MOUSE_LEFT]) << "and a press does not repeat";
    EXPECT_EQ(desk.in.dir8, 9);
    EXPECT_TRUE(desk.in.buttons[BUTTON_CONFIRM]);
    EXPECT_FALSE(desk.in.buttons[BUTTON_CANCEL]);
    EXPECT_TRUE(desk.in.rawButtons[BUTTON_CANCEL]) << "Kanji is a stop key in playback";
    EXPECT_FALSE(desk.in.ctrlDown);
    g_ReplayStop = 1;
    desk.in.injectButtons[INPUT_CANCEL] = 1;
    desk.Poll(Keys({}));
    EXPECT_EQ(desk.in.dir8, 9) << "a stopping replay leaves the record untouched";
    EXPECT_EQ(desk.in.injectButtons[INPUT_CANCEL], 1);
    // InputDesk's constructor clears only the two flags, so g_Replay is reset here as well, for
    // the tests that follow.
    g_ReplayPlayback = 0;
    g_ReplayStop = 0;
    g_Replay = Game_Replay(false);
}
