/*
 * Reads, simulates and switches off player input for event scripts through commands 123, 125 and
 * 126. Command 123 keeps a settings word in integer argument 2: the device bits pick a reader, the
 * low nibble picks what it reads, and the wait bit decides between one immediate poll and a wait.
 * While waiting, Interp_PollKeyInput runs again on later polls and finds the command one line
 * back. It stores the first non-zero result and clears waitKeyInput. Commands 125 and 126 only
 * write request and enable flags into g_Input for the input code to apply.
 */
#include "interpreter/CmdKeyInput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "picture/GameScreen.h"
#include "platform/KitInput.h"
#include "shell/Input.h"
#include "shell/InputKeys.h"
#include "shell/ShellGlobals.h"

namespace {

// Settings bits of command 123: low nibble is the sub-kind, 0x10/0x20/0x40 ask for
// confirm/cancel/sub, 0x80 waits, 0xF00 is the device and 0x1000 reads a parameter from argument
// 3.
constexpr int32_t KEY_SUBKIND = 0x0F;
constexpr int32_t KEY_CONFIRM = 0x10;
constexpr int32_t KEY_CANCEL = 0x20;
constexpr int32_t KEY_SUB = 0x40;
constexpr int32_t KEY_WAIT = 0x80;
constexpr int32_t KEY_DEVICE = 0xF00;
constexpr int32_t KEY_WANTED = 0x1000;

// Values under KEY_DEVICE; any other device value makes the poll yield 0.
enum KeyDevice { DEVICE_BASIC = 0x000, DEVICE_KEYBOARD = 0x100, DEVICE_PAD = 0x200, DEVICE_MOUSE = 0x300,
                 DEVICE_STICK = 0x400, DEVICE_HAT = 0x500, DEVICE_TOUCH = 0x600 };

constexpr double PI = 3.1415926535;

// Tenths of a degree clockwise from the right: right 0, down 900, left 1800, up 2700.
int StickAngle(int a, int b) {
    // A centred stick reports 0, the same as pointing right.
    if (a == 0 && b == 0) return 0;
    // Example x=1, y=0: atan2(1, 0) is PI/2, giving turn -900 and (2700 + 900) % 3600 = 0; x=0,
    // y=1 gives turn -1800 and 900, so positive y is down. The cast truncates toward zero.
    const int turn = static_cast<int>(std::atan2(static_cast<double>(a), static_cast<double>(-b)) / -PI * 1800.0);
    return ((2700 - turn) % 3600 + 3600) % 3600;
}

int StickLength(int a, int b) {
    // Squares are taken in double so large axis values cannot overflow int; the result is
    // truncated, e.g. (3, 4) gives 5.
    return static_cast<int>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
}

int ReadStick(int sub) {
    const int* s = g_Input.stick;
    // Sub-kinds 1/5 give the Y axis before 2/6 the X axis; 3/7 are angles and 4/8 lengths of the
    // left and right sticks.
    switch (sub) {
    case 1: return s[STICK_Y];
    case 2: return s[STICK_X];
    case 3: return StickAngle(s[STICK_X], s[STICK_Y]);
    case 4: return StickLength(s[STICK_X], s[STICK_Y]);
    case 5: return s[STICK_RY];
    case 6: return s[STICK_RX];
    case 7: return StickAngle(s[STICK_RX], s[STICK_RY]);
    case 8: return StickLength(s[STICK_RX], s[STICK_RY]);
    // Triggers are scaled so 255 gives 1000; 128 gives 128000 / 255 = 501.
    case 9: return s[STICK_LT] * 1000 / 255;
    case 10: return s[STICK_RT] * 1000 / 255;
    case 11: return s[STICK_Z];
    default: return 0;
    }
}

bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

int ReadHat(int sub) {
    const int angle = g_Input.hatAngle;
    // -1 is the centred hat, which reads 0 for every sub-kind.
    if (angle == -1) return 0;
    switch (sub) {
    case 1:
        // Sub-kind 1 reads hatDirection, not hatAngle, and only its four exact cardinal values
        // give a digit.
        switch (g_Input.hatDirection) {
        case 0: return 8;
        case 9000: return 6;
        case 18000: return 2;
        case 27000: return 4;
        default: return 0;
        }
    case 2:
        // Angles in hundredths of a degree clockwise from up become keypad digits, 8 up through 9,
        // 6, 3, 2, 1, 4, 7.
        switch (angle) {
        case 0: return 8;
        case 4500: return 9;
        case 9000: return 6;
        case 13500: return 3;
        case 18000: return 2;
        case 22500: return 1;
        case 27000: return 4;
        case 31500: return 7;
        default: return 0;
        }
    // Sub-kinds 3..6 include the neighbouring diagonals, so 4500 counts as up for 3 and as right
    // for 6.
    case 3: return angle <= 4500 || angle >= 31500 ? 8 : 0;
    case 4: return Between(angle, 13500, 22500) ? 2 : 0;
    case 5: return Between(angle, 22500, 31500) ? 4 : 0;
    case 6: return Between(angle, 4500, 13500) ? 6 : 0;
    // Sub-kinds 7 and 8 are one axis each: down wins over up, left over right.
    case 7: return Between(angle, 13500, 22500) ? 2 : (angle <= 4500 || angle >= 31500 ? 8 : 0);
    case 8: return Between(angle, 22500, 31500) ? 4 : (Between(angle, 4500, 13500) ? 6 : 0);
    default: return 0;
    }
}

int ReadMouse(int32_t settings, bool waiting) {
    const Game_Input& in = g_Input;
    switch (settings & KEY_SUBKIND) {
    case 0: {
        // When waiting only new presses count, otherwise held buttons; left, right (index 1) and
        // middle (index 2) give 20, 21 and 22 in that priority.
        const uint8_t* b = waiting ? in.mousePressed : in.mouseDown;
        if ((settings & KEY_CONFIRM) && b[MOUSE_LEFT]) return 20;
        if ((settings & KEY_CANCEL) && b[1]) return 21;
        if ((settings & KEY_SUB) && b[2]) return 22;
        return 0;
    }
    case 1: return in.mouseX;
    case 2: return in.mouseY;
    case 3: return in.wheel;
    default: return 0;
    }
}

// Touch point n (argument [3]) in game pixels, or its id; -1 when there is no
// such point (also while nothing touches the screen: a mouse is no touch).
int ReadTouch(Game_Interpreter& in, int32_t settings, int32_t indexCode) {
    const int32_t n = in.ReadIntArg(indexCode);
    // Asking for a point beyond the current count gives -1.
    if (n >= KitInput_GetTouchCount()) return -1;
    int x = 0, y = 0, id = 0;
    if (KitInput_GetTouchPoint(n, &x, &y, &id) != 0) return -1;
    // Scale is at least 1 so the divisions never divide by zero; e.g. scale 2, x 1500 and width
    // 1280 give 750, clamped to 640.
    const int scale = std::max(1, g_ScreenScale);
    switch (settings & KEY_SUBKIND) {
    case 1: return std::clamp(x / scale, 0, g_ScreenWidth / scale);
    case 2: return std::clamp(y / scale, 0, g_ScreenHeight / scale);
    // The absolute value of INT_MIN overflows, so it becomes INT_MAX; ids are always non-negative.
    case 3: return id == INT_MIN ? INT_MAX : std::abs(id);
    default: return -1;
    }
}

// One direction of kinds 3..6: held when not waiting; when waiting, held with
// a repeat (while ok) or newly pressed.
int OneDirection(bool held, int dirIndex, int value, bool waiting, bool ok) {
    if (!waiting) return held ? value : 0;
    // A held direction counts through dir4Repeat only while ok; a new press always counts.
    if ((held && g_Input.dir4Repeat != 0 && ok) || g_Input.dirPressed[dirIndex]) return value;
    return 0;
}

int ReadBasicKeys(int32_t settings, bool waiting) {
    const Game_Input& in = g_Input;
    const Game_Screen& screen = g_Screen;
    int r = 0;
    bool ok = true;
    // Confirm, cancel and sub are tried in that order and the first non-zero one gives 10, 11 or
    // 12.
    if (settings & KEY_CONFIRM) {
        int c;
        if (!waiting) c = in.buttons[BUTTON_CONFIRM];
        else if (screen.confirmRepeat == 1) c = in.confirmRepeat || in.buttonsPressed[BUTTON_CONFIRM];
        else c = in.buttonsPressed[BUTTON_CONFIRM];
        // Holding confirm or cancel while the screen's repeat setting for it is on clears ok,
        // which stops the cancel repeat and every direction repeat below.
        if (screen.confirmRepeat && in.buttons[BUTTON_CONFIRM]) ok = false;
        r = 10 * (c ? 1 : 0);
    }
    if (r == 0 && (settings & KEY_CANCEL)) {
        int c;
        if (!waiting) c = in.buttons[BUTTON_CANCEL];
        else if (screen.cancelRepeat == 1) c = (ok && in.cancelRepeat) || in.buttonsPressed[BUTTON_CANCEL];
        else c = in.buttonsPressed[BUTTON_CANCEL];
        if (screen.cancelRepeat && in.buttons[BUTTON_CANCEL]) ok = false;
        r = 11 * (c ? 1 : 0);
    }
    if (r == 0 && (settings & KEY_SUB)) {
        const int c = waiting ? in.buttonsPressed[BUTTON_SUB] : in.buttons[BUTTON_SUB];
        r = 12 * (c ? 1 : 0);
    }
    if (r != 0) return r;
    // With no button result, sub-kind 1 is four-way, 2 eight-way, 3..6 one direction, 7 vertical
    // and 8 horizontal.
    switch (settings & KEY_SUBKIND) {
    case 1: return waiting ? (ok ? in.dir4Repeat : 0) : in.dir4;
    case 2: return waiting ? (ok ? in.dir8Repeat : 0) : in.dir8;
    case 3: return OneDirection(in.up, DIR_UP, 8, waiting, ok);
    case 4: return OneDirection(in.down, DIR_DOWN, 2, waiting, ok);
    case 5: return OneDirection(in.left, DIR_LEFT, 4, waiting, ok);
    case 6: return OneDirection(in.right, DIR_RIGHT, 6, waiting, ok);
    case 7: return waiting ? (ok ? in.verticalRepeat : 0) : in.vertical;
    case 8: return waiting ? (ok ? in.horizontalRepeat : 0) : in.horizontal;
    default: return 0;
    }
}

// The first held pad button as a code 301..315 (0 none).
int HeldPadCode() {
    // Pad bits start at 0x10 and the lowest held wins; padButtons 0x30 gives 301.
    for (int bit = 0; bit < 15; ++bit)
        if (g_Input.padButtons & (0x10u << bit)) return 301 + bit;
    return 0;
}

bool InputKey(Game_Interpreter& in) {
    const int32_t settings = in.Arg(2);
    // Cleared each run so a parameter from an earlier command 123 does not carry over.
    in.keyInputParam = 0;
    // The parameter is read only when bit 0x1000 is set and a fourth integer argument exists.
    if ((settings & KEY_WANTED) && in.currentCommand && in.currentCommand->intArgs.size() >= 4)
        in.keyInputParam = in.ReadIntArg(in.Arg(3));
    if (!(settings & KEY_WAIT)) {
        // No wait: one poll stores the result, zero included.
        Interp_PollKeyInput(in);
        return true;
    }
    // Later polls read this command at line - 1.
    in.waitKeyInput = 1;
    // What is already pressed is not taken as the answer.
    if ((settings & KEY_DEVICE) == DEVICE_KEYBOARD) {
        Input_GetKeyboardCode(true, false, &in.keyInputLastKey, -1);
    } else if ((settings & KEY_DEVICE) == DEVICE_PAD) {
        const int held = HeldPadCode();
        // The held pad code, recorded before the wait begins.
        in.keyInputLastPad = held;
    }
    return true;
}

// The basic buttons of commands 125 and 126 by bit, in the order of the
// simulated and enabled buttons (0x08 is not used).
struct ButtonBit {
    // bit is the mask in the command value; index is the slot in injectButtons, inputEnabled and
    // heroEnabled.
    int32_t bit;
    int index;
};
constexpr ButtonBit BUTTON_BITS[] = {{0x01, INPUT_CONFIRM}, {0x02, INPUT_CANCEL}, {0x04, INPUT_SUB},
                                     {0x10, INPUT_DOWN},    {0x20, INPUT_LEFT},   {0x40, INPUT_RIGHT},
                                     {0x80, INPUT_UP}};

// A keyboard code 100..355 as a keyboard index, clamped to 0..255.
int KeyIndex(int32_t code) { return static_cast<int>(std::clamp<int64_t>(int64_t{code} - KEYCODE_BASE, 0, 255)); }

// Command 125: presses seen by the next input poll, which merges and clears them.
bool SimulateKeys(Game_Interpreter& in) {
    const int32_t v = in.Arg(1);
    Game_Input& input = g_Input;
    // The top four bits pick the group: 0 basic buttons, 1 one keyboard key, 2 the mouse; others
    // do nothing.
    switch (static_cast<uint32_t>(v) >> 28) {
    case 0:
        for (const ButtonBit& b : BUTTON_BITS)
            if (v & b.bit) input.injectButtons[b.index] = 1;
        break;
    // Codes below the keyboard range land on index 0, those above on 255.
    case 1: input.injectKeys[KeyIndex(in.ReadIntArg(in.Arg(2)))] = 1; break;
    case 2:
        if (v & 0x01) input.injectMouseButtons[INJECT_MOUSE_LEFT] = 1;
        if (v & 0x02) input.injectMouseButtons[INJECT_MOUSE_RIGHT] = 1;
        if (v & 0x04) input.injectMouseButtons[INJECT_MOUSE_MIDDLE] = 1;
        // 0x08 takes X and Y from arguments 2 and 3; 0x10 also reads argument 2, so with both bits
        // it serves as X and as wheel.
        if (v & 0x08) {
            input.injectMouseX = in.ReadIntArg(in.Arg(2));
            input.injectMouseY = in.ReadIntArg(in.Arg(3));
        }
        if (v & 0x10) {
            input.injectWheelSet = 1;
            input.injectWheel = in.ReadIntArg(in.Arg(2));
        }
        break;
    default: break;
    }
    return true;
}

// Command 126: switches buttons, keys and whole devices off and on.
bool SetKeysEnabled(Game_Interpreter& in) {
    const int32_t v = in.Arg(1);
    Game_Input& input = g_Input;
    switch (static_cast<uint32_t>(v) >> 28) {
    case 0: {
        // 0x200 clears both inputEnabled and heroEnabled; 0x100 alone clears only heroEnabled.
        const uint8_t e = (v & 0x200) ? 0 : 1;
        const uint8_t h = (v & 0x300) ? 0 : 1;
        for (const ButtonBit& b : BUTTON_BITS)
            if (v & b.bit) {
                input.inputEnabled[b.index] = e;
                input.heroEnabled[b.index] = h;
            }
        break;
    }
    case 1: {
        // 0x100 disables, its absence enables; the low nibble picks one key, the mouse, the pad or
        // all three.
        const uint8_t b = (v & 0x100) ? 0 : 1;
        switch (v & 0xF) {
        case 0:
            // The raw argument -1, not a value read through it, means every key.
            if (in.Arg(2) == -1) std::fill(std::begin(input.keyEnabled), std::end(input.keyEnabled), b);
            else input.keyEnabled[KeyIndex(in.ReadIntArg(in.Arg(2)))] = b;
            break;
        case 1: input.mouseEnabled = b; break;
        case 2: input.padEnabled = b; break;
        case 3:
            std::fill(std::begin(input.keyEnabled), std::end(input.keyEnabled), b);
            input.mouseEnabled = input.padEnabled = b;
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
    return true;
}

}  // namespace

void Interp_PollKeyInput(Game_Interpreter& in) {
    // Returns with any wait still pending, so the next poll tries again.
    if (g_AbortEvents || g_Screen.textEntryState == 1) return;
    const bool waiting = in.waitKeyInput != 0;
    const auto* list = in.CommandList();
    const int at = waiting ? in.line - 1 : in.line;
    // A command list that no longer holds the command ends the wait instead of leaving it stuck.
    if (!list || at < 0 || static_cast<size_t>(at) >= list->size()) {
        in.waitKeyInput = 0;
        return;
    }
    const EventCommand& cmd = (*list)[static_cast<size_t>(at)];
    // Missing integer arguments read as 0.
    auto arg = [&](size_t i) { return i < cmd.intArgs.size() ? cmd.intArgs[i] : 0; };
    const int32_t settings = arg(2);
    int r = 0;
    switch (settings & KEY_DEVICE) {
    case DEVICE_KEYBOARD: r = Input_GetKeyboardCode(false, waiting, &in.keyInputLastKey, in.keyInputParam); break;
    case DEVICE_PAD: r = Input_GetPadCode(false, waiting, &in.keyInputLastPad, in.keyInputParam); break;
    case DEVICE_MOUSE: r = ReadMouse(settings, waiting); break;
    case DEVICE_STICK: r = ReadStick(settings & KEY_SUBKIND); break;
    case DEVICE_HAT: r = ReadHat(settings & KEY_SUBKIND); break;
    case DEVICE_TOUCH: r = ReadTouch(in, settings, arg(3)); break;
    case DEVICE_BASIC: r = ReadBasicKeys(settings, waiting); break;
    default: r = 0; break;
    }
    // Without a wait zero is stored too; while waiting only a non-zero result is stored and ends
    // the wait.
    if (!waiting) {
        in.StoreInt(arg(1), r);
    } else if (r != 0) {
        in.StoreInt(arg(1), r);
        in.waitKeyInput = 0;
    }
}

void Interp_RegisterKeyInputCommands() {
    Interp_RegisterCommand(123, InputKey, CMD_RESULT);
    Interp_RegisterCommand(125, SimulateKeys, CMD_NEXT);
    Interp_RegisterCommand(126, SetKeysEnabled, CMD_NEXT);
}
