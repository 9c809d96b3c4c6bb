#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/GameInterpreter.h"
#include "picture/GraphicLoad.h"

// The screen state kept with the game: the presentation and behaviour settings
// that scripts reach as system variables, the colour tone with its fade, the
// flash, the two screen filter sets, the capture handles and the chip-image
// table. One live instance, g_Screen; every save snapshot holds another.
//
// Field names follow the screen-state record, except those the shell reads by
// their other names: keyConfigKeyboard/keyConfigPad (keyboardKeys/padButtons),
// playSeconds/playMilliseconds/programFps/drawFps (the frame counter's),
// frameSkip (frameSkipLevel), frameCount (animationCounter), heroCenterX/Y
// (cameraOffsetX/Y), showMouseCursor (mouseVisible), and
// bgm/bgs/seVolumeCorrection for the master volumes.

// What the size- and version-dependent defaults are taken from.
struct ScreenGeometry {
    int tileSize = 32;         // T
    int scale = 1;             // S: pixel scale of the drawing surface
    int width = 640;           // W: drawing width (game width x S)
    int height = 480;          // H
    int framesPerUpdate = 1;   // F
    int dataVersion = 300;     // game-data version x 100
    int frameSkipSetting = 0;  // the player's frame-skip choice (not yet clamped)
};

// One of the two screen filter sets: a hue-saturation-brightness change and a
// blur, each with its fade.
struct ScreenFilterSet {
    int32_t hsbMode = 0;  // 0 hue shift, 1 absolute hue
    int32_t hue = 0, saturation = 0, brightness = 0;
    int32_t hueStart = 0, saturationStart = 0, brightnessStart = 0;
    int32_t blurLevel = 0, blurLevelStart = 0;
    int32_t hsbFramesLeft = 0, hsbFrames = 0;
    int32_t blurFramesLeft = 0, blurFrames = 0;
};

class Game_Screen {
public:
    // Every member at its initial value, then SetDefaults from the current
    // screen geometry.
    Game_Screen();
    explicit Game_Screen(const ScreenGeometry& geometry);

    // The size- and version-dependent defaults. The frame-skip setting is also
    // applied to the live screen g_Screen, whichever object runs this.
    void SetDefaults();
    void SetDefaults(const ScreenGeometry& geometry);
    // Per-frame tone fade, flash countdown and filter countdowns.
    void UpdateTone();
    void UpdateTone(int framesPerUpdate);
    // Kind 1 the map capture, kind 2 the screen capture: taken from the current
    // draw target when none exists yet, or when asked for and not yet taken in
    // this frame. 1 when a capture was taken now, else 0.
    int CaptureScreen(int kind);
    // The save section: every field at the current stream position. Always
    // true. Music played by file name is kept as number -3 with its file.
    bool WriteSave();
    // Reads the section into this screen state (a save snapshot's): fields the
    // file's version lacks keep their values, the frame-skip fields are
    // skipped. The mouse cursor setting reaches the kit at once and a saved
    // interface language sets g_EnglishUi. False at the first field that runs
    // past the image (g_SaveOverrun set); fields read before keep their values.
    bool ReadSave();
    // With reset: the draw brightness back to 255. Without additive: the draw
    // brightness the tone gives (left alone when every channel is above 0), also
    // into brightOut when given. With additive: the additive box of the tone's
    // positive channels over the screen (the blend mode is left additive).
    void ApplyTone(bool additive, bool reset, int brightOut[3] = nullptr);
    // The filters' work screen, made when there is none.
    void MakeWorkScreen();
    // Phase 0 chooses the draw target (the work screen while the filters are
    // on), phase 1 applies filter set A, phase 2 filter set B and then draws the
    // work screen onto the back buffer.
    void ApplyFilters(int phase);
    // The flash: its colour over the screen, fading with its frames left.
    void DrawFlash();

