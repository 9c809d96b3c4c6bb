/*
 * Answers the interpreter's reads and writes of engine-owned system variables and strings by
 * number, and installs those handlers into g_VarServices together with error reporting, random
 * numbers, the test-play flag and the current map id. ReadWorld, WriteWorld, ReadWorldString and
 * WriteWorldString each switch on the number and return false for a number they do not handle.
 * Reads pull live values from the system record, input, clock, sound manager, map and window.
 * Writes push the value straight into the engine, often as an action rather than a stored number.
 * Several writes act only when the variables are live and a screen is attached.
 */
#include <algorithm>
#include <ctime>
#include <string>

#include "interpreter/GameVariables.h"
#include "interpreter/ScriptPosition.h"
#include "interpreter/VarServices.h"
#include "map/GameMap.h"
#include "map/GamePlayer.h"
#include "map/ScrollLayer.h"
#include "net/HttpTransfer.h"
#include "picture/GameScreen.h"
#include "platform/KitInput.h"
#include "platform/KitSys.h"
#include "platform/KitTime.h"
#include "platform/audio/KitSound.h"
#include "platform/PlatOs.h"
#include "shell/ErrorReporter.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/InputKeys.h"
#include "shell/FrameCounter.h"
#include "shell/Random.h"
#include "shell/SystemKeys.h"
#include "shell/ShellGlobals.h"
#include "sound/MidiBridge.h"
#include "sound/SoundManager.h"
#include "text/FontCache.h"

// The system variables and strings whose state belongs to the running engine
// rather than to the saved screen state: the system-state record, the clock,
// the transfer cells and the window. These are the engine's entries of
// g_VarServices; the map, the input poll and the sound manager add theirs
// (sound rates and volume changes) when they take over those values.

