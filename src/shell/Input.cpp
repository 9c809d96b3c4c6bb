/*
 * Turns one poll of keyboard, pad and mouse state into the game's input record: directions, four
 * buttons, their edges and repeats, and the mouse position. Input_Poll gathers the devices into an
 * InputDevices record, and Input_PollFrom, which can also be fed directly, fills g_Input from it
 * using the settings snapshot from Input_CurrentSettings. Each poll compares against the previous
 * one through the record's memory fields to find new presses. It clears simulated input at its
 * end, so that input counts for one poll only. During replay playback outside a modal wait,
 * directions and buttons come from the recording; live polls are recorded.
 */
#include "shell/Input.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "picture/GameScreen.h"
#include "platform/KitSys.h"
#include "shell/Replay.h"
#include "shell/ShellGlobals.h"

Game_Input g_Input;

namespace {

// Nesting depth of modal waits; while it is above zero the poll reads the player, not the
// recording, and records nothing.
int g_ModalDepth = 0;

// The index in keys read for each function-key slot, in FN_ order.
constexpr int kFnKeys[FN_COUNT] = {60, 61, 62, 63, 64, 65, 67, 66, 68, 87, 88};
// A stick axis at 50 or more from the centre counts as a direction; a trigger at 10 or more counts
// as pressed.
constexpr int kStickThreshold = 50;
constexpr int kTriggerThreshold = 10;
// Applied to pad 1 by Input_Poll, once, while memory.deadZonePending is set.
constexpr double kPadDeadZone = 0.15;

// The screen record's switches have carried two spellings; read whichever the
// record has, so the poll does not care which one the screen state settles on.
template <class S>
bool Screen_HatAsDirections(const S& s) {
    // Chosen at compile time: the first spelling is used when the record has that member,
    // otherwise the second.
    if constexpr (requires { s.padHatDirections; }) return s.padHatDirections != 0;
    else return s.hatAsDirections != 0;
}
template <class S>
bool Screen_StickAsDirections(const S& s) {
    if constexpr (requires { s.padStickDirections; }) return s.padStickDirections != 0;
    else return s.stickAsDirections != 0;
}
template <class S>
bool Screen_ShowMouseCursor(const S& s) {
    if constexpr (requires { s.mouseVisible; }) return s.mouseVisible != 0;
    else return s.showMouseCursor != 0;
}

// Counts held polls without wrapping past INT_MAX.
int SaturatingIncrement(int v) { return v < INT_MAX ? v + 1 : v; }

// Inclusive at both ends, so a diagonal such as 4500 lies in two ranges and holds two directions.
bool HatIn(int angle, int from, int to) { return angle >= from && angle <= to; }

// Whether the configured keyboard code of a slot is held (codes from a save
// may lie anywhere).
bool ConfiguredKey(const Game_Input& in, const InputSettings& s, int slot) {
    // Widened to 64 bits so subtracting KEYCODE_BASE cannot overflow for any stored code; only
    // results 0..255 index keys, and any other code counts as not held.
    const int64_t index = static_cast<int64_t>(s.keyConfigKeyboard[slot]) - KEYCODE_BASE;
    return index >= 0 && index < 256 && in.keys[index];
}
bool ConfiguredPad(const Game_Input& in, const InputSettings& s, int slot) {
    // The configured value is a bit mask; any of its bits set in padButtons counts.
    return (in.padButtons & static_cast<uint32_t>(s.keyConfigPad[slot])) != 0;
}

// Steps 3, 5 and 6: the pad record, its buttons, the stick and the hat.
void Poll_Pad(Game_Input& in, const InputDevices& dev, bool padOn) {
    // Zeroed first so an off pad gives no buttons.
    in.padButtons = 0;
    if (padOn) {
        in.padButtons = dev.padMask;
        in.padState = dev.pad;
        in.padXInput = dev.xinputOk ? dev.xinput : KitXInputState();
        if (dev.xinputOk) {
            // Triggers past the threshold add button bits, so the left trigger acts as the fourth
            // button.
            if (dev.xinput.leftTrigger >= kTriggerThreshold) in.padButtons |= PAD_FOURTH_MASK;
            if (dev.xinput.rightTrigger >= kTriggerThreshold) in.padButtons |= PAD_RIGHT_TRIGGER_MASK;
        }
        // A centred hat (-1) marks the hat trusted for directions; nothing here clears the mark
        // again.
        if (in.padState.pov[0] == -1) in.hatTrusted = 1;

        in.stick[STICK_X] = dev.pad.x;
        in.stick[STICK_Y] = dev.pad.y;
        in.stick[STICK_RX] = dev.pad.rx;
        in.stick[STICK_RY] = dev.pad.ry;
        in.stick[STICK_Z] = dev.pad.z;
        // -1 marks a trigger that XInput did not report.
        in.stick[STICK_LT] = dev.xinputOk ? dev.xinput.leftTrigger : -1;
        in.stick[STICK_RT] = dev.xinputOk ? dev.xinput.rightTrigger : -1;

        const int a = in.padState.pov[0];
        in.hatAngle = a;
        // A cardinal angle sets both the direction and the remembered cardinal.
        if (a == 0 || a == 9000 || a == 18000 || a == 27000) {
            in.hatCardinal = in.hatDirection = a;
        } else if (a >= 0 && a % 9000 == 4500) {
            // A diagonal keeps to one cardinal, chosen against the last one.
            const int c = in.hatCardinal;
            // The other cardinal of the pair wins: holding up (0) and rolling to 4500 gives right
            // (9000), while coming from any other cardinal gives up.
            switch (a) {
                case 4500: in.hatDirection = c == 0 ? 9000 : 0; break;
                case 13500: in.hatDirection = c == 18000 ? 9000 : 18000; break;
                case 22500: in.hatDirection = c == 18000 ? 27000 : 18000; break;
                case 31500: in.hatDirection = c == 0 ? 27000 : 0; break;
                default: break;
            }
        }
    } else {
        // With the pad off or the window inactive, everything reads as released and centred, and
        // the triggers as unreported.
        in.padState = KitPadState();
        in.padXInput = KitXInputState();
        in.padState.pov[0] = -1;
        for (int i = 0; i < STICK_COUNT; ++i) in.stick[i] = i >= STICK_LT ? -1 : 0;
        in.hatAngle = in.hatCardinal = in.hatDirection = -1;
    }
}

// Step 8, directions: devices, simulated input and the hat.
void Poll_Directions(Game_Input& in, const InputSettings& s, bool active) {
    const uint8_t* k = in.keys;
    const bool stick = s.stickAsDirections;
    const int x = in.stick[STICK_X], y = in.stick[STICK_Y];
    const bool hat = in.hatTrusted && s.hatAsDirections;
    const int a = in.hatAngle;
    // Device input counts only while the window is active and that direction's group is enabled;
    // simulated input and the hat bypass both checks, though an inactive window leaves the hat at
    // -1, which no range contains.
    auto live = [&](int group, bool device) { return active && in.inputEnabled[group] && device; };
    // Up spans the wrap at 0, from 31500 through 36000 and from 0 to 4500, so 33750 counts as up.
    in.up = in.injectButtons[INPUT_UP] ||
            live(INPUT_UP, (stick && y <= -kStickThreshold) || k[KEY_UP] || k[KEY_NUM8]) ||
            (hat && (HatIn(a, 0, 4500) || HatIn(a, 31500, 36000)));
    in.down = in.injectButtons[INPUT_DOWN] ||
              live(INPUT_DOWN, (stick && y >= kStickThreshold) || k[KEY_DOWN] || k[KEY_NUM2]) ||
              (hat && HatIn(a, 13500, 22500));
    in.left = in.injectButtons[INPUT_LEFT] ||
              live(INPUT_LEFT, (stick && x <= -kStickThreshold) || k[KEY_LEFT] || k[KEY_NUM4]) ||
              (hat && HatIn(a, 22500, 31500));
    in.right = in.injectButtons[INPUT_RIGHT] ||
               live(INPUT_RIGHT, (stick && x >= kStickThreshold) || k[KEY_RIGHT] || k[KEY_NUM6]) ||
               (hat && HatIn(a, 4500, 13500));
}

// Step 8, mouse buttons, wheel, cursor and position. Returns the cursor request.
int Poll_Mouse(Game_Input& in, const InputDevices& dev, const InputSettings& s, bool active) {
    // The devices are read only while the window is active with the mouse enabled; otherwise the
    // last raw position is kept and only injected coordinates change it.
    const bool read = active && in.mouseEnabled;
    bool haveX = read, haveY = read;
    int x = read ? dev.mouseX : in.mouseRawX;
    int y = read ? dev.mouseY : in.mouseRawY;
    if (in.injectMouseX != INJECT_MOUSE_NONE) x = in.injectMouseX, haveX = true;
    if (in.injectMouseY != INJECT_MOUSE_NONE) y = in.injectMouseY, haveY = true;

    // Bounds are inclusive and in window pixels, before scaling.
    const bool inside = x >= 0 && x <= s.screenWidth && y >= 0 && y <= s.screenHeight;
    static constexpr int kKitBit[3] = {1, 2, 4};  // left, right, middle
    static constexpr int kInjectSlot[3] = {INJECT_MOUSE_LEFT, INJECT_MOUSE_RIGHT, INJECT_MOUSE_MIDDLE};
    for (int b = 0; b < 3; ++b) {
        // A button pressed outside the screen does not count; one held while
        // the cursor leaves it stays down.
        in.mouseDown[b] = in.injectMouseButtons[kInjectSlot[b]] ||
                          (read && (dev.mouseButtons & kKitBit[b]) && (inside || in.mousePrevDown[b]));
        // The edge is found against the previous poll's state, which is then replaced.
        in.mousePressed[b] = in.mouseDown[b] && !in.mousePrevDown[b];
        in.mousePrevDown[b] = in.mouseDown[b];
    }

    // The wheel counts only once the window has been active for two polls, so
    // the turn that brought the focus back is not taken as input. A wheel
    // not read this poll is still, not the last poll's turn again.
    if (in.injectWheelSet) in.wheel = in.injectWheel;
    else if (read) in.wheel = in.memory.active[0] && in.memory.active[1] ? dev.wheel : 0;
    else in.wheel = 0;

    // Only a position that was read or injected this poll replaces the stored raw one.
    if (haveX) in.mouseRawX = x;
    if (haveY) in.mouseRawY = y;

    // With the cursor hidden by setting, it is shown while the window is inactive or the pointer
    // is over the title bar (y below -1), and hidden over the client area; y == -1 keeps the last
    // request.
    int cursor = INPUT_CURSOR_KEEP;
    if (!s.showMouseCursor) {
        if (!active) cursor = INPUT_CURSOR_SHOW;
        else if (y >= 0) cursor = INPUT_CURSOR_HIDE;
        else if (y < -1) cursor = INPUT_CURSOR_SHOW;  // over the title bar
    }

    // Scales below 2 divide by 1. With width 640 and scale 2, a raw x of 700 clamps to 640 and
    // gives 320.
    const int scale = s.screenScale >= 2 ? s.screenScale : 1;
    if (haveX) in.mouseX = std::clamp(x, 0, std::max(0, s.screenWidth)) / scale;
    if (haveY) in.mouseY = std::clamp(y, 0, std::max(0, s.screenHeight)) / scale;
    // Deltas come from the scaled position, so a poll that read nothing gives 0 unless coordinates
    // were injected.
    in.mouseDX = in.mouseX - in.mouseLastX;
    in.mouseDY = in.mouseY - in.mouseLastY;
    in.mouseLastX = in.mouseX;
    in.mouseLastY = in.mouseY;
    return cursor;
}

// Step 8, Ctrl, Shift, the system keys and the Windows keys.
void Poll_Modifiers(Game_Input& in, bool active) {
    InputPollMemory& m = in.memory;
    const uint8_t* k = in.keys;
    // The active test also keeps injected modifier keys out while the window is inactive.
    in.ctrlDown = active && (k[KEY_LCTRL] || k[KEY_RCTRL]);
    in.shiftDown = active && (k[KEY_LSHIFT] || k[KEY_RSHIFT]);
    in.sysKeyDown = active && (k[KEY_PRINTSCREEN] || k[KEY_SCROLL] || k[KEY_PAUSE]);
    in.ctrlPressed = in.ctrlDown && !m.ctrl;
    in.shiftPressed = in.shiftDown && !m.shift;
    in.sysKeyPressed = in.sysKeyDown && !m.sysKey;
    m.ctrl = in.ctrlDown, m.shift = in.shiftDown, m.sysKey = in.sysKeyDown;
    // The Windows keys are watched whether or not the window has the focus.
    in.winKeyDown = in.rawKeys[KEY_LWIN] || in.rawKeys[KEY_RWIN];
    // rawKeys bypass keyEnabled and injected keys, so a disabled Windows key still registers.
    in.winKeyPressed = in.winKeyDown && !m.winKey;
    m.winKey = in.winKeyDown;
}

void Poll_Escape(Game_Input& in) {
    // No active test is needed: keys is empty while inactive apart from injected keys, which do
    // count here.
    in.escDown = in.keys[KEY_ESCAPE];
    in.escPressed = in.escDown && !in.memory.esc;
    in.memory.esc = in.escDown;
}

// Step 8, the four game buttons from the devices and simulated input.
void Poll_LiveButtons(Game_Input& in, const InputSettings& s, bool active) {
    const uint8_t* k = in.keys;
    const uint8_t* on = in.inputEnabled;
    const uint8_t* sim = in.injectButtons;
    // While inactive, keys is empty and padButtons is zero, so only simulated input can press
    // these; an enable flag of 0 blocks the devices but not simulation.
    in.rawButtons[BUTTON_CONFIRM] =
        sim[INPUT_CONFIRM] || (on[INPUT_CONFIRM] && (ConfiguredPad(in, s, 0) || ConfiguredKey(in, s, 0) ||
                                                     k[KEY_ENTER] || k[KEY_SPACE] || k[KEY_NUMENTER]));
    in.rawButtons[BUTTON_CANCEL] =
        sim[INPUT_CANCEL] || (on[INPUT_CANCEL] && (ConfiguredPad(in, s, 1) || ConfiguredKey(in, s, 1) ||
                                                   k[KEY_NUM0] || k[KEY_INSERT] || k[KEY_ESCAPE] ||
                                                   k[KEY_BACKSPACE]));
    in.rawButtons[BUTTON_SUB] =
        sim[INPUT_SUB] ||
        (on[INPUT_SUB] && (ConfiguredPad(in, s, 2) || k[KEY_LSHIFT] || k[KEY_RSHIFT] || ConfiguredKey(in, s, 2)));
    // The fourth button has only the pad (its mask or the left trigger) as source, with no enable
    // flag or simulation.
    in.rawButtons[BUTTON_FOURTH] = active && (in.padButtons & PAD_FOURTH_MASK);
}

// Step 9: during playback the devices still give the buttons the player uses
// to fast-forward and stop; no enable flag or simulated input applies.
void Poll_PlaybackButtons(Game_Input& in, const InputSettings& s) {
    const uint8_t* k = in.keys;
    // These fill rawButtons, which are kept in memory; the buttons the game sees come from the
    // recording in Input_PollFrom.
    in.rawButtons[BUTTON_CONFIRM] =
        ConfiguredPad(in, s, 0) || ConfiguredKey(in, s, 0) || k[KEY_ENTER] || k[KEY_SPACE];
    in.rawButtons[BUTTON_CANCEL] = ConfiguredPad(in, s, 1) || ConfiguredKey(in, s, 1) || k[KEY_NUM0] ||
                                   k[KEY_INSERT] || k[KEY_KANJI] || k[KEY_ESCAPE] || k[KEY_BACKSPACE];
    in.rawButtons[BUTTON_SUB] = ConfiguredPad(in, s, 2) || k[KEY_LSHIFT] || k[KEY_RSHIFT] || ConfiguredKey(in, s, 2);
    in.rawButtons[BUTTON_FOURTH] = 0;
}

// Step 11: per axis, the last newly pressed direction owns it; releasing the
// owner hands the axis back to the other direction if it is still held.
void Poll_AxisWinners(Game_Input& in, const uint8_t held[4], const uint8_t pressed[4]) {
    // Walks the pairs up/down and left/right. When both of a pair are newly pressed in one poll,
    // the second (down or right) wins. Example: with up held, pressing down makes down win;
    // releasing down while up is still held makes up win again.
    for (int first = DIR_UP; first <= DIR_LEFT; first += 2) {
        const int second = first + 1;
        uint8_t* w = in.axisWinner;
        if (pressed[first]) w[first] = 1, w[second] = 0;
        if (pressed[second]) w[second] = 1, w[first] = 0;
        if (w[first] && !held[first]) w[first] = 0, w[second] = held[second];
        if (w[second] && !held[second]) w[second] = 0, w[first] = held[first];
    }
}

// Step 13: the 4-way flag goes to the latest new press; when the flagged
// direction is let go, the first still-held one in its fallback order takes over.
void Poll_Dir4(Game_Input& in, const uint8_t held[4], const uint8_t pressed[4]) {
    static constexpr int kFallback[4][3] = {
        {DIR_DOWN, DIR_LEFT, DIR_RIGHT},
        {DIR_UP, DIR_LEFT, DIR_RIGHT},
        {DIR_RIGHT, DIR_UP, DIR_DOWN},
        {DIR_LEFT, DIR_UP, DIR_DOWN},
    };
    uint8_t* f = in.dir4Flags;
    for (int d = 0; d < 4; ++d)
        if (pressed[d]) {
            // When several directions are newly pressed in one poll, the last in up, down, left,
            // right order stays flagged.
            std::memset(f, 0, 4);
            f[d] = 1;
        }
    for (int d = 0; d < 4; ++d) {
        if (!f[d] || held[d]) continue;
        f[d] = 0;
        if (f[0] || f[1] || f[2] || f[3]) continue;
        // Example: left is flagged and released while down and right are held; its order right,
        // up, down picks right.
        for (int o : kFallback[d])
            if (held[o]) {
                f[o] = 1;
                break;
            }
    }
    // Number-pad style codes: 8 up, 2 down, 4 left, 6 right, 0 none.
    static constexpr int kDir4[4] = {8, 2, 4, 6};
    in.dir4 = 0;
    for (int d = 0; d < 4; ++d)
        if (f[d]) in.dir4 = kDir4[d];
}

// Steps 10 to 15: what follows from the directions and buttons of this poll.
void Poll_Derived(Game_Input& in, const InputSettings& s) {
    InputPollMemory& m = in.memory;
    // Edges compare against the buttons stored at the end of the previous poll.
    for (int b = 0; b < 4; ++b) in.buttonsPressed[b] = in.buttons[b] && !m.buttons[b];
    // Hold counts start at 1 on the pressing poll and drop to 0 on release.
    in.confirmHeld = in.buttons[BUTTON_CONFIRM] ? SaturatingIncrement(in.confirmHeld) : 0;
    in.cancelHeld = in.buttons[BUTTON_CANCEL] ? SaturatingIncrement(in.cancelHeld) : 0;

    const uint8_t held[4] = {in.up, in.down, in.left, in.right};
    uint8_t pressed[4];
    for (int d = 0; d < 4; ++d) pressed[d] = held[d] && !m.dirs[d];

    Poll_AxisWinners(in, held, pressed);
    const uint8_t* w = in.axisWinner;
    // Number-pad layout from the axis winners: up with left gives 7, down with right gives 3,
    // nothing gives 0.
    in.dir8 = w[DIR_UP]     ? (w[DIR_LEFT] ? 7 : w[DIR_RIGHT] ? 9 : 8)
              : w[DIR_DOWN] ? (w[DIR_LEFT] ? 1 : w[DIR_RIGHT] ? 3 : 2)
              : w[DIR_LEFT] ? 4
              : w[DIR_RIGHT] ? 6
                             : 0;
    in.vertical = w[DIR_UP] ? 8 : w[DIR_DOWN] ? 2 : 0;
    in.horizontal = w[DIR_LEFT] ? 4 : w[DIR_RIGHT] ? 6 : 0;

    Poll_Dir4(in, held, pressed);

    static constexpr int kDir4[4] = {8, 2, 4, 6};
    in.dir4Pressed = 0;
    for (int d = 0; d < 4; ++d) {
        in.dirPressed[d] = pressed[d];
        if (pressed[d]) in.dir4Pressed = kDir4[d];
    }
    // A change of dir8 to a nonzero value counts as a press, so rolling from 8 to 7 reports 7.
    in.dir8Pressed = in.dir8 != m.dir8 ? in.dir8 : 0;
    // Only a newly pressed direction that also won its axis counts.
    in.verticalPressed = (in.vertical == 8 && pressed[DIR_UP]) || (in.vertical == 2 && pressed[DIR_DOWN])
                             ? in.vertical : 0;
    in.horizontalPressed = (in.horizontal == 4 && pressed[DIR_LEFT]) || (in.horizontal == 6 && pressed[DIR_RIGHT])
                               ? in.horizontal : 0;

    // Key repeat counts real polls, so the delay and interval (in sixtieths)
    // shrink with the frame rate.
    const int fpu = std::max(1, s.framesPerUpdate);
    // Example: a delay of 24 and an interval of 6 at 2 frames per update become 12 and 3 polls;
    // results below 1 become 1.
    const int delay = std::max(1, s.keyRepeatDelay / fpu);
    const int interval = std::max(1, s.keyRepeatInterval / fpu);
    in.confirmRepeat = Input_Repeats(in.confirmHeld, delay, interval);
    in.cancelRepeat = Input_Repeats(in.cancelHeld, delay, interval);
    // Any change of dir8 restarts the count at 0, so a new direction first reports through the
    // pressed values and repeats delay polls later.
    if (in.dir8 == 0) m.dirHeld = 0;
    else if (in.dir8 != m.dir8) m.dirHeld = 0;
    else m.dirHeld = SaturatingIncrement(m.dirHeld);
    const bool repeat = in.dir8 != 0 && Input_Repeats(m.dirHeld, delay, interval);
    // Between repeats these fall back to the pressed values, which are 0 while a direction is
    // merely held.
    in.dir4Repeat = repeat ? in.dir4 : in.dir4Pressed;
    in.dir8Repeat = repeat ? in.dir8 : in.dir8Pressed;
    in.verticalRepeat = repeat ? in.vertical : in.verticalPressed;
    in.horizontalRepeat = repeat ? in.horizontal : in.horizontalPressed;

    // Stored last, as the baseline for the next poll's edges.
    std::memcpy(m.dirs, held, 4);
    m.dir8 = in.dir8;
    std::memcpy(m.buttons, in.buttons, 4);
    std::memcpy(m.rawButtons, in.rawButtons, 4);
}

void Poll_FunctionKeys(Game_Input& in, bool active) {
    InputPollMemory& m = in.memory;
    // Read before the loop overwrites it, to see F10 going up.
    const uint8_t f10Before = m.fn[FN_F10];
    for (int f = 0; f < FN_COUNT; ++f) {
        in.fnDown[f] = active && in.keys[kFnKeys[f]];
        in.fnPressed[f] = in.fnDown[f] && !m.fn[f];
        m.fn[f] = in.fnDown[f];
    }
    // True on the poll F10 is let go. An inactive window clears the memory, so no release is
    // reported then, and a key still held when focus returns counts as a new press.
    in.f10Released = active && f10Before && !in.fnDown[FN_F10];
}

void ClearSimulated(Game_Input& in) {
    // Simulated input lasts one poll: it must be set again before each poll that should see it.
    std::memset(in.injectButtons, 0, sizeof in.injectButtons);
    std::memset(in.injectKeys, 0, sizeof in.injectKeys);
    std::memset(in.injectMouseButtons, 0, sizeof in.injectMouseButtons);
    in.injectWheelSet = 0;
    // The coordinates and the wheel share INJECT_MOUSE_NONE as the unset value; the wheel is used
    // only when injectWheelSet is set.
    in.injectMouseX = in.injectMouseY = in.injectWheel = INJECT_MOUSE_NONE;
}

}  // namespace

