#pragma once
#include <cstdint>

#include "platform/KitInput.h"

// The input record of one frame and its poll: keyboard, the first pad and the
// mouse turned into directions (with axis winners, 8-way and 4-way values and
// key repeat), the four game buttons with their new presses, mouse buttons,
// position, movement and wheel, the function keys, the script-controlled
// layers (keys switched off, keys simulated for one poll), and replay
// recording and playback. Key configuration and the key tests of the
// key-input command are in InputKeys.h.

constexpr int BUTTON_CONFIRM = 0;
constexpr int BUTTON_CANCEL = 1;
constexpr int BUTTON_SUB = 2;
constexpr int BUTTON_FOURTH = 3;
constexpr int MOUSE_LEFT = 0;    // mouseDown / mousePressed order: left, right, middle
constexpr int MOUSE_RIGHT = 1;
constexpr int MOUSE_MIDDLE = 2;
constexpr int KEYCODE_BASE = 100;  // keyboard code = 100 + keyboard index

// Order of injectButtons, inputEnabled and heroEnabled.
enum {
    INPUT_CONFIRM, INPUT_CANCEL, INPUT_SUB, INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT, INPUT_COUNT
};
// Order of up/down/left/right flag arrays (dirPressed, axisWinner, dir4Flags).
enum { DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT };
// Order of stick: axes, then the XInput triggers (-1 without XInput).
enum { STICK_X, STICK_Y, STICK_RX, STICK_RY, STICK_Z, STICK_LT, STICK_RT, STICK_COUNT };
// Order of injectMouseButtons: left, middle, right (not the order of mouseDown).
enum { INJECT_MOUSE_LEFT, INJECT_MOUSE_MIDDLE, INJECT_MOUSE_RIGHT };
constexpr int INJECT_MOUSE_NONE = -1000;  // simulated x, y or wheel not given

// Function keys in the order of fnDown / fnPressed (F9 before F8).
enum {
    FN_F2, FN_F3, FN_F4, FN_F5, FN_F6, FN_F7, FN_F9, FN_F8, FN_F10, FN_F11, FN_F12, FN_COUNT
};

// Keyboard indexes the poll reads by name.
constexpr int KEY_ESCAPE = 1, KEY_BACKSPACE = 14, KEY_ENTER = 28, KEY_LCTRL = 29, KEY_LSHIFT = 42,
              KEY_RSHIFT = 54, KEY_SPACE = 57, KEY_SCROLL = 70, KEY_NUM8 = 72, KEY_NUM4 = 75, KEY_NUM6 = 77,
              KEY_NUM2 = 80, KEY_NUM0 = 82, KEY_KANJI = 148, KEY_NUMENTER = 156, KEY_RCTRL = 157,
              KEY_PRINTSCREEN = 183, KEY_PAUSE = 197, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205,
              KEY_DOWN = 208, KEY_INSERT = 210, KEY_LWIN = 219, KEY_RWIN = 220;

// Pad mask of the fourth button (also set by the left trigger).
constexpr uint32_t PAD_FOURTH_MASK = 0x4000;
constexpr uint32_t PAD_RIGHT_TRIGGER_MASK = 0x8000;

// What one poll remembers of the one before; Input_Reset leaves it alone.
struct InputPollMemory {
    uint8_t dirs[4] = {0, 0, 0, 0};
    int dir8 = 0;
    int dirHeld = 0;             // polls the current non-zero dir8 has stayed
    uint8_t buttons[4] = {0, 0, 0, 0};
    uint8_t rawButtons[4] = {0, 0, 0, 0};
    uint8_t ctrl = 0, shift = 0, sysKey = 0, esc = 0, winKey = 0;
    uint8_t fn[FN_COUNT] = {};
    uint8_t active[2] = {0, 0};  // window active one and two polls ago
    uint8_t deadZonePending = 1;
};

