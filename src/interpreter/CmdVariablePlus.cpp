// Command 124, the variable operation+: values that have no coded number of
// their own (a character's data, the map at a position, engine state, a
// picture's properties) combined into a target variable. What lives with the
// map, the pictures and the sound is asked through g_CmdServices.
#include "interpreter/CmdVariablePlus.h"

#include <algorithm>
#include <cstdlib>

#include "catalog/MessageCatalog.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "picture/GameScreen.h"
#include "platform/Format.h"
#include "platform/PlatOs.h"
#include "shell/ErrorReporter.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "shell/ShellGlobals.h"

// Cleared by CheckPosition the first time test play sees a position outside the map; from then on
// no position is checked for the rest of the run.
uint8_t g_PosErrorPending = 1;

namespace {

// Option bits of Arg(2): bit 4 makes the target indirect and bit 5 selects half-tile positions;
// kLimit bounds every clamped result of this command.
constexpr int32_t kIndirectTarget = 1 << 4;
constexpr int32_t kHalfTiles = 1 << 5;
constexpr int32_t kLimit = 2000000000;

// Without a map service, item 13 reads -1 and every other item reads 0.
int32_t MapInfo(int item) {
    if (g_CmdServices.mapInfo) return g_CmdServices.mapInfo(item);
    return item == 13 ? -1 : 0;
}

// Without a sound service, items 1 and 2 read -1 and the others read 0.
int32_t SoundInfo(int item) {
    if (g_CmdServices.soundInfo) return g_CmdServices.soundInfo(item);
    return item == 1 || item == 2 ? -1 : 0;
}

// Gives -1 when no character is found, no service is set, or the service declines item Arg(4);
// otherwise it gives the service's value.
int32_t CharacterData(Game_Interpreter& in) {
    // The argument is read here and once more by FindCharacter: a variable
    // may hold the coded number of the variable that names the character.
    const int who = in.FindCharacter(in.ReadIntArg(in.Arg(3)));
    int32_t v = -1;
    if (who == INTERP_NO_CHARACTER || !g_CmdServices.characterInfo ||
        !g_CmdServices.characterInfo(who, in.Arg(4), &v))
        return -1;
    return v;
}

// Test play reports one position outside the map per run; the command goes on.
void CheckPosition(int32_t x, int32_t y, int u) {
    // Skipped outside test play, once a report has gone, or while bit 0 of g_PosErrorStop is set.
    // The map size is scaled by u in 64 bits, so with u = 2 on a 20x15 map x may run 0..39 and y
    // 0..29.
    if (!g_TestPlay || !g_PosErrorPending || (g_PosErrorStop & 1)) return;
    const int64_t w = int64_t{u} * MapInfo(15), h = int64_t{u} * MapInfo(16);
    if (x >= 0 && x < w && y >= 0 && y < h) return;
    // The flag is cleared before the version check, so older data stays silent for the whole run
    // without ever showing the report.
    g_PosErrorPending = 0;
    if (g_GameData.Value(VAL_DATA_VERSION) < 230) return;
    Err_Report(true,
               Msg_Translate("【変数操作+】ﾃｽﾄﾌﾟﾚｲ専用ｴﾗｰ：指定した「位置」は画面外です (動作は可、このｴﾗｰは1度だけ表示されます)"),
               Fmt_Format(Msg_Translate("指定した位置 X %d Y %d  （マップ限界 X %d  Y %d）"), x, y,
                          static_cast<int>(w), static_cast<int>(h)),
               Interp_DescribeLocation());
}

// The item comes from bits 16..23 of the options: options 0x00050020 ask for item 5 at half-tile
// resolution. Without a position service the value is 0.
int32_t PositionData(Game_Interpreter& in, int32_t options) {
    const int32_t x = in.ReadIntArg(in.Arg(3));
    const int32_t y = in.ReadIntArg(in.Arg(4));
    const bool half = (options & kHalfTiles) != 0;
    CheckPosition(x, y, half ? 2 : 1);
    const int item = (options >> 16) & 255;
    return g_CmdServices.positionInfo ? g_CmdServices.positionInfo(x, y, half, item) : 0;
}

// The innermost interpreter the main one runs, following first children.
const Game_Interpreter* InnermostMain() {
    // Gives null when the main interpreter is idle. Otherwise it descends through each level's
    // first child only, so later siblings are never looked at.
    const Game_Interpreter* in = &g_Screen.interpreter;
    if (in->IsIdle()) return nullptr;
    while (!in->children.empty()) in = &in->children.front();
    return in;
}

// Gives 2 when mousePressed is set for b, else 1 when mouseDown is set, else 0.
int32_t MouseButton(int b) {
    if (g_Input.mousePressed[b]) return 2;
    return g_Input.mouseDown[b] ? 1 : 0;
}

// Maps option 17 through the table; settings of 10 or more read 0.
int32_t LanguageNumber() {
    static constexpr int32_t kNumbers[] = {1, 1, 6, 5, 4, 2, 3, 0, 0, 0};
    const int setting = g_GameData.Option(17);
    return setting < 10 ? kNumbers[setting] : 0;
}

// Converts bytes to whole mebibytes by a 20-bit shift, capped at INT32_MAX; 3,500,000 bytes gives
// 3.
int32_t Mib(uint64_t bytes) { return static_cast<int32_t>(std::min<uint64_t>(bytes >> 20, INT32_MAX)); }

// Item 0 prefers a requested transfer's map over the current map. Items 1..6 go to the sound
// service and 13, 15, 16, 25 and 26 to the map service; every unlisted item reads 0.
int32_t OtherData(Game_Interpreter& in) {
    const int item = in.Arg(3);
    switch (item) {
        case 0: return g_System.transferRequested ? g_System.transferMap : MapInfo(0);
        case 1: case 2: case 3: case 4: case 5: case 6: return SoundInfo(item);
        case 7: return MouseButton(MOUSE_LEFT);
        case 8: return MouseButton(MOUSE_LEFT + 1);
        case 9: return MouseButton(MOUSE_LEFT + 2);
        case 10: return g_Input.wheel;
        case 11: return g_Input.mouseDX;
        case 12: return g_Input.mouseDY;
        case 13: case 15: case 16: case 25: case 26: return MapInfo(item);
        case 14: return in.eventId;
        case 17: return in.commonEventId;
        case 18: {
            const Game_Interpreter* inner = InnermostMain();
            if (!inner) return -1;
            // A common event is set apart by adding 500000, so common event 12 reads 500012 while
            // a map event reads its own id.
            return inner->commonEventId >= 0 ? 500000 + inner->commonEventId : inner->eventId;
        }
        case 19: {
            const Game_Interpreter* inner = InnermostMain();
            // Also gives -1 when the innermost interpreter runs neither a map event nor a common
            // event.
            if (!inner || (inner->eventId == -1 && inner->commonEventId == -1)) return -1;
            return inner->line;
        }
        case 20: return g_Input.mouseX;
        case 21: return g_Input.mouseY;
        case 22: return Mib(Plat_ProcessMemoryBytes());
        case 23: return Mib(Plat_AvailableMemoryBytes());
        case 24: return LanguageNumber();
        default: return 0;
    }
}

// The picture number goes through ReadIntArg, while the property number is Arg(4) as written. When
// the service is missing or refuses, property 9 reads 0 and any other property reads -1.
int32_t PictureData(Game_Interpreter& in) {
    const int32_t n = in.ReadIntArg(in.Arg(3));
    const int p = in.Arg(4);
    int32_t v = 0;
    if (g_CmdServices.pictureProperty && g_CmdServices.pictureProperty(n, p, &v)) return v;
    return p == 9 ? 0 : -1;
}

// Clamps to ±2000000000 rather than to the int32 limits.
int32_t Clamp64(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kLimit, kLimit)); }