// Every key starts enabled.
Game_Input::Game_Input() { std::memset(keyEnabled, 1, sizeof keyEnabled); }

// A snapshot of screen state and display globals, so Input_PollFrom can also run on a settings
// record built elsewhere.
InputSettings Input_CurrentSettings() {
    InputSettings s;
    for (int i = 0; i < 3; ++i) {
        s.keyConfigKeyboard[i] = g_Screen.keyConfigKeyboard[i];
        s.keyConfigPad[i] = g_Screen.keyConfigPad[i];
    }
    s.keyRepeatDelay = g_Screen.keyRepeatDelay;
    s.keyRepeatInterval = g_Screen.keyRepeatInterval;
    s.hatAsDirections = Screen_HatAsDirections(g_Screen);
    s.stickAsDirections = Screen_StickAsDirections(g_Screen);
    s.showMouseCursor = Screen_ShowMouseCursor(g_Screen);
    s.framesPerUpdate = g_FramesPerUpdate;
    s.screenWidth = g_ScreenWidth;
    s.screenHeight = g_ScreenHeight;
    s.screenScale = g_ScreenScale;
    return s;
}

bool Input_Repeats(int held, int delay, int interval) {
    // Example: with delay 20 and interval 4, true at held 20, 24 and 28 and every fourth poll
    // after; false below 20; an interval under 1 acts as 1.
    if (interval < 1) interval = 1;
    return held == delay || (held > delay && (held - delay) % interval == 0);
}

