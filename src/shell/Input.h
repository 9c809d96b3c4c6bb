#pragma once
#include <cstdint>

// The input record of one frame and its poll. This is the part the frame loop,
// the error box and replay need: the keyboard table, the four directions, the
// four game buttons with new presses and hold counts, the left mouse button,
// the function keys, and replay recording and playback. Pads, key repeat, axis
// winners, simulated input and key configuration changes join it with the full
// input poll.

constexpr int BUTTON_CONFIRM = 0;
constexpr int BUTTON_CANCEL = 1;
constexpr int BUTTON_SUB = 2;
constexpr int BUTTON_FOURTH = 3;
constexpr int MOUSE_LEFT = 0;
constexpr int KEYCODE_BASE = 100;

// Function keys in the order of fnDown / fnPressed.
enum {
    FN_F2, FN_F3, FN_F4, FN_F5, FN_F6, FN_F7, FN_F9, FN_F8, FN_F10, FN_F11, FN_F12, FN_COUNT
};

struct Game_Input {
    uint8_t up = 0, down = 0, left = 0, right = 0;
    uint8_t mouseDown[3] = {0, 0, 0};
    uint8_t mousePressed[3] = {0, 0, 0};
    uint8_t mousePrevDown[3] = {0, 0, 0};
    int dir8 = 0;
    uint8_t rawButtons[4] = {0, 0, 0, 0};
    uint8_t buttons[4] = {0, 0, 0, 0};
    uint8_t buttonsPressed[4] = {0, 0, 0, 0};
    uint8_t fnDown[FN_COUNT] = {};
    uint8_t fnPressed[FN_COUNT] = {};
    uint8_t keys[256] = {};
    uint8_t rawKeys[256] = {};
    uint8_t prevKeys[256] = {};
    int confirmHeld = 0;
    int cancelHeld = 0;
    uint8_t hatTrusted = 1;
};

extern Game_Input g_Input;

// What the devices said in one poll.
struct InputDevices {
    bool active = true;
    uint8_t keys[256] = {};
    int mouseButtons = 0;  // bit 0 left
};

// One poll into g_Input from the kit's devices.
void Input_Poll();
// One poll from given device readings (the kit-free part of Input_Poll).
void Input_PollFrom(Game_Input& in, const InputDevices& dev);
// At title processing: clears the key tables, hold counts and presses.
void Input_Reset();

// Modal waits (the error box) read the live devices even during a replay and
// record nothing; they bracket their polls with these.
void Input_BeginModalWait();
void Input_EndModalWait();
bool Input_InModalWait();

// The packed button byte of replay: up, down, left, right, confirm, cancel,
// sub, fourth in bits 0..7.
uint8_t Input_PackButtons(const Game_Input& in);
