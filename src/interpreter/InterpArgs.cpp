// Argument access of command handlers: the "this event / this common event"
// shortcuts, the value-watch lines of the debug window, and characters by their codes.
#include <algorithm>

#include "catalog/MessageCatalog.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/GameVariables.h"
#include "interpreter/InterpServices.h"
#include "interpreter/ScriptPosition.h"
#include "platform/Format.h"
#include "shell/DebugText.h"
#include "shell/ErrorReporter.h"

namespace {
// StringArg returns a reference to this object past the end of the arguments, so it must outlive
// every caller.
const std::string kEmpty;

// Codes in 64 bits: an event or common-event id from a damaged script cannot
// overflow the sum.
int32_t ToCode(int64_t code) {
    // For example, common event 30,000,000 gives 15,000,000 + 3,000,000,000, which is past
    // INT32_MAX and is clamped to it instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(code, INT32_MIN, INT32_MAX));
}

// The slot is only the last two digits of the shortcut. For example, 1600005 in common event 3
// becomes 15,000,000 + 300 + 5 = 15000305.
int32_t CommonSelf(int commonEventId, int32_t c) { return ToCode(15000000 + int64_t{commonEventId} * 100 + c % 100); }
// Only the last digit is kept as the slot, so 1100013 and 1100003 name the same slot. For example,
// event 12 with 1100003 gives 1000123.
int32_t EventSelf(int eventId, int32_t c) { return ToCode(1000000 + int64_t{eventId} * 10 + c % 10); }
int32_t EventInfo(int eventId, int32_t c) { return ToCode(9100000 + int64_t{eventId} * 10 + c % 10); }

bool InRange(int32_t c, int32_t low, int32_t high) { return c >= low && c <= high; }

// Writes one line for each time the code appears in the watch list, so a code listed twice is
// logged twice. Each line ends with the map event and common event that are running (each left out
// when -1) and the running line number.
void AppendWatchLine(int32_t code, const std::string& valueText) {
    if (!g_DebugWindowOpen) return;
    const long matches = std::count(g_ValueWatchList.begin(), g_ValueWatchList.end(), code);
    for (long i = 0; i < matches; ++i) {
        std::string line = Fmt_Format(Msg_Translate("# ValWatch=>  %d = %s"), code, valueText.c_str());
        line += "\r\n    ";
        line += " -->[";
        if (g_RunningEventId != -1) line += "MapEv" + std::to_string(g_RunningEventId) + "/";
        if (g_RunningCommonEventId != -1) line += Fmt_Format(Msg_Translate("ｺﾓﾝ%d/"), g_RunningCommonEventId);
        line += Fmt_Format(Msg_Translate("%d行]"), g_RunningLine);
        g_DebugText += DebugText_FromUtf8(line) + "\r\n";
        g_DebugTextChanged = 1;
    }
}
}  // namespace

int32_t Game_Interpreter::ReadIntArg(int32_t c) {
    // Codes below 1000000, negative ones included, are literal values and are returned as they
    // are.
    if (c < 1000000) return c;
    if (InRange(c, 1100000, 1199999)) {
        // Without a map event there is no self variable to read: a neutral 0
        // rather than the literal the shortcut would fall to.
        if (eventId < 0) return 0;
        c = EventSelf(eventId, c);
    } else if (InRange(c, 1600000, 1699999)) {
        c = CommonSelf(commonEventId, c);
    } else if (InRange(c, 9190000, 9199999)) {
        c = EventInfo(eventId, c);
    }
    // The store resolves map-dependent codes against this interpreter's map rather than the
    // current one. The override is set again before every read and write.
    g_Variables.mapIdOverride = mapId;
    return g_Variables.ReadInt(c);
}

std::string Game_Interpreter::ReadStringArg(int32_t c) {
    // There is no map-event self shortcut for texts: codes from 1100000 to 1199999 go to the store
    // unchanged.
    if (InRange(c, 1600000, 1699999)) c = CommonSelf(commonEventId, c);
    else if (InRange(c, 9190000, 9199999)) c = EventInfo(eventId, c);
    g_Variables.mapIdOverride = mapId;
    return g_Variables.ReadString(c);
}