// Calls may nest; the depth never drops below zero.
void Input_BeginModalWait() { ++g_ModalDepth; }
void Input_EndModalWait() {
    if (g_ModalDepth > 0) --g_ModalDepth;
}
bool Input_InModalWait() { return g_ModalDepth > 0; }

uint8_t Input_PackButtons(const Game_Input& in) {
    // Bits 0 to 3 hold up, down, left and right, and bits 4 to 7 hold buttons 0 to 3, so up with
    // button 0 packs to 17. Replay_PlayInput's flags come back in the same order.
    return static_cast<uint8_t>(in.up | in.down << 1 | in.left << 2 | in.right << 3 | in.buttons[0] << 4 |
                                in.buttons[1] << 5 | in.buttons[2] << 6 | in.buttons[3] << 7);
}

int Input_PollFrom(Game_Input& in, const InputDevices& dev, const InputSettings& s) {
    // A modal wait answers the player, not the recording.
    const bool playback = g_ReplayPlayback && !Input_InModalWait();
    // A stopped playback freezes the record entirely: nothing is read or cleared, not even
    // simulated input.
    if (playback && g_ReplayStop) return INPUT_CURSOR_KEEP;

    in.up = in.down = in.left = in.right = 0;
    in.ctrlDown = in.shiftDown = in.escDown = 0;
    const bool active = dev.active;

    // The pad is read only while the window is active and the pad is enabled.
    Poll_Pad(in, dev, active && in.padEnabled);

    std::memcpy(in.prevKeys, in.keys, sizeof in.keys);
    // rawKeys keep the devices' keys even without focus; keys get them only while active, masked
    // by keyEnabled, with injected keys added either way.
    std::memcpy(in.rawKeys, dev.keys, sizeof in.rawKeys);
    std::memset(in.keys, 0, sizeof in.keys);
    if (active) std::memcpy(in.keys, dev.keys, sizeof in.keys);
    for (int i = 0; i < 256; ++i) in.keys[i] = (in.keys[i] && in.keyEnabled[i]) || in.injectKeys[i];
    in.injectedEnter = in.injectKeys[KEY_ENTER];
    in.dir8 = in.dir4 = 0;

    int cursor = INPUT_CURSOR_KEEP;
    if (!playback) {
        Poll_Directions(in, s, active);
        cursor = Poll_Mouse(in, dev, s, active);
        Poll_Modifiers(in, active);
        Poll_LiveButtons(in, s, active);
        Poll_Escape(in);
        // When live, the game buttons equal the raw ones.
        std::memcpy(in.buttons, in.rawButtons, sizeof in.buttons);
        // The packed byte is recorded only outside modal waits, matching the playback test above.
        if (!Input_InModalWait()) g_Replay.Record(Input_PackButtons(in));
    } else {
        Poll_PlaybackButtons(in, s);
        // Nothing the recording lacks is read: modifiers, Escape and the
        // Windows keys stay released.
        in.ctrlPressed = in.shiftPressed = in.sysKeyDown = in.sysKeyPressed = 0;
        in.escPressed = in.winKeyDown = in.winKeyPressed = 0;
        // The mouse keeps its buttons and place, but nothing new happens to it.
        std::memset(in.mousePressed, 0, sizeof in.mousePressed);
        in.wheel = in.mouseDX = in.mouseDY = 0;
        // The edge memory is zeroed too, so a key held when playback ends counts as a new press.
        in.memory.ctrl = in.memory.shift = in.memory.sysKey = in.memory.esc = in.memory.winKey = 0;
        bool flags[8];
        Replay_PlayInput(flags);
        in.up = flags[0], in.down = flags[1], in.left = flags[2], in.right = flags[3];
        for (int b = 0; b < 4; ++b) in.buttons[b] = flags[4 + b];
    }

    Poll_Derived(in, s);
    Poll_FunctionKeys(in, active);
    ClearSimulated(in);

    // Shifts the activity history so that active[0] is this poll and active[1] the one before; the
    // next poll's wheel counts only when both are set.
    in.memory.active[1] = in.memory.active[0];
    in.memory.active[0] = active;
    return cursor;
}

