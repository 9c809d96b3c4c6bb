// Key configuration in the screen state, key and pad button names, and the key
// tests that serve the key-input command.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "InputTestSupport.h"
#include "ShellTestSupport.h"
#include "catalog/MessageCatalog.h"
#include "picture/GameScreen.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/InputKeys.h"
#include "shell/ShellGlobals.h"

namespace {

// Every test starts and ends from default screen, input and system state, because
// Input_SetKeyConfig with a null screen writes into the live g_Screen. English names are on unless
// a test turns them off.
class InputKeys : public testing::Test {
protected:
    void SetUp() override {
        g_Screen = Game_Screen();
        g_Input = Game_Input();
        g_TestPlay = 0;
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_EnglishUi = 1;
    }
    void TearDown() override {
        g_Screen = Game_Screen();
        g_Input = Game_Input();
        g_TestPlay = 0;
        g_System = Game_System();
        g_EnglishUi = 1;
    }
    // Holds the given keys in g_Input for one poll, after a poll with `before`.
    void Hold(std::initializer_list<int> keys, std::initializer_list<int> before = {}) {
        // Clears the poll memory and both key tables so each case starts with nothing held.
        // `before` goes into prevKeys, the table of the previous poll, which the fresh and track
        // options compare against.
        g_Input.memory = InputPollMemory();
        std::memset(g_Input.keys, 0, sizeof g_Input.keys);
        std::memset(g_Input.prevKeys, 0, sizeof g_Input.prevKeys);
        for (int k : before) g_Input.prevKeys[k] = 1;
        for (int k : keys) g_Input.keys[k] = 1;
    }
};

}  // namespace

