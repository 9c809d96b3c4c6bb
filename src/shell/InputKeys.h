#pragma once
#include <cstdint>

class Game_Screen;

// Key configuration (kept in the screen state, so it is saved with the game),
// key and pad button names for display, and the key tests of the key-input
// command.
//
// Keyboard codes are 100 + keyboard index (100..355). Pad codes 301..320 name
// pad buttons: 301..315 the masks 0x10..0x40000, 316 0x80000, 317 0x100000,
// 318 the mask of 307, 319 the mask of 310, 320 0x400000.

constexpr int KEYCODE_MIN = 100, KEYCODE_MAX = 355;
constexpr int PADCODE_MIN = 301, PADCODE_MAX = 320;
constexpr int PADCODE_BUTTONS_LAST = 315;  // the last code that reads back as itself

// The mask an accepted pad code stands for; 0 outside 301..320.
uint32_t Input_PadCodeToMask(int code);
// The pad code of a mask: 301..315 for the masks 0x10..0x40000, else 0.
int Input_PadMaskToCode(uint32_t mask);

// Sets slot 0 confirm, 1 cancel, 2 sub of the keyboard or the pad to a code.
// An out-of-range code is refused (and reported in test play). When another
// slot already holds the new value, it takes the target slot's old value.
// screen null means g_Screen.
void Input_SetKeyConfig(int code, int slot, bool keyboard, Game_Screen* screen);
// The configured keyboard code, or the pad code of the configured mask
// (301..315, else 0); 0 for a slot other than 0..2.
int Input_GetKeyConfig(int slot, bool keyboard, const Game_Screen* screen);
// Display name of a configured key of g_Screen: the keyboard key's name, or
// the pad button's.
const char* Input_GetKeyConfigName(int slot, bool keyboard);

// Display name of a keyboard index; "???" for indexes without a name.
const char* Input_GetKeyName(int index);
// Display name of a pad mask: "Button1".."Button15" (translated) for
// 0x10..0x40000, else empty.
const char* Input_GetPadButtonName(uint32_t mask);

// Key tests of the key-input command, on g_Input.
//
// Keyboard: a wanted code 100..355 gives that code while the key is down, else
// 0. Any other wanted value scans the keys (indexes 2..146, without Escape,
// Backspace, Enter, the Shift keys, Space, Caps and Kana) and gives 100 + the
// first one down; with track or fresh set, only fresh presses count and
// *lastKey (the index found, when tracking) is passed over.
int Input_GetKeyboardCode(bool track, bool fresh, int* lastKey, int wanted);
// Pad: a wanted code 301..315 gives itself while its button is held and it is
// not the remembered *lastCode; other wanted values scan the buttons 301..315
// for the first one held.
int Input_GetPadCode(bool track, bool fresh, int* lastCode, int wanted);
