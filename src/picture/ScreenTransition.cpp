/*
 * Runs screen transitions. A capture of the last frame is drawn over each new frame, fading out by
 * alpha or through a rule image, while the update loop counts frames down. Transition_Setup loads
 * the next image and time, Transition_Prepare can capture early, and Transition_Execute moves the
 * next settings into the running ones. DrawTransition then draws each frame and ends the run, or
 * restarts it once for a two-phase transfer. The next and running image can be the same handle, so
 * each delete first checks that the other does not hold it.
 */
#include "picture/ScreenTransition.h"

#include <algorithm>
#include <vector>

#include "data/GameFiles.h"
#include "data/PathSafety.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "platform/KitClip.h"
#include "platform/KitSys.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace {

// The whole drawing surface into the transition screen, from the back buffer,
// which holds the frame last drawn until this turn draws.
void CaptureTransitionScreen() {
    const int target = KitScreen_GetDrawTarget();
    // The target is restored afterwards, so drawing goes on where it went before the capture.
    KitScreen_SetDrawTarget(-2);
    KitGraph_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, g_System.transitionScreen);
    KitScreen_SetDrawTarget(target);
}

// The running transition's image goes with it, unless it is also the loaded one.
// A rule image below the data folder, read through the one lookup every
// image takes (an archive's member, the write folder's copy, the loose file).
int LoadRule(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A failed read yields -1, the same result as a name that leaves the data folder.
    if (GameFiles_ReadPath(path, bytes, GFX_MAX_IMAGE_FILE_BYTES) != SAFE_OK) return -1;
    return KitBlend_LoadTransitionFromMemory(bytes.data(), bytes.size());
}

void DropRunningImage() {
    if (g_System.runningTransitionImage != g_System.nextTransitionImage)
        KitHandle_Delete(g_System.runningTransitionImage, 0);
    g_System.runningTransitionImage = -1;
}

}  // namespace

void Game_System::CreateTransitionScreens() {
    KitHandle_Delete(transitionScreen, 0);
    KitHandle_Delete(stillScreen, 0);
    transitionScreen = stillScreen = 0;
    reservedCommonEvent = -1;
    // Sizes round down to a multiple of the scale, which is at least 1 so the division is never by
    // zero: width 641 at scale 2 gives 640.
    const int scale = std::max(1, g_ScreenScale);
    const int w = g_ScreenWidth / scale * scale, h = g_ScreenHeight / scale * scale;
    transitionScreen = KitGraph_Create(w, h, 0);
    stillScreen = KitGraph_Create(w, h, 0);
}

void Game_System::LoadTransitionImage(int image, int frames, bool hold) {
    // Handles below 1 hold no image, and a handle shared with the running transition stays for it.
    if (nextTransitionImage != runningTransitionImage && nextTransitionImage >= 1)
        KitHandle_Delete(nextTransitionImage, 0);
    nextTransitionImage = 0;
    if (image == -2) {
        // After a graphics loss: the same image again, nothing else changes.
        if (!transitionImagePath.empty()) nextTransitionImage = LoadRule(transitionImagePath);
        return;
    }
    if (image >= 0) {
        const std::string name = g_SystemDB.DB_ReadString(11, image, 0);
        transitionImagePath = g_DataRoot + name;
        // A name that leaves the game folder loads nothing, like a missing file.
        nextTransitionImage = Path_StaysInFolder(name) ? LoadRule(transitionImagePath) : -1;
        nextTransitionKind = 0;
    } else {
        // Any other negative image clears the path, so a later reload after a graphics loss loads
        // nothing, and it selects the plain fade (kind 1).
        transitionImagePath.clear();
        nextTransitionKind = 1;
    }
    transitionTime = frames;
    transitionHoldsEvents = hold ? 1 : 0;
}

