/*
 * Sets up screen-state defaults from a geometry, advances the tone fade, flash and filter
 * countdowns each frame, works out the tone and filter values used for drawing, and takes the map
 * and screen captures. Each capture image is wrapped in a shared owner whose deleter only queues
 * the handle. Screen_ReleaseCaptureImages deletes the queued handles later; CaptureScreen calls it
 * before each capture.
 */
#include "picture/GameScreen.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/KitGraph.h"
#include "shell/ShellGlobals.h"

namespace {
// Capture images whose last owner went. Never destroyed, so that an owner that
// goes at exit (after the kit) only queues.
std::vector<int32_t>& UnownedCaptureImages() {
    static auto* queue = new std::vector<int32_t>();
    return *queue;
}

// Every copy of the returned pointer shares one count. When the last copy goes, the handle is
// queued rather than deleted, so a destroyed snapshot makes no kit call.
std::shared_ptr<const int32_t> OwnCaptureImage(int32_t image) {
    return std::shared_ptr<const int32_t>(new int32_t(image), [](const int32_t* handle) {
        UnownedCaptureImages().push_back(*handle);
        delete handle;
    });
}
}  // namespace

// Each queued handle is deleted once and then dropped, so a second call with nothing queued does
// nothing.
void Screen_ReleaseCaptureImages() {
    std::vector<int32_t>& queue = UnownedCaptureImages();
    for (int32_t image : queue) KitSoftImage_Delete(image);
    queue.clear();
}

// Built with the plain geometry: the game's own is not known before start-up,
// and title processing builds the screen state again once it is.
Game_Screen g_Screen{ScreenGeometry()};


Game_Screen::Game_Screen() { SetDefaults(); }

Game_Screen::Game_Screen(const ScreenGeometry& geometry) { SetDefaults(geometry); }

void Game_Screen::SetDefaults() {
    SetDefaults(Screen_CurrentGeometry());
    Screen_ClampFrameSkipSetting();
}

// Any level below 1, negatives included, gives 1.0, and any level of 2 or more gives 0.25.
float Screen_FrameSkipFactor(int level) {
    return level >= 2 ? 0.25f : level == 1 ? 0.5f : 1.0f;
}

void Game_Screen::SetDefaults(const ScreenGeometry& g) {
    const int scale = g.scale > 0 ? g.scale : 1;
    const int w = g.width / scale;
    const double tile = g.tileSize;
    defaultFontSize = w >= 800 ? 28 : w >= 640 ? 22 : 12;
    frameCount = 0;
    seVolumeCorrection = bgsVolumeCorrection = bgmVolumeCorrection = 100;
    rubySize = w >= 640 ? 10 : 5;
    characterYOffset = 0;
    frameSkipFactor = 1.0f;
    waitCursorX = static_cast<int16_t>(static_cast<int>(10 * tile));
    waitCursorOffsetY = static_cast<int16_t>(static_cast<int>(tile * 4.3));
    textEntryX = static_cast<int16_t>(static_cast<int>(tile * 4.7));
    textEntryY = static_cast<int16_t>(static_cast<int>(tile * 12.5));
    frameSkip = g.frameSkipSetting;
    // The player's frame-skip choice always reaches the live screen, even when
    // a snapshot's screen state is being built.
    const int level = std::clamp(g.frameSkipSetting, 0, 2);
    g_Screen.frameSkip = level;
    g_Screen.frameSkipFactor = Screen_FrameSkipFactor(level);
    nextPictureNearest = 0;
    textThickness = 5;
    smoothMap = 0;
    diagonalPercentX = diagonalPercentY = 100;
    filtersOn = 0;
    filterA = ScreenFilterSet();
    filterB = ScreenFilterSet();
    // With data version 230 or later at scale 2, both values are 7; older data gets -999.
    choiceMargin = choiceTextOffset = g.dataVersion >= 230 ? 14 / scale : -999;
    uiLanguage = -1;
    reservedText.clear();
    fontSlotNames.assign(5, std::string());
    fontSlotStates.assign(5, 0);
}

void Game_Screen::UpdateTone() { UpdateTone(Screen_CurrentGeometry().framesPerUpdate); }

// Example: start -100, target 0, toneFrames 10 and 5 frames left show -50. At 0 frames left the
// target shows once, then the counter goes to -1 and the fade stops being applied.
void Game_Screen::UpdateTone(int framesPerUpdate) {
    if (toneFramesLeft >= 0) {
        for (int c = 0; c < 3; ++c) {
            // A fade of no length (a tint with a negative frame count) shows
            // its target at once instead of dividing by zero.
            int32_t value = toneTarget[c];
            if (toneFrames != 0)
                value += (static_cast<int32_t>(toneStart[c]) - toneTarget[c]) * toneFramesLeft / toneFrames;
            tone[c] = static_cast<int16_t>(value);
        }
        if (toneFramesLeft == 0)
            toneFramesLeft = -1;
        else
            toneFramesLeft = static_cast<int16_t>(std::max(0, toneFramesLeft - framesPerUpdate));
    }
    // The flash counter is not clamped, so a step larger than the frames left takes it below zero.
    if (flashFramesLeft > 0) flashFramesLeft = static_cast<int16_t>(flashFramesLeft - framesPerUpdate);
    if (filtersOn == 1) {
        for (ScreenFilterSet* f : {&filterA, &filterB}) {
            // The filter counters drop by one per call, whatever framesPerUpdate is.
            f->hsbFramesLeft = std::max(0, f->hsbFramesLeft - 1);
            f->blurFramesLeft = std::max(0, f->blurFramesLeft - 1);
        }
    }
    // Clearing these flags lets CaptureScreen take a requested capture again in the next frame.
    screenCapturedThisFrame = mapCapturedThisFrame = 0;
}