int Input_PollFrom(Game_Input& in, const InputDevices& dev) { return Input_PollFrom(in, dev, Input_CurrentSettings()); }

void Input_Poll() {
    Game_Input& in = g_Input;
    // The same early return as Input_PollFrom, taken before any device is read.
    if (g_ReplayPlayback && !Input_InModalWait() && g_ReplayStop) return;
    // The dead zone is applied once, before the pad is read.
    if (in.memory.deadZonePending) {
        KitInput_SetPadDeadZone(KIT_PAD1, kPadDeadZone);
        in.memory.deadZonePending = 0;
    }
    InputDevices dev;
    dev.active = KitWindow_IsActive() != 0;
    if (dev.active && in.padEnabled) {
        dev.padMask = static_cast<uint32_t>(KitInput_GetPadMask(KIT_PAD1));
        KitInput_GetPadDirectState(KIT_PAD1, &dev.pad);
        dev.xinputOk = KitInput_GetPadXInputState(KIT_PAD1, &dev.xinput) == 0;
    }
    // Keys are read even without focus, so rawKeys can track the Windows keys.
    KitInput_GetKeyState(dev.keys);
    const bool playback = g_ReplayPlayback && !Input_InModalWait();
    // The mouse is not read during playback, so it keeps its place.
    if (dev.active && in.mouseEnabled && !playback) {
        KitInput_GetMousePosition(&dev.mouseX, &dev.mouseY);
        dev.mouseButtons = KitInput_GetMouseButtons();
        // An injected wheel replaces the device's turn, which is then not read.
        if (!in.injectWheelSet) dev.wheel = KitInput_GetMouseWheel();
    }
    const int cursor = Input_PollFrom(in, dev, Input_CurrentSettings());
    // The window cursor changes only on a show or hide request.
    if (cursor != INPUT_CURSOR_KEEP) KitWindow_SetMouseVisible(cursor);
}

