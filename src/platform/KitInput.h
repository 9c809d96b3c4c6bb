#pragma once
#include <cstdint>

// Keyboard, pads and mouse as the kit reports them.

// Pad numbers: 1 is the first pad.
constexpr int KIT_PAD1 = 1;

// Pad mask bits: directions, then buttons from 0x10 (button i -> 0x10 << i).
constexpr int KIT_PAD_DOWN = 0x1;
constexpr int KIT_PAD_LEFT = 0x2;
constexpr int KIT_PAD_RIGHT = 0x4;
constexpr int KIT_PAD_UP = 0x8;

// The pad's direct record: axes -1000..1000, hats in 1/100 degree (-1 centred),
// buttons 0x80 when held.
struct KitPadState {
    int x = 0, y = 0, z = 0;
    int rx = 0, ry = 0, rz = 0;
    int slider[2] = {0, 0};
    int pov[4] = {-1, -1, -1, -1};
    uint8_t buttons[32] = {};
};

// The pad's XInput record: buttons (order: up, down, left, right, start, back,
// left stick, right stick, left shoulder, right shoulder, -, -, A, B, X, Y),
// triggers 0..255, sticks -32768..32767 with y up.
struct KitXInputState {
    uint8_t buttons[16] = {};
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// 0 and the record, or -1 (no such pad; the record is cleared, hats -1).
int KitInput_GetPadDirectState(int pad, KitPadState* out);
int KitInput_GetPadXInputState(int pad, KitXInputState* out);
// Directions and buttons of the pad as a bit mask (0 without a pad).
int KitInput_GetPadMask(int pad);
// Fraction of the stick travel that counts as centred (0..1; the default 0.35 of
// the kit, the program sets 0.15).
int KitInput_SetPadDeadZone(int pad, double zone);
int KitInput_GetPadCount();

// The 256-byte keyboard table by DirectInput index (1 Escape, 28 Enter, 200 Up...):
// 1 held, 0 not. A key that changes at most once between two reads reads as
// it stands. A press let go before the next read still reads 1 there, once,
// so a press within one slow frame is never lost; a key the last read saw
// held that was let go and pressed again meanwhile reads 0, then 1 at the
// read after, so each press reaches the game as a press. Returns 0.
int KitInput_GetKeyState(uint8_t table[256]);

// Mouse position in drawing-surface pixels (window scale and letterbox removed).
int KitInput_GetMousePosition(int* x, int* y);
int KitInput_SetMousePosition(int x, int y);
// Buttons: 1 left, 2 right, 4 middle.
int KitInput_GetMouseButtons();
// Wheel rotation (notches, up positive) since the last read.
int KitInput_GetMouseWheel();

// Touch points: the fingers on a touch screen, oldest first (a mouse is no
// touch point). Positions in drawing-surface pixels, as the mouse's; the id
// stays with its finger while it is down. GetTouchPoint returns 0, or -1 with
// zeros for an index outside 0..count - 1.
int KitInput_GetTouchCount();
int KitInput_GetTouchPoint(int index, int* x, int* y, int* id);