namespace {

// The date and time the time readings give: now plus the offset, in local time
// or UTC.
bool TimeNow(std::tm& out) {
    // With no offset and no UTC request, the platform's local time is used directly. Otherwise the
    // clock is shifted by timeOffset seconds and split with gmtime when timeUseUtc is exactly 1,
    // and with localtime for any other value. A null result from either gives false.
    if (g_System.timeOffset == 0 && g_System.timeUseUtc == 0) return Plat_LocalTime(out);
    const std::time_t now = std::time(nullptr) + g_System.timeOffset;
    const std::tm* t = g_System.timeUseUtc == 1 ? std::gmtime(&now) : std::localtime(&now);
    if (!t) return false;
    out = *t;
    return true;
}

// Reads one date field by system number: 76 is the daylight-saving flag, 77 to 81 are year, month,
// day, hour and minute, and any other number gives the seconds. Year and month are moved from
// std::tm's bases (years since 1900, months from 0) to calendar values. Any failed reading gives
// 0.
int32_t TimeField(int n) {
    std::tm t{};
    // The daylight-saving flag always comes from the platform's local time, ignoring the offset
    // and the UTC setting; a negative tm_isdst reads 0.
    if (n == 76) {
        if (!Plat_LocalTime(t)) return 0;
        return t.tm_isdst > 0 ? 1 : 0;
    }
    if (!TimeNow(t)) return 0;
    switch (n) {
    case 77: return t.tm_year + 1900;
    case 78: return t.tm_mon + 1;
    case 79: return t.tm_mday;
    case 80: return t.tm_hour;
    case 81: return t.tm_min;
    default: return t.tm_sec;
    }
}

// The largest window scale in percent that fits the desktop.
int32_t FittingScale(int32_t percent) {
    int w = 0, h = 0;
    Plat_FullScreenClientSize(&w, &h);
    // Scales below 25 percent are raised to 25, then each axis of the full-screen client area caps
    // the result. Example: 300 percent for a 640x480 game on a 1920x1080 desktop; the width allows
    // 300 and the height allows 225, so 225 is returned. The caps come after the floor, so a very
    // small desktop can still bring the result under 25, and a zero size on either side skips that
    // axis's cap.
    int64_t p = std::max<int32_t>(percent, 25);
    if (g_ScreenWidth > 0 && w > 0) p = std::min<int64_t>(p, 100LL * w / g_ScreenWidth);
    if (g_ScreenHeight > 0 && h > 0) p = std::min<int64_t>(p, 100LL * h / g_ScreenHeight);
    return static_cast<int32_t>(p);
}

void ApplyWindowScale(int32_t percent) {
    // The fitted percent becomes a factor (150 gives 1.5). The window is restored first, then the
    // scale is set twice: once 0.01 above the target and then exactly, each time after selecting
    // style mode 7.
    const int32_t p = FittingScale(percent);
    Plat_RestoreWindow();
    KitWindow_SetStyleMode(7);
    KitWindow_SetScale(p / 100.0 + 0.01, p / 100.0 + 0.01);
    KitWindow_SetStyleMode(7);
    KitWindow_SetScale(p / 100.0, p / 100.0);
}

void ApplyMouseVisible(const Game_Screen& s) {
    // The cursor is forced visible while the window is inactive; only an active window follows the
    // screen's showMouseCursor setting.
    KitWindow_SetMouseVisible(!KitWindow_IsActive() || s.showMouseCursor ? 1 : 0);
}

// Mode numbers match the read of system number 138: 2 is full screen, 1 a maximized window and 0 a
// normal window. Entering full screen always reloads graphics, and leaving it for mode 1 or 0
// reloads them too. Any other mode returns before the cursor is touched.
void ApplyScreenMode(const Game_Screen& s, int32_t mode) {
    // Both states are captured before the switch because the branches change them and then need
    // the old values.
    const bool wasFullScreen = g_WindowModeFlag == 0;
    const bool wasMaximized = Plat_IsWindowMaximized();
    switch (mode) {
    case 2:
        g_WindowModeFlag = 0;
        ChangeWindowMode(0);
        Shell_ReloadGraphics();
        break;
    case 1:
        g_WindowModeFlag = 1;
        ChangeWindowMode(1);
        KitWindow_SetStyleMode(2);
        Plat_MaximizeWindow();
        if (wasFullScreen) Shell_ReloadGraphics();
        break;
    case 0: {
        double scale = KitWindow_GetScale();
        // Coming from full screen or a maximized window, or with a scale at or below 0.01, the
        // window returns to 100 percent. Otherwise it keeps its scale, so 1.5 becomes
        // ApplyWindowScale(150); the +0.001 stops 149.999... from truncating to 149.
        if (scale <= 0.01 || wasFullScreen || wasMaximized) scale = 1.0;
        g_WindowModeFlag = 1;
        ChangeWindowMode(1);
        Plat_RestoreWindow();
        if (wasFullScreen) Shell_ReloadGraphics();
        ApplyWindowScale(static_cast<int32_t>(scale * 100 + 0.001));
        PlatRect r;
        // A window whose top edge ended above the desktop is moved down to y 0, keeping its x.
        if (Plat_GetWindowRect(r) && r.y < 0) KitWindow_SetPosition(r.x, 0);
        break;
    }
    default: return;
    }
    ApplyMouseVisible(s);
}

// The screen scroll in pixels from the map's display position (quarter
// pixels). A map of no size (none loaded) gives the position unwrapped.
int32_t ScrollRead(bool vertical) {
    const int64_t tile = g_TileSize;
    const int64_t cells = vertical ? g_Map.GetHeight() : g_Map.GetWidth();
    int64_t p = (vertical ? g_Map.displayY : g_Map.displayX) / 4;
    const int64_t span = cells * tile;
    if (span <= 0) return static_cast<int32_t>(p);
    // Example with 16-pixel tiles on a 20-cell-wide map: span is 320 and the bound is (20 - 10) *
    // 16 = 160. A displayX of 800 gives p 200, which exceeds 160 and wraps to -120. The vertical
    // bound uses 7.5 cells instead of 10. The remainder keeps the sign of p and the loop only
    // subtracts, so a negative p is left as it is.
    p %= span;
    const double bound = vertical ? (static_cast<double>(cells) - 7.5) * static_cast<double>(tile)
                                  : static_cast<double>((cells - 10) * tile);
    while (static_cast<double>(p) > bound) p -= span;
    return static_cast<int32_t>(p);
}

// Clamps a pixel scroll to the map's range and stores it as quarter pixels (times 4, clamped to 32
// bits). Horizontally, a looping map allows 1 - 10 tiles up to cells - 10 tiles, and a fixed one 0
// up to cells - 20 tiles. Vertically, a looping map allows about -7.5 tiles to cells - 7.5 tiles,
// each end widened by a pixel, and a fixed one 0 to cells - 15 tiles plus one pixel. Example: 30
// cells of 16 pixels, not looping; writing 500 stores 160 * 4 = 640.
void ScrollWrite(bool vertical, int32_t value) {
    const int64_t tile = g_TileSize;
    const int64_t cells = vertical ? g_Map.GetHeight() : g_Map.GetWidth();
    int64_t p = value;
    if (!vertical && g_Map.loopHorizontal) {
        p = std::min<int64_t>(std::max<int64_t>(p, 1 - 10 * tile), (cells - 10) * tile);
    } else if (!vertical) {
        p = std::min<int64_t>(std::max<int64_t>(p, 0), (cells - 20) * tile);
    } else if (g_Map.loopVertical) {
        const int64_t low = -static_cast<int64_t>(static_cast<double>(tile) * 7.5) - 1;
        const int64_t high = static_cast<int64_t>((static_cast<double>(cells) - 7.5) * static_cast<double>(tile) + 1);
        p = std::min<int64_t>(std::max<int64_t>(p, low), high);
    } else {
        p = std::min<int64_t>(std::max<int64_t>(p, 0), (cells - 15) * tile + 1);
    }
    const int32_t display = static_cast<int32_t>(std::clamp<int64_t>(4 * p, INT32_MIN, INT32_MAX));
    (vertical ? g_Map.displayY : g_Map.displayX) = display;
}

int CurrentMapId() { return g_Map.mapId; }

// A volume write moves the playing BGM or BGS to its new level over a few
// updates (3 for a volume, 1 for a correction), unless a change already runs.
void SoundVolumeWrite(Game_Variables& v, int n, int32_t value) {
    // BGM is picked by numbers 95 and 100 and BGS by 97 and 101. Numbers 95 and 97 are volume
    // writes, 100 and 101 corrections. A counter below zero means no change is running, and only
    // then does a new one start from the current volume.
    Game_SoundManager& m = g_SoundManager;
    const bool bgm = n == 95 || n == 100;
    int& counter = bgm ? m.bgmFadeCounter : m.bgsFadeCounter;
    int& length = bgm ? m.bgmFadeLength : m.bgsFadeLength;
    int& from = bgm ? m.bgmFadeFromVolume : m.bgsFadeFromVolume;
    int& volume = bgm ? m.bgmVolume : m.bgsVolume;
    int& lastPercent = bgm ? g_System.lastBgmVolumePercent : g_System.lastBgsVolumePercent;
    const int correction = v.screen ? (bgm ? v.screen->bgmVolumeCorrection : v.screen->bgsVolumeCorrection) : 100;
    const bool isVolume = n == 95 || n == 97;
    if (counter < 0) {
        counter = length = isVolume ? 3 : 1;
        from = volume;
        // A volume write scales by the screen's correction (100 without a screen), so volume 80
        // with correction 50 targets 40. A correction write scales by the last volume percent
        // written, so correction 50 after volume 80 also targets 40.
        const int64_t level = isVolume ? int64_t{value} * correction / 100 : int64_t{value} * lastPercent / 100;
        volume = static_cast<int>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
    }
    // The last volume percent is recorded even when a running change keeps this write from
    // starting one, so a later correction still uses it.
    if (isVolume) lastPercent = value;
}

// A rate write changes the playing frequency (the tempo for MIDI music).
void SoundRateWrite(bool bgm, int32_t rate) {
    Game_SoundManager& m = g_SoundManager;
    (bgm ? m.bgmPitch : m.bgsPitch) = rate;
    // For MIDI music the rate becomes a tempo factor (rate 150 gives 1.5) and no frequency is set.
    if (bgm && m.bgmIsMidi) {
        Midi_SetMasterTempo(static_cast<float>(rate * 0.01));
        return;
    }
    const int h = bgm ? m.bgmHandle : m.bgsHandle;
    // Handle 0 has nothing to retune, so only the stored pitch changes. Otherwise the handle's
    // base frequency is scaled by the rate percent: 44100 Hz at rate 150 becomes 66150 Hz.
    if (h == 0) return;
    const int64_t hz = int64_t{m.baseFrequency[h]} * rate / 100;
    KitSound_SetFrequency(static_cast<int>(std::clamp<int64_t>(hz, INT32_MIN, INT32_MAX)), h);
}

// Moves the mouse cursor to a game-pixel position; the input record takes it
// at once, as this poll's and the previous poll's position.
void MoveMouse(bool vertical, int32_t value) {
    // The game position is multiplied by the screen scale (at least 1) for the platform call. The
    // axis not being written keeps the current mouse position.
    const int64_t scale = std::max(1, g_ScreenScale);
    const int64_t x = vertical ? g_Input.mouseX : value;
    const int64_t y = vertical ? value : g_Input.mouseY;
    KitInput_SetMousePosition(static_cast<int>(std::clamp<int64_t>(x * scale, INT32_MIN, INT32_MAX)),
                              static_cast<int>(std::clamp<int64_t>(y * scale, INT32_MIN, INT32_MAX)));
    (vertical ? g_Input.mouseY : g_Input.mouseX) = value;
    (vertical ? g_Input.mouseLastY : g_Input.mouseLastX) = value;
}

// A number outside the switch returns false and leaves *out unchanged.
bool ReadWorld(Game_Variables& v, int n, int32_t* out) {
    switch (n) {
    case 12: *out = g_System.messageWindowActive; return true;
    case 13: *out = v.screen && v.screen->interpreter.commands ? 1 : 0; return true;
    case 20: *out = g_System.lastChoiceIndex; return true;
    // Milliseconds elapsed since the current second began, held to 0..1999.
    case 30: *out = std::min(1999, std::max(0, KitTime_GetMilliseconds() - Shell_SecondStartMs())); return true;
    case 35: *out = g_Player.IsMoving() ? 1 : 0; return true;
    // Numbers 43 to 48 read the six HTTP status cells, indexes 0 to 5.
    case 43: case 44: case 45: case 46: case 47: case 48: *out = g_HttpStatusCells[n - 43]; return true;
    case 51: *out = g_System.lastHttpStatus; return true;
    case 69: *out = g_System.mouseLockAllowed; return true;
    case 70: *out = g_System.mouseLock; return true;
    case 71: *out = g_Input.mouseX; return true;
    case 72: *out = g_Input.mouseY; return true;
    case 75: *out = g_System.timeUseUtc; return true;
    case 76: case 77: case 78: case 79: case 80: case 81: case 82: *out = TimeField(n); return true;
    case 83: *out = g_System.timeOffset; return true;
    // Reads 0 while the platform reports hardware drawing (1) and 1 otherwise.
    case 85: *out = KitScreen_IsHardwareDrawing() == 1 ? 0 : 1; return true;
    case 96: *out = g_SoundManager.bgmPitch; return true;
    case 98: *out = g_SoundManager.bgsPitch; return true;
    case 104: *out = ScrollRead(false); return true;
    case 105: *out = ScrollRead(true); return true;
    case 108: *out = g_CommandsThisFrame; return true;
    case 111: *out = KitWindow_IsActive(); return true;
    case 112: *out = g_TestPlay; return true;
    case 120: *out = g_TitleReturnKind; return true;
    // The +0.001 keeps a scale such as 1.5, held as 1.4999..., from truncating to 149.
    case 137: *out = static_cast<int32_t>(KitWindow_GetScale() * 100 + 0.001); return true;
    // Gives 2 for full screen, 1 for a maximized window and 0 for a normal window, the same codes
    // ApplyScreenMode takes.
    case 138: *out = g_WindowModeFlag == 0 ? 2 : Plat_IsWindowMaximized() ? 1 : 0; return true;
    default: return false;
    }
}

// Returning true marks the number as handled. The value is not kept here, so cases such as 61, 66
// and 74 act only on the engine, and 48 acts only when the value is -1.
bool WriteWorld(Game_Variables& v, int n, int32_t value) {
    switch (n) {
    case 33: g_FrameSkipSetting = value; return true;
    case 48:
        if (value == -1) Net_AbortRequest();
        return true;
    case 55: case 56: case 57:
        // Numbers 55 to 57 select key configuration entries 0 to 2.
        Input_SetKeyConfig(value, n - 55, false, v.screen);
        return true;
    // A new fog or panorama number shows at once on the scene's layer.
    case 61:
        if (v.IsLive() && g_FogLayer) g_FogLayer->ApplyFog();
        return true;
    case 66:
        if (v.IsLive() && g_PanoramaLayer) g_PanoramaLayer->ApplyPanorama();
        return true;
    case 71: case 72: MoveMouse(n == 72, value); return true;
    case 74:
        // Only while the pointer is at or below the window's top edge.
        if (v.IsLive() && v.screen && g_Input.mouseRawY >= 0) ApplyMouseVisible(*v.screen);
        return true;
    case 95: case 97: case 100: case 101: SoundVolumeWrite(v, n, value); return true;
    case 96: case 98: SoundRateWrite(n == 96, value); return true;
    case 104: ScrollWrite(false, value); return true;
    case 105: ScrollWrite(true, value); return true;
    // Title-return kinds outside 0..2 are clamped to the nearer end.
    case 120: g_TitleReturnKind = std::clamp(value, 0, 2); return true;
    // Any write to 125 flushes the font cache; the value is ignored.
    case 125: Game_FontCache::Flush(); return true;
    case 137:
        if (v.IsLive()) ApplyWindowScale(value);
        return true;
    case 138:
        if (v.IsLive() && v.screen) ApplyScreenMode(*v.screen, value);
        return true;
    default: return false;
    }
}

// Key names come in two groups of three: numbers 1 to 3 pass true and 4 to 6 pass false, each on
// indexes 0 to 2. Numbers 40 to 49 read choice texts 0 to 9.
bool ReadWorldString(Game_Variables&, int n, std::string* out) {
    switch (n) {
    case 1: case 2: case 3: *out = Input_GetKeyConfigName(n - 1, true); return true;
    case 4: case 5: case 6: *out = Input_GetKeyConfigName(n - 4, false); return true;
    case 20: *out = g_Proxy; return true;
    case 21: *out = g_ProxyPort; return true;
    case 25: *out = g_System.lastMessageText; return true;
    case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49:
        *out = g_System.ChoiceText(n - 40);
        return true;
    case 54: *out = g_System.errorText; return true;
    // Number 55 formats the call trace of the current interpreter.
    case 55: *out = Debug_FormatCallTrace(g_CurrentInterpreter, false); return true;
    default: return false;
    }
}

bool WriteWorldString(Game_Variables&, int n, const std::string& text) {
    switch (n) {
    case 20: g_Proxy = text; return true;
    case 21: g_ProxyPort = text; return true;
    // Writes to 30 and 31 only raise the panorama and fog changed flags; the text itself is not
    // used here.
    case 30: g_System.panoramaFileChanged = 1; return true;
    case 31: g_System.fogFileChanged = 1; return true;
    default: return false;
    }
}

// Errors from the variable store are passed on with the first flag always true.
void Report(const std::string& a, const std::string& b, const std::string& c) { Err_Report(true, a, b, c); }

uint32_t Random(int mode, uint32_t value) { return Rand_Generate(mode, value); }

int TestPlay() { return g_TestPlay; }

// Builds the service table at compile time. Entries not assigned here, such as characterExists
// used by the variable code, keep the struct's defaults until others set them.
constexpr Var_Services EngineServices() {
    Var_Services s;
    s.report = Report;
    s.random = Random;
    s.testPlay = TestPlay;
    s.currentMapId = CurrentMapId;
    s.readSystemVar = ReadWorld;
    s.writeSystemVar = WriteWorld;
    s.readSystemString = ReadWorldString;
    s.writeSystemString = WriteWorldString;
    return s;
}

}  // namespace

// Constant-initialised, so every static constructor already sees the engine's entries.
constinit Var_Services g_VarServices = EngineServices();
