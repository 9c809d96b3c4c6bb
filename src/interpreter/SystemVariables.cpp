/*
 * Reads and writes the numbered system variables of a variable store. Without a screen state,
 * every read and write goes to the engine hooks of g_VarServices. With one, GetSystemVar returns
 * the field a number names, and SetSystemVar stores it, often clamped or defaulted, and for some
 * numbers also passes it to the engine hook. Numbers past the limits, and unlisted ones, read as
 * -1 and are ignored on write. Helpers turn pad masks into key codes, keep the three key slots
 * distinct and code the screen size.
 */
#include <algorithm>
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarServices.h"
#include "picture/GameScreen.h"

// System variables 9,000,000 + n. Most are fields of the store's screen state;
// the rest belong to the running engine and go through g_VarServices.

namespace {

// Reads reach 143 but writes stop at 138, so 139..143 are read-only by range alone.
constexpr int SYSTEM_VAR_READ_LAST = 143;
constexpr int SYSTEM_VAR_WRITE_LAST = 138;
constexpr int ENGINE_VERSION = 314;

// The output is zeroed, so a missing hook gives 0. Callers use the result to choose their own
// fallback.
bool World(Game_Variables& v, int n, int32_t* out) {
    *out = 0;
    return g_VarServices.readSystemVar && g_VarServices.readSystemVar(v, n, out);
}

void WorldWrite(Game_Variables& v, int n, int32_t value) {
    if (g_VarServices.writeSystemVar) g_VarServices.writeSystemVar(v, n, value);
}

bool TestPlay() { return g_VarServices.testPlay && g_VarServices.testPlay() != 0; }

// Pad button masks as key codes: 0x10 is 301, each further bit one more, up to
// 0x40000 (315); any other mask 0.
int32_t PadCode(int32_t mask) {
    // Mask 0x10 (bit 4) gives 301, 0x100 (bit 8) gives 305 and 0x40000 (bit 18) gives 315. A mask
    // with two bits set matches no single bit and gives 0.
    for (int bit = 4; bit <= 18; ++bit)
        if (mask == (1 << bit)) return 301 + bit - 4;
    return 0;
}

// The three key slots swap when a code already held by another slot is given.
void AssignKey(int32_t keys[3], int slot, int32_t value) {
    // With keys {101,102,103}, giving slot 0 the code 103 moves the old 101 into slot 2, for
    // {103,102,101}. No code is held twice, and giving a slot its own code changes nothing.
    for (int other = 0; other < 3; ++other)
        if (other != slot && keys[other] == value) keys[other] = keys[slot];
    keys[slot] = value;
}

void AssignKeyboardKey(Game_Screen& s, int slot, int32_t value) {
    // Codes outside 100..355 are refused and leave the slots as they were. The error is reported
    // only in test play.
    if (value < 100 || value > 355) {
        if (TestPlay())
            Var_Report(Msg_Translate("ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"), "", "");
        return;
    }
    AssignKey(s.keyConfigKeyboard, slot, value);
}

// 320 x 240 gives 0, 640 x 480 1, 800 x 600 2, any other size -1.
int32_t ScreenSizeCode(const ScreenGeometry& g) {
    // A scale of 0 or less counts as 1, so there is no division by zero. 1280 x 960 at scale 2 is
    // 640 x 480, which gives code 1.
    const int scale = g.scale > 0 ? g.scale : 1;
    const int w = g.width / scale, h = g.height / scale;
    if (w == 320 && h == 240) return 0;
    if (w == 640 && h == 480) return 1;
    if (w == 800 && h == 600) return 2;
    return -1;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

int DataVersion() { return g_GameData.Value(VAL_DATA_VERSION); }

}  // namespace

int32_t Game_Variables::GetSystemVar(int n) {
    // Negative and over-limit numbers read -1 before any hook is asked, with or without a screen
    // state.
    if (n < 0 || n > SYSTEM_VAR_READ_LAST) return -1;
    int32_t world = 0;
    // Without a screen state the hook answers every number, and -1 is returned when it does not.
    if (!screen) return World(*this, n, &world) ? world : -1;
    Game_Screen& s = *screen;
    switch (n) {
    case 0: return s.atLineNumber;
    case 1: return s.messageX;
    case 2: return s.messageY;
    case 3: return s.choiceX;
    case 4: return s.choiceY;
    case 5: return s.waitCursorX;
    case 6: return s.waitCursorOffsetY;
    case 7: return s.choiceInitialCursor;
    case 8: return s.defaultFontSize;
    case 9: return s.messageSpeed;
    case 10: return s.openDelay;
    case 11: return s.textSpeed;
    // The int8_t cast makes a stored byte of 255 read as -1.
    case 14: return static_cast<int8_t>(s.choiceSkinMode);
    case 15: return s.keyRepeatDelay;
    case 16: return s.keyRepeatInterval;
    case 17: return s.choiceDecideSound;
    case 18: return s.choiceCursorSound;
    case 19: return s.choiceCancelSound;
    case 21: return s.textShadow;
    case 22: return s.choiceCursorBlend;
    case 23: return s.rubySize;
    case 24: return s.loadSucceeded;
    case 25: return s.lastSaveSlot;
    case 26: return s.choiceMargin;
    case 27: return s.choiceTextOffset;
    case 28: return s.frameCount;
    case 29: return s.playSeconds;
    // The milliseconds come from the engine when its hook answers, else from the screen state.
    case 30: return World(*this, n, &world) ? world : s.playMilliseconds;
    case 31: return s.programFps;
    case 32: return s.drawFps;
    case 33: return s.frameSkip;
    case 36: return s.heroShadow;
    case 37: return s.followerSpacing;
    case 39: return s.textEntryState;
    case 40: return s.textEntryX;
    case 41: return s.textEntryY;
    case 42: return s.textEntryStyle;
    case 49: return s.characterYOffset;
    case 50: return s.routeNoWait;
    // 52..54 are keyboard slots 0..2. 55..57 are the pad slots, read back as key codes.
    case 52: case 53: case 54: return s.keyConfigKeyboard[n - 52];
    case 55: case 56: case 57: return PadCode(s.keyConfigPad[n - 55]);
    case 59: return s.confirmRepeat;
    case 60: return s.cancelRepeat;
    case 61: return s.fogIndex;
    case 62: return s.fogScrollX;
    case 63: return s.fogScrollY;
    case 64: return s.fogBlend;
    case 65: return s.fogOpacity;
    case 66: return s.panoramaIndex;
    case 67: return s.panoramaScrollX;
    case 68: return s.panoramaScrollY;
    case 73: return s.mouseConfirm;
    case 74: return s.showMouseCursor;
    case 84: return ScreenSizeCode(Screen_CurrentGeometry());
    case 87: case 88: case 89: case 90: case 91: {
        const size_t i = static_cast<size_t>(n - 87);
        // Followers past the size of the shadow list read -1.
        return i < s.followerShadows.size() ? s.followerShadows[i] : -1;
    }
    case 95: return s.bgmVolume;
    case 97: return s.bgsVolume;
    case 100: return s.bgmVolumeCorrection;
    case 101: return s.bgsVolumeCorrection;
    case 102: return s.seVolumeCorrection;
    case 110: return static_cast<int32_t>(Var_Random(1));
    // These numbers always read 0.
    case 113: case 114: case 143: return 0;
    case 115: return ENGINE_VERSION;
    case 116: {
        const ScreenGeometry g = Screen_CurrentGeometry();
        // The logical width is the physical width over the scale, with the scale taken as at least
        // 1.
        return g.width / std::max(1, g.scale);
    }
    case 117: {
        const ScreenGeometry g = Screen_CurrentGeometry();
        return g.height / std::max(1, g.scale);
    }
    case 118: return g_GameData.Option(OPT_TILE_SIZE);
    case 119: return Screen_CurrentGeometry().scale;
    case 121: return s.mapExpansionOnZoomOut;
    case 122: return s.smoothMap;
    case 123: return s.nextPictureNearest;
    case 125: return s.textThickness;
    case 127: return s.skipMapLayersInSave;
    case 129: return s.diagonalPercentX;
    case 130: return s.diagonalPercentY;
    case 131: return s.heroCenterX;
    case 132: return s.heroCenterY;
    case 134: return s.padHatDirections;
    case 135: return s.padStickDirections;
    // The engine's own state: system state, input, transfer, sound, clock, window.
    case 12: case 13: case 20: case 35: case 43: case 44: case 45: case 46: case 47: case 48:
    case 51: case 69: case 70: case 71: case 72: case 75: case 76: case 77: case 78: case 79:
    case 80: case 81: case 82: case 83: case 85: case 96: case 98: case 104: case 105: case 108:
    case 111: case 112: case 120: case 137: case 138:
        // An unanswered hook reads 0 here, while unlisted numbers read -1.
        return World(*this, n, &world) ? world : 0;
    default: return -1;
    }
}

void Game_Variables::SetSystemVar(int n, int32_t value) {
    if (n < 0 || n > SYSTEM_VAR_WRITE_LAST) return;
    if (!screen) {
        WorldWrite(*this, n, value);
        return;
    }
    Game_Screen& s = *screen;
    // Only numbers 1..4 use the geometry, for their -1 defaults, so it is fetched only for them.
    const ScreenGeometry g = n <= 4 ? Screen_CurrentGeometry() : ScreenGeometry();
    switch (n) {
    case 0: s.atLineNumber = value; break;
    // -1 asks for the default position. With tile size 16, messageX is 8, messageY 152 and choiceX
    // 160, and choiceY is 170 over the scale (85 at scale 2).
    case 1: s.messageX = value == -1 ? g.tileSize / 2 : value; break;
    case 2: s.messageY = value == -1 ? static_cast<int32_t>(g.tileSize * 9.5) : value; break;
    case 3: s.choiceX = value == -1 ? g.tileSize * 10 : value; break;
    case 4: s.choiceY = value == -1 ? 170 / std::max(1, g.scale) : value; break;
    // These int16_t fields keep only the low 16 bits of the value.
    case 5: s.waitCursorX = static_cast<int16_t>(value); break;
    case 6: s.waitCursorOffsetY = static_cast<int16_t>(value); break;
    case 7: s.choiceInitialCursor = value; break;
    case 8: s.defaultFontSize = value; break;
    case 9: s.messageSpeed = value; break;
    case 10: s.openDelay = value; break;
    case 11: s.textSpeed = value; break;
    case 14: s.choiceSkinMode = static_cast<uint8_t>(value); break;
    // The repeat delay and interval are kept at 1 or more.
    case 15: s.keyRepeatDelay = std::max(1, value); break;
    case 16: s.keyRepeatInterval = std::max(1, value); break;
    case 17: s.choiceDecideSound = value; break;
    case 18: s.choiceCursorSound = value; break;
    case 19: s.choiceCancelSound = value; break;
    case 21: s.textShadow = value; break;
    case 22: s.choiceCursorBlend = Clamp(value, 0, 3); break;
    case 23: s.rubySize = std::max(0, value); break;
    case 25: s.lastSaveSlot = value; break;
    case 26:
        // Under data version 230 the choice margin and text offset are not written.
        if (DataVersion() >= 230) s.choiceMargin = value;
        break;
    case 27:
        if (DataVersion() >= 230) s.choiceTextOffset = value;
        break;
    case 28: s.frameCount = value; break;
    case 29: s.playSeconds = value; break;
    case 30: s.playMilliseconds = value; break;
    // Writing 5 stores 5 in this store, but the engine and g_Screen run at level 2.
    case 33: {
        s.frameSkip = value;
        // The store keeps the value as written; the engine runs at the
        // clamped level, whichever store (a save slot's too) was written.
        const int level = Clamp(value, 0, 2);
        g_Screen.frameSkip = level;
        g_Screen.frameSkipFactor = Screen_FrameSkipFactor(level);
        WorldWrite(*this, n, level);
        break;
    }
    case 36: s.heroShadow = static_cast<int16_t>(value); break;
    case 37: s.followerSpacing = static_cast<int16_t>(value); break;
    case 40: s.textEntryX = static_cast<int16_t>(value); break;
    case 41: s.textEntryY = static_cast<int16_t>(value); break;
    case 42: s.textEntryStyle = Clamp(value, 0, 3); break;
    case 52: case 53: case 54: AssignKeyboardKey(s, n - 52, value); break;
    case 55: case 56: case 57:
        // The input layer owns the pad assignment and its report; without it
        // a code 301..315 is stored as its mask with the same swap rule.
        if (!g_VarServices.writeSystemVar || !g_VarServices.writeSystemVar(*this, n, value)) {
            if (value >= 301 && value <= 315) AssignKey(s.keyConfigPad, n - 55, 1 << (value - 301 + 4));
        }
        break;
    case 59: s.confirmRepeat = value; break;
    case 60: s.cancelRepeat = value; break;
    // The fog and panorama indexes are also passed to the engine.
    case 61: s.fogIndex = value; WorldWrite(*this, n, value); break;
    case 62: s.fogScrollX = value; break;
    case 63: s.fogScrollY = value; break;
    case 64: s.fogBlend = value; break;
    case 65: s.fogOpacity = value; break;
    case 66: s.panoramaIndex = value; WorldWrite(*this, n, value); break;
    case 67: s.panoramaScrollX = value; break;
    case 68: s.panoramaScrollY = value; break;
    case 73: s.mouseConfirm = value; break;
    // The store keeps 0 or 1, while the engine receives the value as given.
    case 74: s.showMouseCursor = value != 0 ? 1 : 0; WorldWrite(*this, n, value); break;
    case 87: case 88: case 89: case 90: case 91: {
        const size_t i = static_cast<size_t>(n - 87);
        if (i < s.followerShadows.size()) s.followerShadows[i] = value;
        break;
    }
    case 95:
        // The sound manager starts its volume change (and records the last
        // percentage) before the screen state takes the value; the music
        // that plays changes even when a save slot's store was written.
        WorldWrite(*this, n, value);
        s.bgmVolume = value;
        break;
    case 97:
        WorldWrite(*this, n, value);
        s.bgsVolume = value;
        break;
    case 100:
        // The engine is told only when IsLive() holds. The store always keeps the correction, at
        // no less than 0.
        if (IsLive()) WorldWrite(*this, n, value);
        s.bgmVolumeCorrection = std::max(0, value);
        break;
    case 101:
        if (IsLive()) WorldWrite(*this, n, value);
        s.bgsVolumeCorrection = std::max(0, value);
        break;
    case 102: s.seVolumeCorrection = value; break;
    case 110: Var_Random(2, static_cast<uint32_t>(value)); break;
    case 122: s.smoothMap = Clamp(value, 0, 1); break;
    case 123: s.nextPictureNearest = Clamp(value, 0, 1); break;
    case 125: {
        const int32_t old = s.textThickness;
        s.textThickness = Clamp(value, 1, 10);
        // The engine gets the clamped thickness, and only when the given value differs from the
        // stored one.
        if (value != old) WorldWrite(*this, n, s.textThickness);
        break;
    }
    case 127: s.skipMapLayersInSave = Clamp(value, 0, 1); break;
    case 129: s.diagonalPercentX = Clamp(value, 0, 10000); break;
    case 130: s.diagonalPercentY = Clamp(value, 0, 10000); break;
    case 131: s.heroCenterX = Clamp(value, -99999, 99999); break;
    case 132: s.heroCenterY = Clamp(value, -99999, 99999); break;
    case 134: s.padHatDirections = static_cast<uint8_t>(Clamp(value, 0, 1)); break;
    case 135: s.padStickDirections = static_cast<uint8_t>(Clamp(value, 0, 1)); break;
    // These numbers have no screen-state field and only reach the engine.
    case 48: case 71: case 72: case 120: case 137: case 138: WorldWrite(*this, n, value); break;
    case 96: case 98: WorldWrite(*this, n, value); break;
    case 104: case 105:
        if (IsLive()) WorldWrite(*this, n, value);
        break;
    default: break;  // read-only or unassigned
    }
}