// The input state of one frame. Built in the state Input_Reset leaves, so a
// record polled before title processing counts every key.
struct Game_Input {
    uint8_t mousePrevDown[3] = {0, 0, 0};
    uint8_t up = 0, down = 0, left = 0, right = 0;
    uint8_t ctrlDown = 0, shiftDown = 0;
    uint8_t ctrlPressed = 0, shiftPressed = 0;
    uint8_t dirPressed[4] = {0, 0, 0, 0};
    uint8_t axisWinner[4] = {0, 0, 0, 0};
    uint8_t dir4Flags[4] = {0, 0, 0, 0};
    uint8_t mouseDown[3] = {0, 0, 0};
    uint8_t mousePressed[3] = {0, 0, 0};
    int mouseX = 0, mouseY = 0;  // game pixels
    int dir8 = 0;
    int dir4 = 0;
    int dir4Pressed = 0;
    int dir4Repeat = 0;
    int dir8Pressed = 0;
    int dir8Repeat = 0;
    int wheel = 0;
    int mouseDX = 0, mouseDY = 0;
    int vertical = 0, verticalPressed = 0, verticalRepeat = 0;
    int horizontal = 0, horizontalPressed = 0, horizontalRepeat = 0;
    uint8_t rawButtons[4] = {0, 0, 0, 0};
    uint8_t buttons[4] = {0, 0, 0, 0};
    uint8_t buttonsPressed[4] = {0, 0, 0, 0};
    uint8_t fnDown[FN_COUNT] = {};
    uint8_t fnPressed[FN_COUNT] = {};
    uint8_t f10Released = 0;
    uint8_t sysKeyDown = 0, sysKeyPressed = 0;
    int mouseLastX = 0, mouseLastY = 0;  // previous game-pixel position
    int mouseRawX = 0, mouseRawY = 0;    // as read, drawing-surface pixels, before clamping
    uint8_t keys[256] = {};
    uint8_t rawKeys[256] = {};
    uint8_t prevKeys[256] = {};
    int confirmRepeat = 0, cancelRepeat = 0;
    int confirmHeld = 0, cancelHeld = 0;
    uint32_t padButtons = 0;
    uint8_t injectButtons[INPUT_COUNT] = {};
    uint8_t injectKeys[256] = {};
    uint8_t injectMouseButtons[3] = {0, 0, 0};
    uint8_t injectWheelSet = 0;
    int injectMouseX = INJECT_MOUSE_NONE, injectMouseY = INJECT_MOUSE_NONE, injectWheel = INJECT_MOUSE_NONE;
    uint8_t keyEnabled[256];
    uint8_t inputEnabled[INPUT_COUNT] = {1, 1, 1, 1, 1, 1, 1};
    uint8_t heroEnabled[INPUT_COUNT] = {1, 1, 1, 1, 1, 1, 1};
    uint8_t mouseEnabled = 1, padEnabled = 1;
    uint8_t escDown = 0, escPressed = 0;
    uint8_t hatTrusted = 1;
    uint8_t winKeyDown = 0, winKeyPressed = 0;
    KitPadState padState;
    KitXInputState padXInput;
    uint8_t injectedEnter = 0;
    int hatAngle = -1, hatCardinal = -1, hatDirection = -1;
    int stick[STICK_COUNT] = {0, 0, 0, 0, 0, -1, -1};

    InputPollMemory memory;

    Game_Input();
};

extern Game_Input g_Input;

// What the devices said in one poll. Input_Poll fills only what the poll reads
// (the pad when the window is active and the pad on, the mouse when active and
// the mouse on); the rest stays at these defaults.
struct InputDevices {
    bool active = true;
    uint8_t keys[256] = {};
    uint32_t padMask = 0;
    KitPadState pad;           // hats -1 when there is no pad
    bool xinputOk = false;
    KitXInputState xinput;
    int mouseX = 0, mouseY = 0;  // drawing-surface pixels
    int mouseButtons = 0;        // 1 left, 2 right, 4 middle
    int wheel = 0;               // notches since the last read
};

// Screen values the poll reads (key configuration, repeat timing, pad and
// cursor switches) and the shell globals it scales by.
struct InputSettings {
    int keyConfigKeyboard[3] = {144, 145, 146};
    int keyConfigPad[3] = {0x10, 0x20, 0x40};
    int keyRepeatDelay = 16;
    int keyRepeatInterval = 5;
    bool hatAsDirections = true;
    bool stickAsDirections = true;
    bool showMouseCursor = true;
    int framesPerUpdate = 1;
    int screenWidth = 640, screenHeight = 480;  // drawing surface
    int screenScale = 1;
};
// The settings of g_Screen and the shell globals.
InputSettings Input_CurrentSettings();

// One poll into g_Input from the kit's devices: called once per frame-loop
// turn and from modal waits.
void Input_Poll();
// What a poll asks of the kit's mouse cursor.
enum { INPUT_CURSOR_KEEP = -1, INPUT_CURSOR_HIDE = 0, INPUT_CURSOR_SHOW = 1 };
// One poll from given device readings (the kit-free part of Input_Poll).
// Returns the cursor request.
int Input_PollFrom(Game_Input& in, const InputDevices& dev, const InputSettings& settings);
// The same with the current settings.
int Input_PollFrom(Game_Input& in, const InputDevices& dev);
// At title processing: clears the key tables, presses, repeat and hold
// counters, the axis winners, pad, hat, stick and simulated input; switches
// every key and input group back on.
void Input_Reset();
void Input_ResetRecord(Game_Input& in);

// Modal waits (the error box) read the live devices even during a replay and
// record nothing; they bracket their polls with these.
void Input_BeginModalWait();
void Input_EndModalWait();
bool Input_InModalWait();

// The packed button byte of replay: up, down, left, right, confirm, cancel,
// sub, fourth in bits 0..7.
uint8_t Input_PackButtons(const Game_Input& in);

// Whether a hold count h repeats: h equals the delay, or passes it by a
// multiple of the interval.
bool Input_Repeats(int held, int delay, int interval);