// The source kind is bits 12..15 of the options and the assignment is bits 8..11; a source kind
// outside 1..4 ends the command with nothing changed. With the indirect bit, the target's value
// names the real target: a value below 1000000 is offset by 2000000, so 15 becomes code 2000015,
// and larger values are used as they are.
bool OperateVariablePlus(Game_Interpreter& in) {
    const int32_t options = in.Arg(2);
    int32_t code = in.Arg(1);
    int32_t old = in.ReadIntArg(code);
    if (options & kIndirectTarget) {
        code = old < 1000000 ? Clamp64(int64_t{2000000} + old) : old;
        old = in.ReadIntArg(code);
    }
    int32_t v = 0;
    switch ((options >> 12) & 15) {
        case 1: v = CharacterData(in); break;
        case 2: v = PositionData(in, options); break;
        case 3: v = OtherData(in); break;
        case 4: v = PictureData(in); break;
        default: return true;
    }
    // Set as soon as a source was read, even when the assignment then stores nothing.
    g_NeedRefresh = 1;
    int32_t out = 0;
    if (!Cmd_PlusAssign((options >> 8) & 15, old, v, &out)) return true;
    // Bit 0 of the options clamps the stored result to ±999999.
    if (options & 1) out = std::clamp(out, -999999, 999999);
    in.StoreInt(code, out);
    return true;
}

}  // namespace

// Division and modulo read a zero v as 1, so x = 4 with v = 0 keeps old and x = 5 gives 0. Sums,
// differences and products are formed in 64 bits and clamped: 1500000000 + 1500000000 stores
// 2000000000.
bool Cmd_PlusAssign(int x, int32_t old, int32_t v, int32_t* out) {
    const int64_t a = old, b = v == 0 && (x == 4 || x == 5) ? 1 : v;
    switch (x) {
        case 0: *out = v; return true;
        case 1: *out = Clamp64(a + b); return true;
        case 2: *out = Clamp64(a - b); return true;
        case 3: *out = Clamp64(a * b); return true;
        // Computed in 64 bits, so the lowest value divided by -1 cannot trap;
        // the quotient past the int range is clamped.
        case 4: *out = static_cast<int32_t>(std::clamp<int64_t>(a / b, INT32_MIN, INT32_MAX)); return true;
        // In 64 bits, INT32_MIN % -1 gives 0 without trapping.
        case 5: *out = static_cast<int32_t>(a % b); return true;
        case 6: *out = std::max(old, v); return true;
        case 7: *out = std::min(old, v); return true;
        // Stores |v| and ignores old; the absolute value of INT32_MIN is capped to INT32_MAX.
        case 8: *out = static_cast<int32_t>(std::min<int64_t>(std::llabs(b), INT32_MAX)); return true;
        default: return false;
    }
}

// Registered as CMD_NEXT, so the return value is ignored and the next command follows in the same
// batch.
void Interp_RegisterVariablePlusCommand() { Interp_RegisterCommand(124, OperateVariablePlus, CMD_NEXT); }