void Game_Interpreter::StoreInt(int32_t c, int32_t value) {
    if (InRange(c, 1600000, 1699999)) {
        c = CommonSelf(commonEventId, c);
    } else if (InRange(c, 1100000, 1199999)) {
        if (eventId == -1) {
            Err_Report(true,
                       Fmt_Format(Msg_Translate("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"), c),
                       Interp_DescribeLocation(), "");
            // Without a calling map event the write is reported and nothing is stored.
            return;
        }
        c = EventSelf(eventId, c);
    } else if (InRange(c, 9190000, 9199999)) {
        c = EventInfo(eventId, c);
    }
    // The watch line shows the resolved code, so a watch list has to hold full codes rather than
    // shortcuts. It is written before the store runs, so it shows the value even if the store
    // refuses it.
    if (g_DebugWindowOpen && !g_ValueWatchList.empty()) AppendWatchLine(c, std::to_string(value));
    g_Variables.mapIdOverride = mapId;
    g_Variables.WriteInt(c, value);
}

void Game_Interpreter::StoreString(int32_t c, std::string value) {
    if (InRange(c, 1600000, 1699999)) c = CommonSelf(commonEventId, c);
    else if (InRange(c, 9190000, 9199999)) c = EventInfo(eventId, c);
    if (g_DebugWindowOpen && !g_ValueWatchList.empty()) AppendWatchLine(c, value);
    g_Variables.mapIdOverride = mapId;
    g_Variables.WriteString(c, nullptr, std::move(value));
}

const std::string* Game_Interpreter::PeekStringArg(int32_t c) {
    if (InRange(c, 1600000, 1699999)) c = CommonSelf(commonEventId, c);
    // Only the common-event shortcut is resolved here. Every other code goes through as it is, and
    // PeekString returns null for codes it does not hold.
    return g_Variables.PeekString(c);
}

bool Game_Interpreter::AppendStringArg(int32_t c, std::string_view tail) {
    if (InRange(c, 1600000, 1699999)) c = CommonSelf(commonEventId, c);
    if (!g_Variables.AppendString(c, tail)) return false;
    if (g_DebugWindowOpen && !g_ValueWatchList.empty()) {
        // The watch line appears only after a successful append, and it shows the whole text as
        // read back from the store.
        if (const std::string* now = g_Variables.PeekString(c)) AppendWatchLine(c, *now);
    }
    return true;
}

bool Game_Interpreter::KeepFrontArg(int32_t c, size_t bytes) {
    if (InRange(c, 1600000, 1699999)) c = CommonSelf(commonEventId, c);
    if (!g_Variables.KeepFront(c, bytes)) return false;
    if (g_DebugWindowOpen && !g_ValueWatchList.empty()) {
        if (const std::string* now = g_Variables.PeekString(c)) AppendWatchLine(c, *now);
    }
    return true;
}

// For example, code -1 stands for this event and becomes eventId, which must then be found by
// findEventIndex. If that entry is missing, the lookup gives -1 and so no character. Codes from -7
// to -2 are checked with characterExists only when that entry is set; otherwise they are returned
// as they are.
int Game_Interpreter::FindCharacter(int code) {
    const int s = ReadIntArg(code);
    if (s < -7) return INTERP_NO_CHARACTER;
    int who = s;
    if (s == -1) {
        if (eventId == -1) return INTERP_NO_CHARACTER;
        who = eventId;
    }
    if (who >= 0) {
        const int index = g_InterpServices.findEventIndex ? g_InterpServices.findEventIndex(who) : -1;
        return index >= 0 ? who : INTERP_NO_CHARACTER;
    }
    if (g_InterpServices.characterExists && !g_InterpServices.characterExists(who)) return INTERP_NO_CHARACTER;
    return who;
}

int32_t Game_Interpreter::Arg(size_t i) const {
    // A null current command gives 0, the same answer as an index past the end.
    return currentCommand && i < currentCommand->intArgs.size() ? currentCommand->intArgs[i] : 0;
}

const std::string& Game_Interpreter::StringArg(size_t i) const {
    return currentCommand && i < currentCommand->stringArgs.size() ? currentCommand->stringArgs[i] : kEmpty;
}