    float frameSkipFactor = 1.0f;  // 1.0, 0.5, 0.25 for frame-skip level 0, 1, 2
    Game_Interpreter interpreter;  // the main interpreter (not saved); sv 13
    uint8_t reservedBytes[2] = {0, 0};
    int32_t playSeconds = 0;       // sv 29
    int32_t reservedInt = 0;
    int32_t playMilliseconds = 0;  // sv 30 (write): milliseconds into the current second
    int32_t bgmNumber = -1;
    int32_t bgsNumber = -1;
    // The BGM and BGS a save was made with, resumed by the scene rebuild.
    int32_t savedBgmEntry = -100, savedBgsEntry = -100;
    std::string savedBgmFile, savedBgsFile;
    int32_t savedBgmSettings[3] = {0, 0, 0}, savedBgsSettings[3] = {0, 0, 0};
    int32_t programFps = 0;        // sv 31
    int32_t drawFps = 0;           // sv 32
    int32_t atLineNumber = 0;      // sv 0
    int32_t messageX = -1, messageY = -1;  // sv 1, 2
    int32_t choiceX = -1, choiceY = -1;    // sv 3, 4
    int32_t choiceDecideSound = -1, choiceCursorSound = -1, choiceCancelSound = -1;  // sv 17..19
    int32_t choiceInitialCursor = 0;       // sv 7
    int16_t tone[3] = {0, 0, 0};
    int16_t toneTarget[3] = {0, 0, 0};
    int16_t toneStart[3] = {0, 0, 0};
    int16_t toneFramesLeft = -1;
    int16_t toneFrames = -1;
    int16_t flashColor[3] = {0, 0, 0};
    int16_t flashFramesLeft = -1;
    int16_t flashFrames = -1;
    int32_t loadSucceeded = 0;     // sv 24 (read): the last save-data load succeeded
    int32_t frameSkip = 0;    // sv 33
    int32_t defaultFontSize = 22;  // sv 8
    int32_t panoramaIndex = -1, panoramaScrollX = 0, panoramaScrollY = 0;  // sv 66..68
    int32_t fogIndex = -1, fogScrollX = 0, fogScrollY = 0, fogBlend = 0, fogOpacity = 255;  // sv 61..65
    int16_t heroShadow = 0;        // sv 36
    int32_t keyRepeatDelay = 16, keyRepeatInterval = 5;  // sv 15, 16
    int32_t lastSaveSlot = -1;     // sv 25
    uint8_t moveDuringEvents = 0;
    int16_t waitCursorX = 0, waitCursorOffsetY = 0;  // sv 5, 6
    uint8_t drawScene = 1;
    int16_t followerSpacing = 2;   // sv 37
    int32_t textEntryState = 0;    // sv 39 (read)
    int16_t textEntryX = 0, textEntryY = 0;  // sv 40, 41
    int32_t messageSpeed = 120;    // sv 9
    int32_t textSpeed = 1000000;   // sv 11
    int32_t openDelay = 1;         // sv 10
    uint8_t choiceSkinMode = 1;    // sv 14 (a byte, sign-extended when read)
    int32_t cameraHold = 0;
    int32_t textShadow = 0;        // sv 21
    int32_t mouseConfirm = 0;      // sv 73
    int32_t transitionImage = -1, transitionFrames = 20;
    uint8_t transitionHold = 0;
    std::vector<std::string> savedPartyGraphics;
    std::vector<int32_t> followerShadows = std::vector<int32_t>(5, -1);  // sv 87..91
    int32_t choiceCursorBlend = 0; // sv 22
    int32_t panoramaParallax = 0, fogParallax = 0;
    // sv 59, 60: the confirm and cancel keys repeat in the key-wait command.
    int32_t confirmRepeat = 0, cancelRepeat = 0;
    int32_t keyConfigKeyboard[3] = {144, 145, 146};  // sv 52..54
    int32_t keyConfigPad[3] = {0x10, 0x20, 0x40};    // sv 55..57 (button masks)
    int32_t frameCount = 0;  // sv 28, wraps at 10,000,000
    std::string messagePrefix, messageSuffix;  // system strings 26, 27
    int32_t bgmVolumeCorrection = 100, bgsVolumeCorrection = 100, seVolumeCorrection = 100;  // sv 100..102
    std::string bgmFile;           // system string 33
    int32_t bgmVolume = 0, bgmPitch = 0, bgmLoop = 0;  // sv 95 is bgmVolume
    std::string bgsFile;           // system string 34
    int32_t bgsVolume = 0, bgsPitch = 0, bgsLoop = 0;  // sv 97 is bgsVolume
    std::string panoramaFile, fogFile;  // system strings 30, 31
    std::string reservedTexts[3];
    uint8_t showMouseCursor = 1;      // sv 74
    uint8_t followersFollow = 1;
    int32_t characterYOffset = 0;  // sv 49 (read)
    int32_t textEntryStyle = 1;    // sv 42
    int32_t routeNoWait = 0;       // sv 50 (read)
    int32_t rubySize = 10;         // sv 23
    // sv 121 (read): the map is drawn beyond its edges when zoomed out.
    int32_t mapExpansionOnZoomOut = 0;
    std::vector<std::string> chipImageNames;
    std::vector<int32_t> chipImageOffsetX, chipImageOffsetY;
    std::vector<int32_t> chipImageSizes;
    int32_t nextPictureNearest = 0;  // sv 123
    int32_t smoothMap = 0;           // sv 122
    int32_t textThickness = 5;       // sv 125
    int32_t skipMapLayersInSave = 0; // sv 127
    int32_t diagonalPercentX = 100, diagonalPercentY = 100;  // sv 129, 130
    int32_t heroCenterX = 0, heroCenterY = 0;            // sv 131, 132
    uint8_t padHatDirections = 1, padStickDirections = 1;    // sv 134, 135
    std::vector<int32_t> chipImageFrameCounts, chipImageFrameTimes;
    int32_t extendedWindow = 0;
    int32_t workScreen = -1;
    int32_t filtersOn = 0;
    ScreenFilterSet filterA, filterB;
    int32_t mapCaptureImage = -1, screenCaptureImage = -1;
    int32_t mapCaptureGraph = -1, screenCaptureGraph = -1;
    int32_t mapCaptureRequest = 0, screenCaptureRequest = 0;
    int32_t screenCapturedThisFrame = 0, mapCapturedThisFrame = 0;
    // The capture images have one owner shared by every copy of the screen
    // state that names them: the image goes when the last such copy goes, so a
    // save or load snapshot never frees the live captures.
    std::shared_ptr<const int32_t> mapCaptureOwner, screenCaptureOwner;
    int32_t mapMask = 0;
    // sv 26, 27; scripts may set them only for game data of version 230 or later.
    int32_t choiceMargin = 0, choiceTextOffset = 0;
    std::string reservedText;
    std::vector<std::string> fontSlotNames = std::vector<std::string>(5);
    std::string textEntryFace;
    std::vector<int32_t> fontSlotStates = std::vector<int32_t>(5, 0);
    int32_t uiLanguage = -1;
};

