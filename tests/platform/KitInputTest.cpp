/*
 * Tests the reading side of the input layer against raw state set directly. It covers hat angles
 * from direction buttons, pad axis scaling with a dead zone, the pad mask, the pad's direct and
 * XInput-style records, and the one-shot mouse wheel. It also covers the 256-entry key table, the
 * touch list, and the maps from key names and SDL scancodes to the key codes used throughout.
 */
#include "platform/KitInput.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>

#include "PlatTestSupport.h"
#include "platform/PlatBackend.h"
#include "platform/KeyMap.h"

TEST(KitInput, HatAnglesFromDirectionButtons) {
    struct Case {
        bool u, d, l, r;
        int angle;
    };
    const Case cases[] = {
        {false, false, false, false, -1}, {true, false, false, false, 0},     {true, false, false, true, 4500},
        {false, false, false, true, 9000}, {false, true, false, true, 13500}, {false, true, false, false, 18000},
        {false, true, true, false, 22500}, {false, false, true, false, 27000}, {true, false, true, false, 31500},
        {true, true, false, false, -1},   {true, true, true, false, 27000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // 0 is up, and each 4500 step turns clockwise through right at 9000, down and left; -1 is
        // centred. Opposite buttons cancel, so up+down is centred and up+down+left is plain left.
        EXPECT_EQ(Plat_HatAngle(c.u, c.d, c.l, c.r), c.angle);
    }
}

TEST(KitInput, PadRecordsApplyTheDeadZone) {
    PlatEnv env;
    PlatPadRaw& p = Plat_State().input.pad;
    KitPadState s;
    // With no pad connected the call fails but still fills pov with -1.
    EXPECT_EQ(KitInput_GetPadDirectState(KIT_PAD1, &s), -1) << "no pad";
    EXPECT_EQ(s.pov[0], -1);
    EXPECT_EQ(KitInput_GetPadMask(KIT_PAD1), 0);

    p.connected = true;
    ASSERT_EQ(KitInput_SetPadDeadZone(KIT_PAD1, 0.15), 0);
    // A dead zone above 1 is refused, and the cases below show that 0.15 stays in force.
    EXPECT_EQ(KitInput_SetPadDeadZone(KIT_PAD1, 1.5), -1);
    struct Case {
        int16_t raw;
        int axis;
    };
    // 0.15 of the travel is 150 of 1000.
    const Case cases[] = {{0, 0}, {4900, 0}, {4916, 150}, {-4916, -150}, {32767, 1000}, {-32768, -1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        p.lx = c.raw;
        ASSERT_EQ(KitInput_GetPadDirectState(KIT_PAD1, &s), 0);
        EXPECT_EQ(s.x, c.axis);
    }
    p.lx = 0;
    p.ly = 32767;
    p.buttons = (1u << PAD_A) | (1u << PAD_START);
    p.hat = 27000;
    p.lt = 255;
    ASSERT_EQ(KitInput_GetPadDirectState(KIT_PAD1, &s), 0);
    EXPECT_EQ(s.pov[0], 27000);
    // A held button reads as 0x80 in the record.
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[1], 0);
    // ly at 32767 reads as down and hat 27000 as left; A is bit 0x10, and Start is 0x10 shifted by
    // PAD_START.
    EXPECT_EQ(KitInput_GetPadMask(KIT_PAD1), KIT_PAD_DOWN | KIT_PAD_LEFT | 0x10 | (0x10 << PAD_START));

    KitXInputState x;
    ASSERT_EQ(KitInput_GetPadXInputState(KIT_PAD1, &x), 0);
    EXPECT_EQ(x.leftTrigger, 255);
    EXPECT_EQ(x.thumbLY, -32767) << "XInput counts y upwards";
    EXPECT_EQ(x.buttons[2], 1) << "hat left";
    EXPECT_EQ(x.buttons[12], 1) << "A";
    EXPECT_EQ(x.buttons[4], 1) << "Start";
    EXPECT_EQ(KitInput_GetPadDirectState(2, &s), -1) << "only pad 1 exists";
}

TEST(KitInput, WheelIsReadOnceAndTouchIsAbsent) {
    PlatEnv env;
    Plat_State().input.wheel = 3;
    EXPECT_EQ(KitInput_GetMouseWheel(), 3);
    // Reading the wheel clears it.
    EXPECT_EQ(KitInput_GetMouseWheel(), 0);
    EXPECT_EQ(KitInput_GetTouchCount(), 0);
    int x = 5, y = 5, id = 5;
    EXPECT_EQ(KitInput_GetTouchPoint(0, &x, &y, &id), -1);
}

// What Z does between reads of the keyboard table ('d' down, 'u' up, '|' a
// read), and what each read says of it. A key that changes at most once
// between reads reads as it stands; a press the reads would miss is kept.
TEST(KitInput, TheKeyTableKeepsAPressUntilAReadTellsOfIt) {
    struct Case {
        const char* what;
        const char* events;
        const char* reads;
    };
    // In the last case Plat_LetGoOfKeys also drops the tap still waiting to be read, so neither
    // read shows it.
    const Case cases[] = {
        {"held across reads", "d|||u||", "11100"},
        {"one change a read", "d|u|d|u|", "1010"},
        {"a down again while held (a repeat)", "d|d|d|u|", "1110"},
        {"a tap between reads", "|du||", "010"},
        {"two taps between reads", "dudu||", "10"},
        // The second tap waits a read to come as a press; the third joins it.
        {"a tap before each of three reads", "du|du|du||||", "101000"},
        {"let go and pressed again while held", "d|ud|||u|", "10110"},
        {"a tap after a hold", "d|u|du||", "1010"},
        {"let go in another window", "du*||", "00"},
    };
    constexpr int kZ = 44;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatEnv env;
        std::string reads;
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
                case 'd': Plat_KeyChange(kZ, true); break;
                case 'u': Plat_KeyChange(kZ, false); break;
                case '*': Plat_LetGoOfKeys(); break;
                default: {
                    uint8_t table[256];
                    ASSERT_EQ(KitInput_GetKeyState(table), 0);
                    reads += table[kZ] ? '1' : '0';
                    // Only Z may ever show as down in the table.
                    for (int i = 0; i < 256; ++i) {
                        if (i == kZ) continue;
                        ASSERT_EQ(table[i], 0) << i;
                    }
                }
            }
        }
        EXPECT_EQ(reads, c.reads);
    }
    PlatEnv env;
    // Codes 0 and 256 are ignored and never written to the table.
    Plat_KeyChange(0, true);
    Plat_KeyChange(256, true);
    uint8_t table[256];
    KitInput_GetKeyState(table);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], 0) << "a key outside 1..255 is none: " << i;
}

