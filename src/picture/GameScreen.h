#pragma once
#include <cstdint>
#include <string>

#include "interpreter/GameInterpreter.h"

// The screen state kept with the game: frame skip, timing figures, key
// configuration, tone and flash, the saved music, and the main interpreter
// (which is not saved).
class Game_Screen {
public:
    int frameSkip = 0;               // 0..2
    float frameSkipFactor = 1.0f;    // 1.0, 0.5, 0.25
    int programFps = 0;
    int playSeconds = 0;
    int playMilliseconds = 0;
    int frameCount = 0;              // wraps at 10,000,000
    int drawFps = 0;
    int defaultFontSize = 22;
    int keyConfigKeyboard[3] = {144, 145, 146};
    int keyConfigPad[3] = {0x10, 0x20, 0x40};
    int keyRepeatDelay = 16;
    int keyRepeatInterval = 5;
    uint8_t hatAsDirections = 1;
    uint8_t stickAsDirections = 1;
    uint8_t showMouseCursor = 1;
    int bgmEntry = -1;
    int bgsEntry = -1;
    // The BGM and BGS a save was made with, resumed by the scene rebuild.
    int savedBgmEntry = -100;
    int savedBgsEntry = -100;
    std::string savedBgmFile;
    std::string savedBgsFile;
    int savedBgmSettings[3] = {0, 0, 0};
    int savedBgsSettings[3] = {0, 0, 0};
    uint8_t liveDrawing = 1;
    int heroCenterX = 0;
    int heroCenterY = 0;
    int16_t tone[3] = {0, 0, 0};
    int16_t toneFramesLeft = -1;
    int16_t flashColor[3] = {0, 0, 0};
    int16_t flashFrames = 0;
    int16_t flashFramesLeft = 0;
    int textEntryState = -1;
    Game_Interpreter interpreter;    // the main interpreter

    // Size-dependent defaults: the font size from the screen's base width,
    // frame skip off.
    void SetDefaults();
    // One frame of the tone change and the flash.
    void UpdateTone();
};

extern Game_Screen g_Screen;

// The image cache and the numbered pictures. Nothing is cached or shown yet;
// the counters let the shell's clearing be checked.
void Graphic_ClearCache();
void Picture_ClearAll(bool withImageCache);
void Picture_UpdateAll();
extern int g_GraphicCacheClears;