extern Game_Screen g_Screen;

// The geometry the running game was started with (the shell's globals).
ScreenGeometry Screen_CurrentGeometry();
// The player's frame-skip choice brought into 0..2 (after the defaults took it).
void Screen_ClampFrameSkipSetting();

// Deletes the capture images no screen state names any more. Their owners only
// queue them, since a screen state may outlive the kit at exit.
void Screen_ReleaseCaptureImages();

// The numbered pictures (GamePicture.h): the whole list emptied, with the
// picture image cache when asked; the per-frame update.
void Picture_ClearAll(bool withImageCache);
void Picture_UpdateAll();

// Frame-skip factor for a level: 1.0, 0.5, 0.25 for 0, 1, 2.
float Screen_FrameSkipFactor(int level);

// The draw brightness the tone gives (ApplyTone without the additive pass):
// false when every channel is above 0 (the brightness is then left alone).
bool Screen_ToneBrightness(const int16_t tone[3], int out[3]);
// The colour of the additive box the tone draws: false when no channel is above 0.
bool Screen_ToneAdditive(const int16_t tone[3], int out[3]);
// The hue brought into the range of its mode by whole turns.
int Screen_NormalizeHue(int hue, int hsbMode);
// The colour part of a filter set now: false when it is skipped.
bool Screen_FilterColor(const ScreenFilterSet& f, int* h, int* s, int* v);
// The blur strength of a filter set now: false when it is skipped.
bool Screen_FilterBlur(const ScreenFilterSet& f, int* strength);
