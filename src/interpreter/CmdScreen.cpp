// The screen commands: tone and flash (151), running the prepared transition
// (162), shaking the map (280), scrolling and locking the view (281), and the effects on pictures, a
// character, the map zoom and the screen mask (290). Each one writes the state
// that the frame update and the drawing carry out over the following frames.
#include "interpreter/CmdScreen.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "catalog/MessageCatalog.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/InterpServices.h"
#include "picture/GameScreen.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "platform/graphics/KitMask.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"

namespace {

// The longest tone or flash the 16-bit frame counters hold (frames d + 1).
constexpr int32_t TONE_MAX_DURATION = 32766;

// Saturates a 64-bit result into int32 range so scroll distances from large script values do not
// wrap.
int32_t ClampInt(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Saturates into int16, the width of the screen's tone and flash fields.
int16_t ClampShort(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// Percent to tone level: 0 % -255, 100 % 0, 200 % 255 (truncating toward zero).
int64_t ToneLevel(int32_t percent) { return (int64_t{percent} - 100) * 255 / 100; }

// Command 151: bit 24 of arg 1 picks a flash over a tone change; with fewer than four int args the
// three percents come from the low three bytes of arg 1, otherwise from the values args 3 to 5
// name.
bool TintScreen(Game_Interpreter& in) {
    const size_t count = in.currentCommand->intArgs.size();
    auto R = [&in](size_t i) { return in.ReadIntArg(in.Arg(i)); };
    const int32_t packed = in.Arg(1);
    // A frame count of 0 from a wrapped duration would divide the fade by zero.
    const int32_t d = std::clamp(R(2), 0, TONE_MAX_DURATION);
    int32_t percent[3];
    if (count >= 4) {
        percent[0] = R(3);
        percent[1] = R(4);
        percent[2] = R(5);
    } else {
        // Example: packed 0x00C86432 gives channel percents 50, 100 and 200.
        for (int c = 0; c < 3; ++c) percent[c] = (packed >> (8 * c)) & 0xFF;
    }
    Game_Screen& s = g_Screen;
    // d + 1 frames, so a duration of 0 still lasts one frame; the cap keeps the sum within int16
    // at 32767.
    const int16_t frames = static_cast<int16_t>(d + 1);
    if (packed & 0x1000000) {
        // Flash colours are shifted up by 255: 0 % gives 0, 100 % gives 255 and 200 % gives 510.
        for (int c = 0; c < 3; ++c) s.flashColor[c] = ClampShort(ToneLevel(percent[c]) + 255);
        s.flashFrames = s.flashFramesLeft = frames;
    } else {
        for (int c = 0; c < 3; ++c) {
            // The fade runs from the current tone, captured here, to the target; 50 % gives (50 -
            // 100) * 255 / 100 = -127 after truncation.
            s.toneTarget[c] = ClampShort(ToneLevel(percent[c]));
            s.toneStart[c] = s.tone[c];
        }
        s.toneFrames = s.toneFramesLeft = frames;
    }
    return true;
}

// Command 162: when transitions are not drawn it is done at once; a transitionExecute service
// decides the result alone; otherwise the screen is captured once, and the run starts only after
// any earlier transition has finished, returning false meanwhile.
bool ExecuteTransition(Game_Interpreter&) {
    Game_System& sys = g_System;
    if (!g_CmdServices.transitionsDrawn) return true;
    if (g_CmdServices.transitionExecute) return g_CmdServices.transitionExecute(false);
    // No capture while a message window is shown or one is already prepared; transitionPrepared
    // stays set so a retried command does not capture twice.
    if (!sys.transitionPrepared && !sys.messageWindowShown) {
        if (sys.transitionRunning) return false;
        sys.transitionPrepared = 1;
        Cmd_CaptureTransitionScreen();
    }
    if (sys.transitionRunning) return false;
    Cmd_StartTransition();
    return true;
}

// Command 281: the low nibble of arg 1 picks the mode, bits 4-7 the speed and bit 8 makes the
// interpreter wait for the scroll.
bool ControlScroll(Game_Interpreter& in) {
    const int32_t flags = in.Arg(1);
    const int32_t speed = (flags >> 4) & 0xF;
    const int64_t T = g_TileSize;
    switch (flags & 0xF) {
    case 0: {
        const int64_t D = (flags & 0x200) ? T : 1;
        // D is 0 only when bit 9 is set and the tile size is 0; the scroll is then skipped instead
        // of dividing by zero.
        if (D == 0) break;
        // Example with T 16 and a value of 3: without bit 9, 2 * (96 / 1) = 192; with bit 9, 2 *
        // (96 / 16) = 12.
        const int64_t dx = 2 * ((2 * int64_t{in.ReadIntArg(in.Arg(2))} * T) / D);
        const int64_t dy = 2 * ((2 * int64_t{in.ReadIntArg(in.Arg(3))} * T) / D);
        if (g_CmdServices.startScroll) g_CmdServices.startScroll(ClampInt(dx), ClampInt(dy), speed);
        in.waitScroll = (flags & 0x100) ? 1 : 0;
        break;
    }
    case 1: {
        Cmd_ScrollView v;
        // Without the view service no scroll starts, but the wait flag is still taken from bit 8.
        if (g_CmdServices.scrollView && g_CmdServices.scrollView(&v)) {
            const int64_t scale = std::max(1, g_ScreenScale);
            const int64_t W = g_ScreenWidth / scale, H = g_ScreenHeight / scale;
            // Example: T 16, heroX 10, a 320-pixel view and heroCenterX 0 give 2 * (176 - 320) =
            // -288, which the clamp below raises to 0 on a map that does not loop.
            int64_t x = 2 * ((int64_t{v.heroX} + 1) * T - W - 2 * int64_t{g_Screen.heroCenterX});
            int64_t y = 2 * ((int64_t{v.heroY} + 1) * T - H - 2 * int64_t{g_Screen.heroCenterY});
            // The limits take 20 x 15 tiles whatever the screen size.
            if (!v.loopX) x = std::max<int64_t>(0, std::min(x, (int64_t{v.mapWidth} - 20) * T * 4));
            if (!v.loopY) y = std::max<int64_t>(0, std::min(y, (int64_t{v.mapHeight} - 15) * T * 4));
            if (g_CmdServices.startScroll)
                g_CmdServices.startScroll(ClampInt(x - v.displayX), ClampInt(y - v.displayY), speed);
        }
        in.waitScroll = (flags & 0x100) ? 1 : 0;
        break;
    }
    case 2: g_Screen.cameraHold = 1; break;
    case 3: g_Screen.cameraHold = 0; break;
    default: break;
    }
    return true;
}

// Packed colour of a character effect: each value clamped to -100..100, stored
// as 0..200 with 100 unchanged.
int32_t PackedColour(int32_t r, int32_t g, int32_t b) {
    // Example: r 150, g -30, b 0 pack as 200 * 65536 + 70 * 256 + 100 = 13125220.
    auto ch = [](int32_t v) { return std::clamp(v, -100, 100) + 100; };
    return ch(r) * 65536 + ch(g) * 256 + ch(b);
}

void CharacterEffect(Game_Interpreter& in, int kind) {
    // Arg 3 names the character; when none is found or the service is missing nothing is read or
    // sent.
    const int who = in.FindCharacter(in.Arg(3));
    if (who == INTERP_NO_CHARACTER || !g_CmdServices.characterEffect) return;
    auto R = [&in](size_t i) { return in.ReadIntArg(in.Arg(i)); };
    Cmd_CharacterEffect e;
    e.kind = kind;
    switch (kind) {
    case 0:
    case 2:
    case 3:
        e.colour = PackedColour(R(5), R(6), R(7));
        e.frames = R(2);
        break;
    case 1:
        e.value1 = R(5);
        e.value2 = R(6);
        e.value3 = R(7);
        // Only kind 1 raises its frame count to at least 1; the other kinds pass it as read.
        e.frames = std::max(1, R(2));
        break;
    case 4:
        e.value1 = R(5);
        e.frames = R(2);
        break;
    case 5:
    case 6: e.value1 = R(5); break;
    case 7:
        e.value1 = R(5);
        e.value2 = R(6);
        break;
    // Kind 8 takes arg 5 itself, not the value it names, clamped to 0 or 1.
    case 8: e.value1 = std::clamp(in.Arg(5), 0, 1); break;
    case 50:
    case 51:
        e.name = Cmd_ExpandCodes(in.StringArg(0), in.eventId, in.commonEventId, in.mapId);
        if (kind == 51) e.value1 = R(5);
        break;
    // Unknown kinds return before the service is called.
    default: return;
    }
    g_CmdServices.characterEffect(who, e);
}

// The mask flag of every character whose id lies in lo..hi: followers, the
// hero, this event (named -1) and the map's events by id.
void MaskCharacters(Game_Interpreter& in, int32_t lo, int32_t hi, int flag) {
    auto set = [flag](int who) {
        if (g_CmdServices.setCharacterMasked) g_CmdServices.setCharacterMasked(who, flag);
    };
    // Ids -7 to -3 are taken one by one where they fall inside the range; the loop does not run
    // when the range misses them.
    for (int32_t id = std::max(lo, -7); id <= std::min(hi, -3); ++id) set(id);
    if (lo <= -2 && -2 <= hi) set(-2);
    const Interp_Services& is = g_InterpServices;
    // The running event is marked only when it has an id and the services place it among the map's
    // current events.
    if (lo <= -1 && -1 <= hi && in.eventId != -1 && is.findEventIndex && is.eventCount) {
        const int index = is.findEventIndex(in.eventId);
        if (index >= 0 && index < is.eventCount()) set(in.eventId);
    }
    if (!is.eventCount || !is.eventIdAt) return;
    const int count = is.eventCount();
    for (int i = 0; i < count; ++i) {
        const int id = is.eventIdAt(i);
        // Only non-negative map event ids are taken here; the negative ids were handled above.
        if (id >= 0 && id >= lo && id <= hi) set(id);
    }
}

// The kind from arg 1 selects: 0 to 2 picture effects over a range, 3 and 4 fill the mask screen,
// 5 and 6 apply a mask command, 7 and 8 set or clear character masks, 9 and 10 the map mask.
void ScreenMask(Game_Interpreter& in, int kind) {
    const Cmd_Services& cs = g_CmdServices;
    auto R = [&in](size_t i) { return in.ReadIntArg(in.Arg(i)); };
    switch (kind) {
    case 0:
        // Every picture number: the effect walks the pictures that exist.
        if (cs.pictureEffectRange)
            cs.pictureEffectRange(-2147483647, 2147483646, 1002, R(5), R(6), R(7), R(2));
        if (cs.maskClearAll) cs.maskClearAll();
        break;
    case 1:
    case 2: {
        const int32_t a = R(3), b = R(4);
        if (cs.pictureEffectRange)
            cs.pictureEffectRange(std::min(a, b), std::max(a, b), 1000 + kind, R(5), R(6), R(7), R(2));
        break;
    }
    case 3:
    case 4: {
        if (!cs.maskEnsureScreen) break;  // no mask screen to fill
        // Kind 3 fills with 0 and kind 4 with 1; the fill is recorded with -1 for the first three
        // arguments and an empty string.
        const int f = kind - 3;
        cs.maskEnsureScreen();
        KitMask_FillScreen(f);
        if (cs.maskRecordCommand) cs.maskRecordCommand(-1, -1, -1, f, std::string());
        break;
    }
    case 5:
    case 6:
        if (cs.maskApplyCommand)
            cs.maskApplyCommand(R(5), R(6), kind - 5, in.Arg(7),
                                Cmd_ExpandCodes(in.StringArg(0), in.eventId, in.commonEventId, in.mapId, 1));
        break;
    case 7:
    case 8: {
        const int32_t a = R(3), b = R(4);
        // The range is ordered first, so either arg may hold the lower id.
        MaskCharacters(in, std::min(a, b), std::max(a, b), kind == 7 ? 1 : 0);
        break;
    }
    case 9: g_Screen.mapMask = 1; break;
    case 10: g_Screen.mapMask = 0; break;
    default: break;
    }
}

// Command 290: the low nibble of arg 1 picks pictures, a character, the map zoom or the screen
// mask, and bits 4-11 give the effect kind.
bool ApplyEffect(Game_Interpreter& in) {
    const int32_t a1 = in.Arg(1);
    const int kind = (a1 >> 4) & 0xFF;
    auto R = [&in](size_t i) { return in.ReadIntArg(in.Arg(i)); };
    switch (a1 & 0xF) {
    case 0: {
        const int32_t a = R(3), b = R(4);
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (g_CmdServices.pictureEffectRange) g_CmdServices.pictureEffectRange(lo, hi, kind, R(5), R(6), R(7), R(2));
        // The trace covers the same ordered range the effect was applied to, with no delay.
        Cmd_PictureWatchTrace(lo, hi, Msg_Translate("Effect"), 0);
        break;
    }
    case 1: CharacterEffect(in, kind); break;
    case 2:
        if (kind == 0 && g_CmdServices.startMapZoom)
            g_CmdServices.startMapZoom(R(2), R(5), R(6), std::max(1, R(7)));
        break;
    case 3: ScreenMask(in, kind); break;
    default: break;
    }
    return true;
}

}  // namespace

void Cmd_CaptureTransitionScreen() {
    // Held by reference so a recreated screen handle is stored back into the system state.
    int& screen = g_System.transitionScreen;
    int w = 0, h = 0;
    // An existing capture is dropped when its size can't be read or no longer matches the screen.
    if (screen >= 0 && (KitGraph_GetSize(screen, &w, &h) != 0 || w != g_ScreenWidth || h != g_ScreenHeight)) {
        KitHandle_Delete(screen);
        screen = -1;
    }
    if (screen < 0) screen = KitGraph_CreateScreen(g_ScreenWidth, g_ScreenHeight, 0);
    // When creation fails the handle stays negative and nothing is captured; the next call tries
    // again.
    if (screen < 0) return;
    // The frame as last drawn: the back buffer holds it until this turn draws.
    const int target = KitScreen_GetDrawTarget();
    KitScreen_SetDrawTarget(-2);
    KitGraph_CaptureScreen(0, 0, g_ScreenWidth, g_ScreenHeight, screen);
    // The previous draw target is restored so later drawing goes where it went before.
    KitScreen_SetDrawTarget(target);
}

void Cmd_StartTransition() {
    Game_System& sys = g_System;
    // Clearing prepared makes the next 162 capture afresh; the timers and running time all start
    // from transitionTime.
    sys.transitionPrepared = 0;
    sys.transitionRunning = 1;
    sys.transitionTimer = sys.transitionTime;
    // The running image is the next one, which stays loaded for later runs.
    if (sys.runningTransitionImage > 0 && sys.runningTransitionImage != sys.nextTransitionImage)
        KitHandle_Delete(sys.runningTransitionImage);
    sys.runningTransitionKind = sys.nextTransitionKind;
    sys.runningTransitionImage = sys.nextTransitionImage;
    sys.runningTransitionTime = sys.transitionTime;
    sys.transitionTimerNext = sys.transitionTime;
}

namespace {

// Command 280: the map shakes on one axis with power and speed powers of two,
// or both axes stop at their next zero crossing.
bool ShakeScreen(Game_Interpreter& in) {
    const int32_t options = in.Arg(1);
    // Bits 0-3 and 4-7 are exponents: a = 3, b = 2 give power 8 and speed 4; kind in bits 8-11 is
    // 2 to stop, 0 or 1 for the axis, and anything else does nothing.
    const int a = options & 15, b = (options >> 4) & 15, kind = (options >> 8) & 15;
    if (kind == 2) {
        if (g_CmdServices.stopShake) g_CmdServices.stopShake();
        return true;
    }
    if (kind > 1) return true;
    // Computed in 64 bits so a duration of INT32_MAX does not overflow when 1 is added; the result
    // is capped back at INT32_MAX.
    const int64_t frames = int64_t{in.ReadIntArg(in.Arg(2))} + 1;
    if (g_CmdServices.startShake)
        g_CmdServices.startShake(kind == 0 ? 0 : 1, int32_t{1} << a, int32_t{1} << b,
                                 static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX)));
    return true;
}

}  // namespace

void Interp_RegisterScreenCommands() {
    // 280 uses CMD_TRUE; of the CMD_RESULT handlers only ExecuteTransition can return false, the
    // other three return true on every path.
    Interp_RegisterCommand(280, ShakeScreen, CMD_TRUE);
    Interp_RegisterCommand(151, TintScreen, CMD_RESULT);
    Interp_RegisterCommand(162, ExecuteTransition, CMD_RESULT);
    Interp_RegisterCommand(281, ControlScroll, CMD_RESULT);
    Interp_RegisterCommand(290, ApplyEffect, CMD_RESULT);
}