// The unchanged cases show the default: keyboard codes 144, 145, 146 and pad masks 0x10, 0x20,
// 0x40. A code already in another slot swaps with it. For example, 145 into slot 0 moves slot 0's
// old 144 into slot 1. Refused codes and slot 3 leave all six values as they were. Pad codes 316,
// 318 and 320 are stored as masks rather than refused.
TEST_F(InputKeys, SettingASlotSwapsWithTheSlotThatHadTheValue) {
    struct Case {
        const char* name;
        int code, slot;
        bool keyboard;
        int k0, k1, k2;  // keyboard slots afterwards
        int p0, p1, p2;  // pad masks afterwards
    } cases[] = {
        {"confirm takes cancel's key", 145, 0, true, 145, 144, 146, 0x10, 0x20, 0x40},
        {"sub takes confirm's key", 144, 2, true, 146, 145, 144, 0x10, 0x20, 0x40},
        {"a fresh key", 157, 1, true, 144, 157, 146, 0x10, 0x20, 0x40},
        {"the same value changes nothing", 145, 1, true, 144, 145, 146, 0x10, 0x20, 0x40},
        {"Enter's code is taken as given", 128, 0, true, 128, 145, 146, 0x10, 0x20, 0x40},
        {"both ends of the keyboard range", 355, 2, true, 144, 145, 355, 0x10, 0x20, 0x40},
        {"pad confirm takes cancel's button", 302, 0, false, 144, 145, 146, 0x20, 0x10, 0x40},
        {"pad code 318 is the mask of 307", 318, 1, false, 144, 145, 146, 0x10, 0x400, 0x40},
        {"pad code 316", 316, 2, false, 144, 145, 146, 0x10, 0x20, 0x80000},
        {"pad code 320", 320, 0, false, 144, 145, 146, 0x400000, 0x20, 0x40},
        {"keyboard code below the range", 99, 0, true, 144, 145, 146, 0x10, 0x20, 0x40},
        {"keyboard code above the range", 356, 0, true, 144, 145, 146, 0x10, 0x20, 0x40},
        {"pad code below the range", 300, 0, false, 144, 145, 146, 0x10, 0x20, 0x40},
        {"pad code above the range", 321, 0, false, 144, 145, 146, 0x10, 0x20, 0x40},
        {"slot out of range", 150, 3, true, 144, 145, 146, 0x10, 0x20, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each case, so every case starts from the default configuration.
        Game_Screen screen;
        Input_SetKeyConfig(c.code, c.slot, c.keyboard, &screen);
        EXPECT_EQ(screen.keyConfigKeyboard[0], c.k0);
        EXPECT_EQ(screen.keyConfigKeyboard[1], c.k1);
        EXPECT_EQ(screen.keyConfigKeyboard[2], c.k2);
        EXPECT_EQ(screen.keyConfigPad[0], c.p0);
        EXPECT_EQ(screen.keyConfigPad[1], c.p1);
        EXPECT_EQ(screen.keyConfigPad[2], c.p2);
    }
    // 146 was in slot 2, so slot 2 takes slot 0's old 144.
    Input_SetKeyConfig(146, 0, true, nullptr);
    EXPECT_EQ(g_Screen.keyConfigKeyboard[0], 146) << "null means the live screen state";
    EXPECT_EQ(g_Screen.keyConfigKeyboard[2], 144);
}

// Keyboard codes are the key index plus 100, as the poll shows: 144 in the cancel slot makes key
// 44 (Z) cancel. Putting 128 in slot 1 replaces the 144 there, because no slot held 128 and so
// there is nothing to swap.
TEST_F(InputKeys, TheConfigurationDrivesThePoll) {
    Input_SetKeyConfig(145, 0, true, nullptr);  // X confirms, Z cancels
    InputDevices dev;
    dev.keys[44] = 1;
    Input_PollFrom(g_Input, dev);
    EXPECT_TRUE(g_Input.buttons[BUTTON_CANCEL]);
    EXPECT_FALSE(g_Input.buttons[BUTTON_CONFIRM]);
    Input_SetKeyConfig(128, 1, true, nullptr);  // Enter as cancel
    Input_PollFrom(g_Input, dev);
    EXPECT_FALSE(g_Input.buttons[BUTTON_CANCEL]) << "Z is no longer configured";
    dev.keys[44] = 0;
    dev.keys[KEY_ENTER] = 1;
    Input_PollFrom(g_Input, dev);
    EXPECT_TRUE(g_Input.buttons[BUTTON_CONFIRM]) << "Enter confirms whatever the configuration";
    EXPECT_TRUE(g_Input.buttons[BUTTON_CANCEL]);
}

// Code 50 is outside the keyboard range, so both calls are refused. Outside test play the refusal
// leaves errorText empty. With g_TestPlay set it is reported, with different text for the keyboard
// and the pad. Neither refusal touches slot 0.
TEST_F(InputKeys, RefusalsAreReportedOnlyInTestPlay) {
    TempFolder dir;
    Input_SetKeyConfig(50, 0, true, nullptr);
    EXPECT_EQ(g_System.errorText, "");
    g_TestPlay = 1;
    Input_SetKeyConfig(50, 0, true, nullptr);
    EXPECT_NE(g_System.errorText.find("Key setting (keyboard)"), std::string::npos) << g_System.errorText;
    Input_SetKeyConfig(400, 0, false, nullptr);
    EXPECT_NE(g_System.errorText.find("(not 301-308)"), std::string::npos) << g_System.errorText;
    EXPECT_EQ(g_Screen.keyConfigKeyboard[0], 144);
    EXPECT_EQ(g_Screen.keyConfigPad[0], 0x10);
}

// Pad masks follow 0x10 shifted left by (code − 301): 0x40 reads back as 303 and 0x400 as 307.
// That is why 318, stored as 0x400, reads as 307. Masks with no code (316's 0x80000) or with two
// bits set read as 0, as do slots outside 0 to 2. Codes 317 and 319 map onto bits that codes up to
// 315 also use.
TEST_F(InputKeys, ReadingTheConfigurationBack) {
    Game_Screen screen;
    Input_SetKeyConfig(318, 0, false, &screen);
    Input_SetKeyConfig(316, 1, false, &screen);
    EXPECT_EQ(Input_GetKeyConfig(0, false, &screen), 307) << "318 reads back as 307";
    EXPECT_EQ(Input_GetKeyConfig(1, false, &screen), 0) << "316 has no code to read back";
    EXPECT_EQ(Input_GetKeyConfig(2, false, &screen), 303);
    EXPECT_EQ(Input_GetKeyConfig(2, true, &screen), 146);
    EXPECT_EQ(Input_GetKeyConfig(3, true, &screen), 0);
    EXPECT_EQ(Input_GetKeyConfig(-1, false, &screen), 0);
    screen.keyConfigPad[2] = 0x30;  // two buttons at once, from a damaged save
    EXPECT_EQ(Input_GetKeyConfig(2, false, &screen), 0);
    for (int code = 301; code <= 315; ++code) EXPECT_EQ(Input_PadMaskToCode(Input_PadCodeToMask(code)), code);
    EXPECT_EQ(Input_PadCodeToMask(315), 0x40000u);
    EXPECT_EQ(Input_PadCodeToMask(319), 0x2000u);
    EXPECT_EQ(Input_PadCodeToMask(317), 0x100000u);
}

TEST_F(InputKeys, KeyAndButtonNames) {
    struct Case {
        int index;
        const char* english;
        const char* japanese;
    } cases[] = {
        {1, "ESC", "ESC"},          {2, "1", "1"},           {11, "0", "0"},
        {13, "???", "???"},         {29, "Left Ctrl", "左Ctrl"}, {39, ";", ";"},
        {43, "\\", "\\"},           {44, "Z", "Z"},          {54, "Right Shift", "右Shift"},
        {57, "SPACE", "SPACE"},     {68, "F10", "F10"},      {87, "F11", "F11"},
        {146, ":", ":"},            {156, "Num Enter", "Num Enter"}, {184, "Right Alt", "右Alt"},
        {200, "↑", "↑"},            {211, "DEL", "DEL"},     {212, "???", "???"},
        {255, "???", "???"},        {-1, "???", "???"},      {1000, "???", "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        g_EnglishUi = 1;
        EXPECT_STREQ(Input_GetKeyName(c.index), c.english);
        g_EnglishUi = 0;
        EXPECT_STREQ(Input_GetKeyName(c.index), c.japanese);
    }
    g_EnglishUi = 1;
    EXPECT_STREQ(Input_GetPadButtonName(0x10), "Button1");
    EXPECT_STREQ(Input_GetPadButtonName(0x40000), "Button15");
    EXPECT_STREQ(Input_GetPadButtonName(0x80000), "");
    EXPECT_STREQ(Input_GetPadButtonName(0), "");
    // These read the live g_Screen, still at its defaults: keyboard slot 1 is 145, key 45, "X",
    // and pad slot 2 is 0x40, button 3.
    EXPECT_STREQ(Input_GetKeyConfigName(1, true), "X");
    EXPECT_STREQ(Input_GetKeyConfigName(2, false), "Button3");
    g_EnglishUi = 0;
    EXPECT_STREQ(Input_GetKeyConfigName(0, false), "ボタン1");
    g_Screen.keyConfigKeyboard[0] = 40;  // from a damaged save
    EXPECT_STREQ(Input_GetKeyConfigName(0, true), "???");
    g_Screen.keyConfigKeyboard[0] = INT_MIN;
    EXPECT_STREQ(Input_GetKeyConfigName(0, true), "???");
}

// A nonzero `wanted` code tests just that key. A zero `wanted` scans for the lowest held key and
// returns its code. The scan skips Enter, Space, left Shift and keys 58 and 112, finding key 30
// (130), and goes no further than 146. `last` holds a key index, not a code: the remembered 44
// stands for code 144. A scan that finds nothing leaves `last` at 0.
TEST_F(InputKeys, KeyboardCodeTests) {
    struct Case {
        const char* name;
        std::initializer_list<int> held, before;
        bool track, fresh;
        int lastIn, wanted;
        int result, lastOut;
    } cases[] = {
        {"a wanted key held", {44}, {}, false, false, 7, 144, 144, 7},
        {"a wanted key not held", {45}, {}, false, false, 7, 144, 0, 7},
        {"a wanted key held since before still counts", {44}, {44}, false, true, 0, 144, 144, 0},
        {"scan: the first key down", {45, 44}, {}, false, false, 9, 0, 144, 9},
        {"scan passes over fixed keys", {KEY_ENTER, KEY_SPACE, KEY_LSHIFT, 58, 112, 30}, {}, false, false, 0, 0, 130, 0},
        {"scan ends at 146", {147, 200}, {}, false, false, 5, 0, 0, 0},
        {"fresh: a key held before is passed over", {44, 45}, {44}, false, true, 0, 0, 145, 0},
        {"fresh: the remembered key is passed over", {44, 45}, {}, false, true, 44, 0, 145, 0},
        {"track: remembers what it found", {44}, {}, true, false, 44, 0, 144, 44},
        {"track: only fresh presses", {44}, {44}, true, false, 44, 0, 0, 0},
        {"nothing held", {}, {}, true, true, 30, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(c.held, c.before);
        int last = c.lastIn;
        EXPECT_EQ(Input_GetKeyboardCode(c.track, c.fresh, &last, c.wanted), c.result);
        EXPECT_EQ(last, c.lastOut);
    }
}

// `wanted` 302 is the 0x20 bit. With tracking, a found button goes into `last`, and the same
// button still held returns 0 rather than reporting again. Once it is let go, `last` is cleared. A
// scan returns the lowest held button code, but a remembered button blocks it. Code 300, code 318,
// the low four bits and 0x80000 never count.
TEST_F(InputKeys, PadCodeTests) {
    struct Case {
        const char* name;
        uint32_t pad;
        bool track, fresh;
        int lastIn, wanted;
        int result, lastOut;
    } cases[] = {
        {"wanted button held", 0x20, false, false, 9, 302, 302, 0},
        {"wanted button held, tracked", 0x20, true, false, 0, 302, 302, 302},
        {"wanted button already reported", 0x20, true, false, 302, 302, 0, 302},
        {"wanted button not held", 0x10, true, false, 302, 302, 0, 0},
        {"code 300 never answers", 0x10, true, false, 5, 300, 0, 0},
        {"code 318 is no wanted button", 0x400, true, false, 5, 318, 0, 0},
        {"scan: the lowest button", 0x400 | 0x40, true, false, 0, 0, 303, 303},
        {"scan: a reported button blocks the rest", 0x400 | 0x40, true, false, 303, 0, 0, 303},
        {"scan without tracking", 0x40000, false, true, 0, 0, 315, 0},
        {"scan: directions and high bits are not buttons", 0x80000 | 0xF, true, false, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Input.padButtons = c.pad;
        int last = c.lastIn;
        EXPECT_EQ(Input_GetPadCode(c.track, c.fresh, &last, c.wanted), c.result);
        EXPECT_EQ(last, c.lastOut);
    }
}