TEST(KitInput, TouchPointsKeepTheOrderTheirFingersWentDown) {
    PlatEnv env;
    Plat_TouchDown(7, 10, 20);
    Plat_TouchDown(-3, 30, 40);
    Plat_TouchDown(0x100000005LL, 50, 60);  // a wide id keeps its low 32 bits
    Plat_TouchMove(7, 11, 21);
    Plat_TouchDown(-3, 31, 41);  // down again: moved, not added
    Plat_TouchMove(99, 1, 1);    // a finger that is not down: nothing
    // Three fingers: the second down of -3 and the move of the unknown 99 add none.
    ASSERT_EQ(KitInput_GetTouchCount(), 3);
    struct Want {
        int x, y, id;
    } want[] = {{11, 21, 7}, {31, 41, -3}, {50, 60, 5}};
    for (int i = 0; i < 3; ++i) {
        int x = 0, y = 0, id = 0;
        ASSERT_EQ(KitInput_GetTouchPoint(i, &x, &y, &id), 0) << i;
        EXPECT_EQ(x, want[i].x) << i;
        EXPECT_EQ(y, want[i].y) << i;
        EXPECT_EQ(id, want[i].id) << i;
    }
    // The first finger lifts: the others move up one place.
    Plat_TouchUp(7);
    Plat_TouchUp(42);  // never down: nothing
    ASSERT_EQ(KitInput_GetTouchCount(), 2);
    int x = 9, y = 9, id = 9;
    ASSERT_EQ(KitInput_GetTouchPoint(0, &x, &y, &id), 0);
    EXPECT_EQ(id, -3);
    for (int bad : {2, -1}) {
        x = y = id = 9;
        EXPECT_EQ(KitInput_GetTouchPoint(bad, &x, &y, &id), -1) << bad;
        // A failed read zeroes every output.
        EXPECT_EQ(x + y + id, 0) << bad;
    }
    // Null outputs are accepted.
    EXPECT_EQ(KitInput_GetTouchPoint(0, nullptr, nullptr, nullptr), 0);
}

TEST(KeyMap, NamesAndJapaneseKeys) {
    // 'z' gives the same 44 as the script's Z, and a plain number up to 255 is taken as the code
    // itself.
    EXPECT_EQ(Plat_DikFromName("z"), 44);
    EXPECT_EQ(Plat_DikFromName("Return"), 28);
    EXPECT_EQ(Plat_DikFromName("KP8"), 72);
    EXPECT_EQ(Plat_DikFromName("Kanji"), 148);
    EXPECT_EQ(Plat_DikFromName("200"), 200);
    EXPECT_EQ(Plat_DikFromName("256"), -1);
    EXPECT_EQ(Plat_DikFromName("Bogus"), -1);
}

TEST(KeyMap, ScancodesFollowTheLayoutForJapaneseKeys) {
    struct Case {
        SDL_Scancode sc;
        int keycode;
        int dik;
    };
    // On the Japanese-layout keys the keycode decides: one scancode gives 13 for '=' but 144 for
    // '^', and 26 for '[' but 145 for '@'. An unknown scancode gives 0.
    const Case cases[] = {
        {SDL_SCANCODE_EQUALS, '=', 13},      {SDL_SCANCODE_EQUALS, '^', 144},   {SDL_SCANCODE_LEFTBRACKET, '[', 26},
        {SDL_SCANCODE_LEFTBRACKET, '@', 145}, {SDL_SCANCODE_APOSTROPHE, ':', 146}, {SDL_SCANCODE_GRAVE, '`', 41},
        {SDL_SCANCODE_INTERNATIONAL3, 0, 125}, {SDL_SCANCODE_LGUI, 0, 219},   {SDL_SCANCODE_RETURN, '\r', 28},
        {SDL_SCANCODE_UP, 0, 200},           {SDL_SCANCODE_KP_ENTER, 0, 156},   {SDL_SCANCODE_UNKNOWN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dik);
        EXPECT_EQ(Plat_DikFromScancode(c.sc, c.keycode), c.dik);
    }
}