void Game_System::DrawTransition() {
    if (!transitionRunning) return;
    KitDraw_SetBright(255, 255, 255);
    const int left = transitionTimerNext, total = runningTransitionTime;
    if (left >= 0 && total > 0) {
        // Frames left, scaled to 0..255 in 64 bits so left*255 cannot overflow: 30 of 60 left
        // gives 127. The fade draws the capture at that alpha, and the rule draw gets 255 minus
        // it.
        const int shown = static_cast<int>(static_cast<long long>(left) * 255 / total);
        if (runningTransitionKind != 0) {
            KitDraw_SetBlendMode(1, std::clamp(shown, 0, 255));
            KitDraw_Graph(0, 0, transitionScreen, 0);
        } else {
            KitDraw_SetBlendMode(1, 255);
            KitBlend_DrawTransition(0, 0, transitionScreen, 0, runningTransitionImage, 255 - std::clamp(shown, 0, 255),
                                    64);
        }
        return;
    }
    if (transferTransition) {
        // The first phase is over: what is drawn now (the cleared screen) fades
        // out over the new scene in the second.
        transferTransition = 0;
        KitGraph_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, transitionScreen, 1);
        transitionPrepared = 0;
        transitionRunning = 1;
        // The second phase runs as long as the first.
        transitionTimer = transitionTimerNext = runningTransitionTime;
        return;
    }
    // Reached once the frames run out, or on the first draw when the time is 0.
    transitionRunning = 0;
    runningTransitionKind = -1;
    DropRunningImage();
}

void Game_System::ClipMouse(int clip) {
    // -1 keeps the current lock, and any other value becomes 0 or 1.
    if (clip != -1) mouseLock = std::clamp(clip, 0, 1);
    if (g_WindowModeFlag == 1 && mouseLock != 0 && mouseLockAllowed != 0) {
        const double r = KitWindow_GetScale();
        // The window's scale turns the game size into the client area the mouse is confined to.
        Plat_ConfineMouseRect(true, static_cast<int>(r * g_ScreenWidth), static_cast<int>(r * g_ScreenHeight));
    } else {
        Plat_ConfineMouseRect(false, 0, 0);
    }
}

void Transition_Setup(int image, int frames, bool hold) {
    // Kept in the screen state, so the setting is saved with it.
    g_Screen.transitionImage = image;
    g_Screen.transitionFrames = frames;
    g_Screen.transitionHold = hold ? 1 : 0;
    g_System.LoadTransitionImage(image, frames, hold);
}

bool Transition_Prepare() {
    if (g_System.messageWindowShown || g_System.transitionRunning) return false;
    // Marked before the capture, so Transition_Execute uses this capture instead of taking
    // another.
    g_System.transitionPrepared = 1;
    CaptureTransitionScreen();
    return true;
}

bool Transition_Execute(bool twoPhase) {
    if (g_System.transitionRunning) return false;
    if (!g_System.transitionPrepared && !g_System.messageWindowShown) CaptureTransitionScreen();
    g_System.transitionPrepared = 0;
    g_System.transitionRunning = 1;
    g_System.transitionTimer = g_System.transitionTime;
    // The old running image goes before the next one takes its place. The next handle stays set,
    // so both name one image, and neither delete frees it while the other holds it.
    DropRunningImage();
    g_System.runningTransitionKind = g_System.nextTransitionKind;
    g_System.runningTransitionImage = g_System.nextTransitionImage;
    // DrawTransition reads transitionTimerNext, so it also starts at the full time.
    g_System.runningTransitionTime = g_System.transitionTimerNext = g_System.transitionTime;
    if (twoPhase) g_System.transferTransition = 1;
    return true;
}

bool Transition_IsRunning() { return g_System.transitionRunning != 0; }

bool Transition_HoldsEvents() {
    return g_System.transitionRunning && (g_System.transitionHoldsEvents || g_System.transferTransition);
}

void Transition_EndNow() {
    // A transition that does not hold events is left to finish on its own.
    if (!Transition_HoldsEvents()) return;
    g_System.transferTransition = 0;
    g_System.transitionRunning = 0;
    g_System.runningTransitionKind = -1;
    DropRunningImage();
}

void Transition_UpdateTimers(int framesPerUpdate) {
    // Both counters stop at -10, and transitionTimerNext runs one step ahead. With timer 5 and F
    // 2, the timer becomes 3 and next becomes 1; DrawTransition ends the run once next drops below
    // 0.
    g_System.transitionTimer = std::max(-10, g_System.transitionTimer - framesPerUpdate);
    g_System.transitionTimerNext = std::max(-10, g_System.transitionTimer - framesPerUpdate);
}