// A channel of -100 gives 155 and a positive channel gives 255.
bool Screen_ToneBrightness(const int16_t tone[3], int out[3]) {
    if (tone[0] > 0 && tone[1] > 0 && tone[2] > 0) return false;
    for (int c = 0; c < 3; ++c) out[c] = tone[c] > 0 ? 255 : 255 + tone[c];
    return true;
}

bool Screen_ToneAdditive(const int16_t tone[3], int out[3]) {
    bool any = false;
    for (int c = 0; c < 3; ++c) {
        out[c] = std::clamp<int>(tone[c], 0, 255);
        any = any || tone[c] > 0;
    }
    return any;
}

// The hue is shifted by whole turns in 64 bits so nothing overflows. In mode 0, -190 becomes 170
// and 540 becomes 180; in mode 1, -30 becomes 330 and 370 becomes 10.
int Screen_NormalizeHue(int hue, int hsbMode) {
    int64_t h = hue;
    if (hsbMode == 0) {
        if (h < -180) h += ((-180 - h + 359) / 360) * 360;
        if (h > 180) h -= ((h - 180 + 359) / 360) * 360;
    } else if (hsbMode == 1) {
        if (h < 0) h += ((-h + 359) / 360) * 360;
        if (h > 360) h -= ((h - 360 + 359) / 360) * 360;
    }
    return static_cast<int>(h);
}

// The set eases while left differs from frames. Otherwise mode 1 always applies its target, and
// mode 0 applies only a nonzero target with no frames left.
bool Screen_FilterColor(const ScreenFilterSet& f, int* h, int* s, int* v) {
    const int64_t left = f.hsbFramesLeft, frames = f.hsbFrames;
    const int64_t d = frames >= 1 ? frames : 1;
    int64_t hh, ss, vv;
    if (left != frames) {
        hh = f.hue + (static_cast<int64_t>(f.hueStart) - f.hue) * left / d;
        ss = f.saturation + (static_cast<int64_t>(f.saturationStart) - f.saturation) * left / d;
        vv = f.brightness + (static_cast<int64_t>(f.brightnessStart) - f.brightness) * left / d;
    } else if (f.hsbMode == 1 || (left <= 0 && (f.hue != 0 || f.saturation != 0 || f.brightness != 0))) {
        hh = f.hue;
        ss = f.saturation;
        vv = f.brightness;
    } else {
        return false;
    }
    auto narrow = [](int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
    *h = Screen_NormalizeHue(narrow(hh), f.hsbMode);
    *s = narrow(ss);
    *v = narrow(vv);
    return true;
}

// The strength is in hundredths. For example, level 4 from start 0 over 10 frames with 5 left
// gives 400 - 200 = 200; during a fade it is capped at 1600.
bool Screen_FilterBlur(const ScreenFilterSet& f, int* strength) {
    const int64_t left = f.blurFramesLeft, frames = f.blurFrames;
    int64_t p;
    if (left != frames) {
        p = static_cast<int64_t>(f.blurLevel) * 100 +
            (static_cast<int64_t>(f.blurLevelStart) - f.blurLevel) * left * 100 / std::max<int64_t>(frames, 1);
        p = std::min<int64_t>(p, 1600);
    } else if (left <= 0 && f.blurLevel != 0) {
        p = static_cast<int64_t>(f.blurLevel) * 100;
    } else {
        return false;
    }
    *strength = static_cast<int>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
    return true;
}

int Game_Screen::CaptureScreen(int kind) {
    if (kind != 1 && kind != 2) return 0;
    int32_t& image = kind == 1 ? mapCaptureImage : screenCaptureImage;
    int32_t& graph = kind == 1 ? mapCaptureGraph : screenCaptureGraph;
    int32_t& request = kind == 1 ? mapCaptureRequest : screenCaptureRequest;
    int32_t& taken = kind == 1 ? mapCapturedThisFrame : screenCapturedThisFrame;
    // A capture is taken only when no graph exists yet, or when one is requested and none has been
    // taken this frame.
    if (!(graph == -1 || (request == 1 && taken == 0))) return 0;
    Screen_ReleaseCaptureImages();
    // The soft image is made once and reused by later captures; its owner is set only when the
    // image was created.
    if (image == -1) {
        image = KitSoftImage_Create(g_ScreenWidth, g_ScreenHeight);
        (kind == 1 ? mapCaptureOwner : screenCaptureOwner) = image == -1 ? nullptr : OwnCaptureImage(image);
    }
    KitSoftImage_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, image);
    // The previous graph is deleted before the new one replaces its handle.
    if (graph != -1) KitHandle_Delete(graph, 0);
    graph = KitGraph_CreateFromSoftImage(image);
    request = 0;
    taken = 1;
    return 1;
}