void Input_ResetRecord(Game_Input& in) {
    // Clears transient state and edges, and enables every key, input group and hero, the mouse and
    // the pad; the memory fields are left as they are.
    std::memset(in.keys, 0, sizeof in.keys);
    std::memset(in.prevKeys, 0, sizeof in.prevKeys);
    in.wheel = 0;
    in.mouseDX = in.mouseDY = 0;
    in.mouseLastX = in.mouseLastY = 0;
    in.confirmRepeat = in.cancelRepeat = 0;
    in.confirmHeld = in.cancelHeld = 0;
    std::memset(in.axisWinner, 0, sizeof in.axisWinner);
    in.sysKeyDown = in.sysKeyPressed = 0;
    in.padButtons = 0;
    ClearSimulated(in);
    in.escDown = in.escPressed = 0;
    in.hatAngle = in.hatCardinal = in.hatDirection = -1;
    in.padState.pov[0] = -1;
    for (int i = 0; i < STICK_COUNT; ++i) in.stick[i] = 0;
    std::memset(in.keyEnabled, 1, sizeof in.keyEnabled);
    std::memset(in.inputEnabled, 1, sizeof in.inputEnabled);
    std::memset(in.heroEnabled, 1, sizeof in.heroEnabled);
    in.mouseEnabled = in.padEnabled = 1;
    in.hatTrusted = 1;
}

void Input_Reset() { Input_ResetRecord(g_Input); }
