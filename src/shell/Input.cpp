#include "shell/Input.h"

#include <cstring>

#include "picture/GameScreen.h"
#include "platform/KitInput.h"
#include "platform/KitSys.h"
#include "shell/Replay.h"

Game_Input g_Input;

namespace {
int g_ModalDepth = 0;

constexpr int KEY_ESCAPE = 1, KEY_BACKSPACE = 14, KEY_ENTER = 28, KEY_LSHIFT = 42, KEY_RSHIFT = 54,
              KEY_SPACE = 57, KEY_NUM8 = 72, KEY_NUM4 = 75, KEY_NUM6 = 77, KEY_NUM2 = 80, KEY_NUM0 = 82,
              KEY_NUMENTER = 156, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208,
              KEY_INSERT = 210;
constexpr int kFnKeys[FN_COUNT] = {60, 61, 62, 63, 64, 65, 67, 66, 68, 87, 88};

bool ConfiguredKey(const Game_Input& in, int slot) {
    const int code = g_Screen.keyConfigKeyboard[slot] - KEYCODE_BASE;
    return code >= 0 && code < 256 && in.keys[code];
}
}  // namespace

void Input_BeginModalWait() { ++g_ModalDepth; }
void Input_EndModalWait() {
    if (g_ModalDepth > 0) --g_ModalDepth;
}
bool Input_InModalWait() { return g_ModalDepth > 0; }

uint8_t Input_PackButtons(const Game_Input& in) {
    return static_cast<uint8_t>(in.up | in.down << 1 | in.left << 2 | in.right << 3 | in.buttons[0] << 4 |
                                in.buttons[1] << 5 | in.buttons[2] << 6 | in.buttons[3] << 7);
}

void Input_PollFrom(Game_Input& in, const InputDevices& dev) {
    const bool playback = g_ReplayPlayback && !Input_InModalWait();
    if (playback && g_ReplayStop) return;
    const uint8_t prevButtons[4] = {in.buttons[0], in.buttons[1], in.buttons[2], in.buttons[3]};
    std::memcpy(in.prevKeys, in.keys, sizeof in.keys);
    std::memcpy(in.rawKeys, dev.keys, sizeof in.rawKeys);
    std::memset(in.keys, 0, sizeof in.keys);
    if (dev.active) std::memcpy(in.keys, dev.keys, sizeof in.keys);
    const uint8_t* k = in.keys;

    in.rawButtons[BUTTON_CONFIRM] = ConfiguredKey(in, 0) || k[KEY_ENTER] || k[KEY_SPACE] || k[KEY_NUMENTER];
    in.rawButtons[BUTTON_CANCEL] =
        ConfiguredKey(in, 1) || k[KEY_NUM0] || k[KEY_INSERT] || k[KEY_ESCAPE] || k[KEY_BACKSPACE];
    in.rawButtons[BUTTON_SUB] = ConfiguredKey(in, 2) || k[KEY_LSHIFT] || k[KEY_RSHIFT];
    in.rawButtons[BUTTON_FOURTH] = 0;

    if (playback) {
        bool flags[8];
        Replay_PlayInput(flags);
        in.up = flags[0], in.down = flags[1], in.left = flags[2], in.right = flags[3];
        for (int b = 0; b < 4; ++b) in.buttons[b] = flags[4 + b];
    } else {
        in.up = k[KEY_UP] || k[KEY_NUM8];
        in.down = k[KEY_DOWN] || k[KEY_NUM2];
        in.left = k[KEY_LEFT] || k[KEY_NUM4];
        in.right = k[KEY_RIGHT] || k[KEY_NUM6];
        for (int b = 0; b < 4; ++b) in.buttons[b] = in.rawButtons[b];
        for (int b = 0; b < 3; ++b) {
            in.mouseDown[b] = dev.active && (dev.mouseButtons >> b & 1);
            in.mousePressed[b] = in.mouseDown[b] && !in.mousePrevDown[b];
            in.mousePrevDown[b] = in.mouseDown[b];
        }
        if (!Input_InModalWait()) g_Replay.Record(Input_PackButtons(in));
    }
    for (int b = 0; b < 4; ++b) in.buttonsPressed[b] = in.buttons[b] && !prevButtons[b];
    in.confirmHeld = in.buttons[BUTTON_CONFIRM] ? in.confirmHeld + 1 : 0;
    in.cancelHeld = in.buttons[BUTTON_CANCEL] ? in.cancelHeld + 1 : 0;
    in.dir8 = in.up ? (in.left ? 7 : in.right ? 9 : 8)
            : in.down ? (in.left ? 1 : in.right ? 3 : 2)
            : in.left ? 4 : in.right ? 6 : 0;
    for (int f = 0; f < FN_COUNT; ++f) {
        const uint8_t was = in.fnDown[f];
        in.fnDown[f] = dev.active && k[kFnKeys[f]];
        in.fnPressed[f] = in.fnDown[f] && !was;
    }
}

void Input_Poll() {
    InputDevices dev;
    dev.active = KitWindow_IsActive() != 0;
    KitInput_GetKeyState(dev.keys);
    dev.mouseButtons = KitInput_GetMouseButtons();
    Input_PollFrom(g_Input, dev);
}

void Input_Reset() {
    std::memset(g_Input.keys, 0, sizeof g_Input.keys);
    std::memset(g_Input.prevKeys, 0, sizeof g_Input.prevKeys);
    g_Input.confirmHeld = 0;
    g_Input.cancelHeld = 0;
    g_Input.hatTrusted = 1;
}
