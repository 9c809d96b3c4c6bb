#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "picture/GameScreen.h"
#include "platform/KitSys.h"
#include "shell/Input.h"
#include "shell/Replay.h"
#include "shell/ShellGlobals.h"

// One poll's devices, built by parts: held keys, the pad, the mouse.
struct DeskState {
    std::vector<int> keys;
    bool active = true;
    int hat = -1;
    int stickX = 0, stickY = 0;
    uint32_t padMask = 0;
    int leftTrigger = -1, rightTrigger = -1;  // -1: no XInput record
    int mouseX = 0, mouseY = 0, mouseButtons = 0, wheel = 0;

    InputDevices Devices() const {
        InputDevices d;
        d.active = active;
        for (int k : keys) d.keys[k] = 1;
        d.pad.pov[0] = hat;
        d.pad.x = stickX;
        d.pad.y = stickY;
        d.padMask = padMask;
        d.xinputOk = leftTrigger >= 0;
        if (d.xinputOk) {
            d.xinput.leftTrigger = static_cast<uint8_t>(leftTrigger);
            d.xinput.rightTrigger = static_cast<uint8_t>(rightTrigger < 0 ? 0 : rightTrigger);
        }
        d.mouseX = mouseX;
        d.mouseY = mouseY;
        d.mouseButtons = mouseButtons;
        d.wheel = wheel;
        return d;
    }
};

inline DeskState Keys(std::initializer_list<int> held) {
    DeskState s;
    s.keys = held;
    return s;
}

// A fresh record polled with chosen settings; replay is idle.
class InputDesk {
public:
    InputDesk() {
        g_ReplayPlayback = 0;
        g_ReplayStop = 0;
    }
    int Poll(const DeskState& s) { return Input_PollFrom(in, s.Devices(), settings); }

    Game_Input in;
    InputSettings settings;
};

// A fresh input record and screen state for a run through the kit, with a
// drawing surface of the given size at the given game-screen scale.
inline void Input_StartTestScreen(int width, int height, int scale) {
    g_Input = Game_Input();
    g_Screen = Game_Screen();
    g_ReplayPlayback = 0;
    g_ScreenScale = scale;
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    g_FramesPerUpdate = 1;
    KitScreen_SetMode(width, height, 32, 60);
}
