// Command 130 moves a character, or asks the scene to transfer the hero at the
// end of the frame, optionally behind a screen transition; command 140 plays,
// loads and releases music, background sound and sound effects through the
// sound manager. Every number argument may be a coded variable number.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "gamedata/Database.h"
#include "interpreter/CmdScreen.h"
#include "interpreter/CmdServices.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/InterpServices.h"
#include "shell/GameSystem.h"
#include "text/EncodedText.h"

namespace {

// Argument 1 chooses the character. -1 and -10001 transfer the hero, and -2 moves the running
// event. Any other value is first decoded as a coded variable number.
constexpr int32_t CHARACTER_HERO_TRANSFER = -1;
constexpr int32_t CHARACTER_THIS_EVENT = -2;
constexpr int32_t CHARACTER_REGISTERED_PLACE = -10001;
constexpr int REGISTERED_PLACES_TYPE = 7;  // system database: map, x, y in whole tiles

// Saturates rather than wraps. For example, doubling a place x of 1500000000 gives INT32_MAX.
int32_t ClampInt(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Starts a transition at once when argument 5 asks for one (kinds 1 and 2; 2
// also marks it as the transfer's), unless one runs or a message shows.
void TransferTransition(Game_Interpreter& in, bool hasFlags) {
    if (!hasFlags) return;
    // Bits 4 to 7 of argument 5 hold the kind and bit 0 asks for half tiles. For example, 0x21
    // gives kind 2 in half tiles.
    const int kind = (in.Arg(5) >> 4) & 0xF;
    if (kind != 1 && kind != 2) return;
    // This is set before the check below, so the transfer stays marked even when no transition can
    // start now.
    if (kind == 2) g_System.transferTransition = 1;
    if (g_System.transitionRunning || g_System.messageWindowShown || !g_CmdServices.transitionsDrawn) return;
    // A registered hook replaces the default capture-then-start pair.
    if (g_CmdServices.transitionExecute) {
        g_CmdServices.transitionExecute(kind == 2);
        return;
    }
    Cmd_CaptureTransitionScreen();
    Cmd_StartTransition();
}

bool TransferPlayer(Game_Interpreter& in) {
    // Argument 5 exists only with six or more integer arguments. Without it there are no half
    // tiles and no transition.
    const bool hasFlags = in.currentCommand->intArgs.size() >= 6;
    const bool halfTiles = hasFlags && (in.Arg(5) & 1);
    // Arg gives the raw argument, and R decodes it as a coded variable number.
    auto R = [&in](size_t i) { return in.ReadIntArg(in.Arg(i)); };
    const int32_t c = in.Arg(1);
    bool heroTransfer = c == CHARACTER_HERO_TRANSFER || c == CHARACTER_REGISTERED_PLACE;
    bool namedByVariable = false;
    int32_t named = -1;
    if (c == CHARACTER_THIS_EVENT) {
        named = -1;
    } else if (!heroTransfer) {
        const int32_t v = in.ReadIntArg(c);
        // A decoded value below -999 ends the command with no effect.
        if (v < -999) return true;
        // A variable holding -2 also means the hero. The map then stays the current one, as shown
        // below.
        if (v == -2) {
            heroTransfer = true;
            namedByVariable = true;
        } else {
            named = v;
        }
    }

    if (!heroTransfer) {
        const int who = in.FindCharacter(named);
        if (who == INTERP_NO_CHARACTER) return true;
        if (g_CmdServices.moveCharacter) g_CmdServices.moveCharacter(who, R(2), R(3), halfTiles);
        TransferTransition(in, hasFlags);
        return true;
    }

    Game_System& sys = g_System;
    // This is the only false return. Every other path, including failed lookups, returns true.
    if (sys.transferRequested || sys.transitionRunning) return false;
    int32_t map, x, y;
    if (c == CHARACTER_REGISTERED_PLACE) {
        const int32_t n = R(2);
        // Each of the place's three fields is itself decoded as a coded number before use.
        map = in.ReadIntArg(g_SystemDB.DB_ReadInt(REGISTERED_PLACES_TYPE, n, 0));
        x = ClampInt(int64_t{in.ReadIntArg(g_SystemDB.DB_ReadInt(REGISTERED_PLACES_TYPE, n, 1))} * 2);
        y = ClampInt(int64_t{in.ReadIntArg(g_SystemDB.DB_ReadInt(REGISTERED_PLACES_TYPE, n, 2))} * 2);
    } else {
        map = in.Arg(4) == -1 || namedByVariable ? Interp_CurrentMapId() : R(4);
        // Positions are stored in half tiles, so whole-tile input doubles: x 5 becomes 10.
        const int64_t factor = halfTiles ? 1 : 2;
        x = ClampInt(R(2) * factor);
        y = ClampInt(R(3) * factor);
    }
    sys.transferRequested = 1;
    sys.transferMap = map;
    sys.transferX = x;
    sys.transferY = y;
    // When no hook reports the hero's direction, the transfer faces direction 2.
    sys.transferDirection = g_CmdServices.heroDirection ? g_CmdServices.heroDirection() : 2;
    in.waitFrames = 1;
    TransferTransition(in, hasFlags);
    return true;
}

constexpr int SOUND_NOTHING = -2;      // no entry to play or load
constexpr int SOUND_BY_FILE_DONE = -10;  // "INITIALIZE": the sound manager was reset

bool OperateSound(Game_Interpreter& in) {
    const Cmd_Services& cs = g_CmdServices;
    const size_t count = in.currentCommand->intArgs.size();
    auto R = [&in](size_t i) { return in.ReadIntArg(in.Arg(i)); };
    const int32_t p = in.Arg(1);
    // Argument 1 is packed. For example, 0x512 gives action 2, kind 1, source 0 and entry 5 from
    // bits 8 to 23.
    const int action = p & 0xF;
    const int kind = (p >> 4) & 0xF;
    const int source = (p >> 24) & 0xF;
    // Sources other than 0, 1 and 2 keep entry -1.
    int entry = source == 0 ? (p >> 8) & 0xFFFF : -1;
    const int32_t start = count >= 5 ? R(4) : 0;
    if (source == 1) {
        entry = R(3);
        // Releasing by variable with entry -1 does nothing.
        if (action == 2 && entry == -1) return true;
    } else if (source == 2) {
        const std::string name =
            Text_RestoreCodes(Cmd_ExpandCodes(in.StringArg(0), in.eventId, in.commonEventId, in.mapId, 1));
        int32_t volume = R(5), pitch = R(6);
        // A volume or pitch of 0 means 100.
        if (volume == 0) volume = 100;
        if (pitch == 0) pitch = 100;
        const int32_t extra = kind == 0 || kind == 1 ? R(7) : 0;
        // With no file hook the entry becomes SOUND_NOTHING, which skips play and load but not
        // release.
        entry = cs.soundPlayFile ? cs.soundPlayFile(kind, R(2), extra, volume, pitch, start, name) : SOUND_NOTHING;
        if (entry == SOUND_BY_FILE_DONE) return true;
    }
    switch (action) {
    case 0:
        if (entry != SOUND_NOTHING && cs.soundPlay) {
            const int32_t fade = R(2);
            // Only kind 2 with eight or more arguments reads a channel, and every other case uses
            // 0.
            const int32_t channel = kind == 2 && count >= 8 ? R(7) : 0;
            cs.soundPlay(kind, entry, fade, start, channel);
        }
        break;
    case 1:
        if (entry != SOUND_NOTHING && cs.soundLoad) cs.soundLoad(kind, entry);
        break;
    case 2:
        // Release has no SOUND_NOTHING check, so the entry is passed as it stands.
        if (cs.soundRelease) cs.soundRelease(kind, entry);
        break;
    case 3:
        // This action ignores kind and entry.
        if (cs.soundReleaseUnused) cs.soundReleaseUnused(false);
        break;
    default: break;
    }
    return true;
}

}  // namespace

void Interp_RegisterTransferSoundCommands() {
    // OperateSound returns true on every path, while TransferPlayer can return false.
    Interp_RegisterCommand(130, TransferPlayer, CMD_RESULT);
    Interp_RegisterCommand(140, OperateSound, CMD_NEXT);
}
